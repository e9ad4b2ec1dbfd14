/*
 * Lists, creates, cleans up and copies folders whose paths use forward slashes. The listing calls
 * split a pattern into folder and name filter and append to the caller's list; the recursive file
 * walk also tells the clean-up which folders are still in use. Copying with progress first adds up
 * the file sizes, then passes one CopyProgress through the recursion so that the bar covers the
 * whole tree. It stops at the first failure with an error text and leaves the files already copied
 * in place.
 */
#include "qorcore/foundation/FolderHelpers.h"

#include "qorcore/foundation/EventPump.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/ReplacingFileCopy.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/StringHelper.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

QString FolderOfPattern(const QString& pattern, QString& filter)
{
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    filter = slash < 0 ? pattern : pattern.mid(slash + 1);
    return slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
}

// Appends bare names without clearing the list first. Folders get a trailing slash, which is how a
// caller tells them from files in a mixed list. The result says whether anything matched, not how
// many.
int ListMatching(const QString& pattern, CStringArray* list, bool files, bool folders)
{
    if (!list)
        return 0;
    QString filter;
    const QString folder = FolderOfPattern(pattern, filter);
    QDir dir(folder);
    QDir::Filters which = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (files)
        which |= QDir::Files;
    if (folders)
        which |= QDir::Dirs;
    int found = 0;
    const QFileInfoList entries = dir.entryInfoList(QStringList{ filter }, which, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        list->Add(info.isDir() ? info.fileName() + QLatin1Char('/') : info.fileName());
        ++found;
    }
    return found > 0 ? 1 : 0;
}

} // namespace

int DoesDirectoryExist(const QString& path)
{
    return QFileInfo(path).isDir() ? 1 : 0;
}

// Whatever follows the last slash counts as a file name and is not created, so a folder path needs
// its trailing slash. A path without a slash gives 0.
int EnsureDirectoryExists(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : path.left(slash);
    QStringList removed;
    // Climbs until a folder can be made or is already there, keeping the parts cut off. For
    // "/a/b/c.txt" with no "/a", "/a/b" fails, "/b" is set aside and "/a" is made; the second loop
    // then adds "/b" again.
    for (;;) {
        const QByteArray native = QFile::encodeName(folder.isEmpty() && slash == 0 ? QStringLiteral("/") : folder);
        // EACCES is accepted like EEXIST, here and below, so a result of 1 means that no mkdir
        // failed for another reason.
        if (::mkdir(native.constData(), 0777) == 0 || errno == EEXIST || errno == EACCES)
            break;
        const qsizetype cut = folder.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            return 0;
        removed.prepend(folder.mid(cut));
        folder = folder.left(cut);
        if (folder.isEmpty())
            break; // the root exists
    }
    for (const QString& component : removed) {
        folder += component;
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EACCES && errno != EEXIST)
            return 0;
    }
    return 1;
}

int GetDirectoryFromFilePath(const QString& path, QString& folder, int create)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return 0;
    // The slash is kept, so EnsureDirectoryExists creates the last folder too. A path directly
    // under the root, such as "/x", has already returned 0 with the output untouched.
    folder = path.left(slash + 1);
    return create ? EnsureDirectoryExists(folder) : 1;
}

int GetFilesInDirectory(const QString& pattern, CStringArray* list, int withFolders)
{
    return ListMatching(pattern, list, true, withFolders != 0);
}

int GetDirectoriesInDirectory(const QString& pattern, CStringArray* list)
{
    return ListMatching(pattern, list, false, true);
}

// Appends full paths, the files of a folder before those of its subfolders. An empty pattern takes
// every file.
void FindAllFilesRecursive(const QString& folder, CStringArray& files, const QString& pattern)
{
    QString base = folder.trimmed();
    if (folder.isNull() || base.isEmpty() || !DoesDirectoryExist(base))
        return;
    StringHelper::EnsureTrailingBS(base);
    QStringList subfolders;
    const QFileInfoList entries =
        QDir(base).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        const QString full = base + info.fileName();
        if (info.isDir()) {
            // Linked folders are not followed, so a link loop cannot make the walk endless.
            if (!info.isSymLink())
                subfolders << full;
        } else if (pattern.isEmpty() || StringHelper::WildCardTest(base + pattern, full, true, true)) {
            files.Add(full);
        }
    }
    for (const QString& sub : subfolders)
        FindAllFilesRecursive(sub, files, pattern);
}

// Works below the given folder, which itself is kept. A folder qualifies when no listed file lies
// anywhere beneath it.
void RemoveEmptySubdirectories(const QString& folder)
{
    QString base = folder;
    if (!DoesDirectoryExist(base))
        return;
    StringHelper::EnsureTrailingBS(base);
    CStringArray files;
    FindAllFilesRecursive(base, files, QStringLiteral("*.*"));
    QStringList folders;
    std::function<void(const QString&)> collect = [&](const QString& dir) {
        const QFileInfoList subs =
            QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo& info : subs) {
            if (info.isSymLink())
                continue;
            const QString path = dir + info.fileName() + QLatin1Char('/');
            bool holdsFile = false;
            for (const QString& f : files.values())
                if (f.startsWith(path, Qt::CaseInsensitive)) {
                    holdsFile = true;
                    break;
                }
            if (!holdsFile)
                folders << path;
            collect(path);
        }
    };
    collect(base);
    // Parents were collected before their children, so going backwards removes "x/y/" before "x/",
    // which is empty only then. rmdir refuses a folder that still holds something, so an entry the
    // file list lacks keeps its folder.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        QDir().rmdir(*it);
}

// Adds to count and bytes, so the caller sets their starting values; either may be null. The
// result is 1 once a file matches the pattern, even if none was old enough to go.
int RemoveOldFiles(const QString& pattern, int days, std::uint64_t* count, std::uint64_t* bytes)
{
    QString filter;
    const QString folder = FolderOfPattern(pattern, filter);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QStringList{ filter }, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (entries.isEmpty())
        return 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QFileInfo& info : entries) {
        // Age counts whole days since the last read, not the last write. With days at 30, a file
        // read 30 days and 23 hours ago has age 30 and stays; at 31 full days it goes.
        const qint64 age = (now - info.lastRead().toSecsSinceEpoch()) / 86400;
        if (age <= days || !info.isWritable())
            continue;
        // Read before the removal, while the file is still there to be measured.
        const qint64 size = info.size();
        if (QFile::remove(info.filePath())) {
            if (bytes)
                *bytes += std::uint64_t(size);
            if (count)
                *count += 1;
        }
    }
    return 1;
}

namespace {

// Running totals in bytes, shared by all levels of one copy; progress is null when none is shown.
struct CopyProgress
{
    QorProgress* progress = nullptr;
    qint64 done = 0;
    qint64 total = 0;
};

// Skips linked folders, and all subfolders unless recursive, just as the copy does, so the total
// matches what will be copied. After a cancel the sum is partial and must not be used.
qint64 SizeOfFiles(const QString& folder, bool recursive, bool& cancelled)
{
    qint64 size = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : entries) {
        // Events are delivered before StopNow is read, so that a cancel handled among them takes
        // effect at this entry.
        ProcessWaitingMessages();
        if (StopNow.load() != 0) {
            cancelled = true;
            return size;
        }
        if (info.isDir()) {
            if (recursive && !info.isSymLink())
                size += SizeOfFiles(info.filePath(), recursive, cancelled);
        } else {
            size += info.size();
        }
        if (cancelled)
            return size;
    }
    return size;
}

int CopyDirWith(const QString& source, const QString& destination, QString& error, int recursive, int showProgress,
                CopyProgress& copy);

} // namespace

int CopyDir(const QString& source, const QString& destination, QString& error, int recursive, int showProgress)
{
    CopyProgress copy;
    std::unique_ptr<QorProgress> progress;
    // A source that is no folder gets no progress display; CopyDirWith then reports what is wrong
    // with it.
    if (showProgress && QFileInfo(source).isDir()) {
        progress = std::make_unique<QorProgress>(QStringLiteral("Copying Files"));
        progress->Start(QStringLiteral("Copying Files"));
        progress->SetMsg(QStringLiteral("Preparing to Copy"));
        progress->Update(0, 100);
        bool cancelled = false;
        copy.total = SizeOfFiles(source, recursive != 0, cancelled);
        if (cancelled) {
            error = QStringLiteral("User Cancelled");
            return 0;
        }
        copy.progress = progress.get();
    }
    return CopyDirWith(source, destination, error, recursive, showProgress, copy);
}

namespace {

// Copies one folder's files, then its subfolders by calling itself. Files already in the
// destination under other names are left alone. StopNow is heeded here only when progress is
// shown.
int CopyDirWith(const QString& source, const QString& destination, QString& error, int recursive, int showProgress,
                CopyProgress& copy)
{
    error.clear();
    if (source.isNull()) {
        error = QStringLiteral("directory string is NULL");
        return 0;
    }
    if (source.isEmpty()) {
        error = QStringLiteral("directory string is empty");
        return 0;
    }
    const QFileInfo srcInfo(source);
    if (!srcInfo.exists()) {
        error = QorFormat(QStringLiteral("directory doesn't exist, %s"), source);
        return 0;
    }
    if (!srcInfo.isDir()) {
        error = QorFormat(QStringLiteral("directory string refers to a file, %s"), source);
        return 0;
    }
    QString src = source;
    StringHelper::EnsureTrailingBS(src);
    if (destination.isNull()) {
        error = QStringLiteral("directory string is NULL");
        return 0;
    }
    QString dst = destination;
    StringHelper::EnsureTrailingBS(dst);
    const QFileInfo dstInfo(destination);
    // A plain file standing where the folder should go is replaced by a folder. Its parent must
    // exist, so mkdir is enough here, while the branch for a missing destination uses mkpath to
    // make parents too.
    if (dstInfo.exists() && !dstInfo.isDir()) {
        QFile::setPermissions(destination, QFile::permissions(destination) | QFile::WriteOwner);
        if (!QFile::remove(destination)) {
            error = QorFormat(QStringLiteral("unable to delete file, %s"), destination);
            return 0;
        }
        if (!QDir().mkdir(destination)) {
            error = QorFormat(QStringLiteral("unable to create dest dir, %s"), destination);
            return 0;
        }
        // A new QFileInfo is needed, because dstInfo may still hold the state cached before the
        // folder was made.
        if (!QFileInfo(destination).isDir()) {
            error = QorFormat(QStringLiteral("created the directory, but it still isn't a directory, %s"), destination);
            return 0;
        }
    } else if (!dstInfo.exists()) {
        if (!QDir().mkpath(destination)) {
            error = QorFormat(QStringLiteral("directory doesn't exist and unable to create it, %s"), destination);
            return 0;
        }
        if (!QFileInfo(destination).isDir()) {
            error = QorFormat(QStringLiteral("unable to query created directory, %s"), destination);
            return 0;
        }
    }
    QStringList subfolders;
    const QFileInfoList entries =
        QDir(src).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (showProgress && StopNow.load() != 0) {
            error = QStringLiteral("User Cancelled");
            return 0;
        }
        if (info.isDir()) {
            // Linked folders are left out, so a link back up the tree cannot make the copy recurse
            // into itself.
            if (!info.isSymLink())
                subfolders << info.fileName();
            continue;
        }
        const QString target = dst + info.fileName();
        // An existing read-only target is made writable for its owner before the copy replaces it.
        if (QFileInfo::exists(target) && !QFileInfo(target).isWritable()
            && !QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner)) {
            error = QorFormat(QStringLiteral("unable to remove read-only status of dest file, %s"), target);
            return 0;
        }
        if (copy.progress) {
            copy.progress->SetMsg(src);
            ProcessWaitingMessages();
        }
        if (!CopyFileReplacing(info.filePath(), target, showProgress != 0)) {
            // A copy that fails while StopNow is set is reported as a cancel, not as a file error.
            if (showProgress && StopNow.load() != 0)
                error = QStringLiteral("User Cancelled");
            else
                error = QorFormat(QStringLiteral("file copy failed, source:%s, dest:%s"), info.filePath(), target);
            return 0;
        }
        if (copy.progress) {
            copy.done += info.size();
            // Scaled to thousandths: 3 MB done of 12 MB gives 250. When all files are empty the
            // total is 0, and the bar is set to full instead of dividing by it.
            copy.progress->Update(copy.total > 0 ? int(copy.done * 1000 / copy.total) : 1000, 1000);
        }
    }
    if (recursive) {
        for (const QString& sub : subfolders)
            if (!CopyDirWith(src + sub, dst + sub, error, recursive, showProgress, copy))
                return 0;
    }
    return 1;
}

} // namespace
