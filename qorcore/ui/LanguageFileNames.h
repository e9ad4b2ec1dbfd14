#pragma once
// Language file names as the language dialogs show them. A name typed by a user may use either separator.
#include <QFileInfo>
#include <QString>

namespace languagefiles {

inline QString BaseName(const QString& path)
{
    return QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
}

inline QString FileName(const QString& path)
{
    return QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

inline QString WithTrailingSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace languagefiles
