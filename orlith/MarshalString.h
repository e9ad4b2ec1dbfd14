#pragma once
// Text from the link component back to the application: 8-bit text of the system code page, so characters outside
// it are lost on the way. A null component string becomes empty text.
#include <QString>

// Into a caller's buffer of maxSize bytes, always zero-terminated: at most maxSize - 1 characters survive. Nothing
// is written when the buffer is null or has no room even for the zero.
void MarshalString(const QString& inStr, char* outStr, int maxSize);
// Into a string, through the code page as above.
void MarshalString(const QString& inStr, QString& outStr);
