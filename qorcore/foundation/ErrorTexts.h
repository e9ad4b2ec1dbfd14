#pragma once
#include <QString>

class CException;

// Error texts: "%s (%d)" of the calling thread's last system error (errno), "unknown error (%d)" when the system
// has no text, empty when there is no error.
QString GetLastErrorString();
QString GetMFCExceptionString(const CException& exception);
