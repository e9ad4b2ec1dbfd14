#pragma once
// Whole text files read into memory, and file names not yet taken.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorFormat.h"

#include <QString>

void LoadTextFileToStringArray(const QString& path, CStringArray& lines);
void LoadTextFileToString(const QString& path, QString& text);
QString UniqueFilename(const QString& name);
template <typename... Args>
QString FormatUniqueFilename(const QString& format, const Args&... args)
{
    return UniqueFilename(QorFormat(format, args...));
}
