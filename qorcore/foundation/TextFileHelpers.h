#pragma once
// Whole text files read into memory or written whole, and file names not yet taken.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorFormat.h"

#include <QString>

void LoadTextFileToStringArray(const QString& path, CStringArray& lines);
void LoadTextFileToString(const QString& path, QString& text);
// Makes the bytes the file's whole content: they go into a temporary file beside it, renamed over it once complete,
// so the file either stays as it was or holds all of them. Missing folders on the way are created. False, with the
// reason in error, when that cannot be done.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString& error);
QString UniqueFilename(const QString& name);
template <typename... Args>
QString FormatUniqueFilename(const QString& format, const Args&... args)
{
    return UniqueFilename(QorFormat(format, args...));
}
