/*
 * Lists a folder, visits each subfolder and descends into it at once, then visits the files. A
 * false from the callback passes up through every level of the recursion and ends all loops.
 */
#include "qorcore/foundation/DirWalker.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

void DirWalker::Walk(const QString& folder, Callback& callback)
{
    if (folder.isNull())
        return;
    QString start = folder;
    if (start.size() > 1 && start.endsWith(QLatin1Char('/')))
        start.chop(1);
    WalkFolder(start, callback);
}

bool DirWalker::WalkFolder(const QString& folder, Callback& callback)
{
    QStringList folders;
    QStringList files;
    // The level is listed in full before its first visit, so entries the callback adds to this
    // folder are not visited.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        (entry.isDir() && !entry.isSymLink() ? folders : files).append(entry.fileName());

    bool result = true;
    // Keeps children of the root at "/etc" instead of "//etc".
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    for (qsizetype i = 0; result && i < folders.size(); ++i) {
        result = callback.Visit(folder, folders[i], kFolder);
        if (result)
            result = WalkFolder(prefix + folders[i], callback);
    }
    for (qsizetype i = 0; result && i < files.size(); ++i)
        result = callback.Visit(folder, files[i], kFile);
    return result;
}
