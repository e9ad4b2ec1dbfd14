/*
 * Gives callers retrying file operations, whole-tree copies, console runs, command-line switches,
 * error texts and zero-filled blocks, built on Qt and Linux system calls. Copies pass through one
 * routine that writes a temporary neighbour and renames it, and report failure through errno,
 * which is turned into text before another call can change it. Long loops poll the shared StopNow
 * and pump events, so a cancel raised by an event handler is noticed between steps. The switch set
 * is the one piece of state kept here between calls, and a mutex guards it.
 */
#include "qorcore/foundation/FreeHelpers.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/CTempFile.h"
#include "qorcore/foundation/EventWrapper.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// False while no application object exists, so code that runs before or after its lifetime simply
// sleeps instead of pumping events.
bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// Waits up to five seconds after a failed attempt, in 100 ms steps; false when StopNow ended the wait. On the
// application's thread the events keep flowing, so a Cancel button can still be pressed.
bool WaitBeforeRetry()
{
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (StopNow.load() != 0)
            return false;
        if (OnApplicationThread())
            ProcessWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // StopNow can be raised during the last sleep, after the check in the loop, so it is read once
    // more before another attempt is allowed.
    return StopNow.load() == 0;
}

// GetLastErrorString reads errno, so a code saved earlier is put back first. Callers save it
// because the calls in between may overwrite errno.
QString ErrnoText(int code)
{
    errno = code;
    return GetLastErrorString();
}

// Copies into a temporary file beside the target and renames it over the target only when complete, so an
// interrupted copy never leaves a half file in its place. Sets errno on failure.
bool CopyFileReplacing(const QString& source, const QString& destination, bool cancellable)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        // Qt can refuse to open a file without any system call having failed. A code is then
        // filled in so that the caller does not build an empty error text.
        if (errno == 0)
            errno = ENOENT;
        return false;
    }
    // The temporary file must lie in the target's own folder, because rename cannot cross file
    // systems. For "/data/a.bin" and process 4321 it is "/data/a.bin.part-4321".
    const QString partial = destination + QStringLiteral(".part-") + QString::number(::getpid());
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (errno == 0)
            errno = EACCES;
        return false;
    }
    QByteArray buffer;
    for (;;) {
        if (cancellable && StopNow.load() != 0) {
            out.close();
            QFile::remove(partial);
            // Set after the clean-up, since close and remove may change errno themselves.
            errno = ECANCELED;
            return false;
        }
        // Reads at most 1 MiB at a time, which bounds the memory used and lets StopNow be checked
        // between blocks even in a very large file.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty())
            break;
        if (out.write(buffer) != buffer.size()) {
            // The code is saved before close and remove can replace it, and EIO stands in when the
            // short write left errno at zero.
            const int code = errno ? errno : EIO;
            out.close();
            QFile::remove(partial);
            errno = code;
            return false;
        }
    }
    // An empty block ends the loop both at the end of the file and on a read error, so only
    // error() tells them apart. The flush brings out write errors still held in Qt's buffer,
    // before the rename makes the copy visible.
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        const int code = errno ? errno : EIO;
        out.close();
        QFile::remove(partial);
        errno = code;
        return false;
    }
    // Permissions are set before the rename, so the target never appears under its name with
    // provisional ones. Owner write is added so that a copy of a read-only file can still be
    // replaced or changed later.
    out.setPermissions(in.permissions() | QFile::WriteOwner);
    out.close();
    // Within one file system, rename swaps the name in a single step: other programs see either
    // the old file or the finished one.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int code = errno;
        QFile::remove(partial);
        errno = code;
        return false;
    }
    return true;
}

QString FolderOfPattern(const QString& pattern, QString& filter)
{
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    filter = slash < 0 ? pattern : pattern.mid(slash + 1);
    return slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
}

// Returns 1 when at least one entry matched and 0 otherwise, so a null list, a missing folder and
// an empty match look the same to the caller. Matches are added to what the list already holds.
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
    const QFileInfoList entries = dir.entryInfoList(QStringList{filter}, which, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        // Names are added without their folder, and a trailing '/' marks a folder so that callers
        // can tell the two kinds apart in a mixed list.
        list->Add(info.isDir() ? info.fileName() + QLatin1Char('/') : info.fileName());
        ++found;
    }
    return found > 0 ? 1 : 0;
}

// Guards the set and the flag below. ParseDevFlags takes no lock itself, so its callers must
// already hold this one.
std::mutex g_devFlagsLock;
std::set<QString> g_devFlags;
bool g_devFlagsRead = false;

// Collects the word after each "-DEV:" in upper case, which makes the lookup ignore case. "app
// -dev:Trace -DEV:fast" adds TRACE and FAST. A name ends at the next space, and an empty one, as
// in "-dev: x", is skipped.
void ParseDevFlags(const QString& commandLine)
{
    const QString upper = commandLine.toUpper();
    const QString marker = QStringLiteral("-DEV:");
    qsizetype at = upper.indexOf(marker);
    while (at >= 0) {
        const qsizetype start = at + marker.size();
        qsizetype end = upper.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = upper.size();
        const QString name = upper.mid(start, end - start).trimmed();
        if (!name.isEmpty())
            g_devFlags.insert(name);
        // The search resumes just behind the marker, so it moves forward even when the name was
        // empty and the loop must end.
        at = upper.indexOf(marker, start);
    }
}

QString ProcessCommandLine()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    // The kernel separates the arguments with zero bytes. Spaces replace them because
    // ParseDevFlags looks for a space to end a name.
    bytes.replace('\0', ' ');
    return QString::fromLocal8Bit(bytes);
}

// Sits directly in front of each block handed out and remembers its usable size, which
// ReallocZeroed needs to know where new bytes begin. On a 64-bit system the two fields make 16
// bytes, so the caller's part keeps the alignment calloc gave the whole.
struct ZeroedHeader
{
    std::size_t size;
    std::size_t pad;
};

}  // namespace

// With a window, only the events already posted to that object are delivered; without one, all
// pending events of the calling thread are handled. Handlers run inside this call, so a caller
// must expect its surroundings, StopNow included, to have changed on return.
void ProcessWaitingMessages(QObject* window)
{
    if (!QCoreApplication::instance())
        return;
    if (window)
        QCoreApplication::sendPostedEvents(window, 0);
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Delay(double seconds, int pump)
{
    // Rounds to the nearest millisecond, so 0.0126 s becomes 13 ms, and zero or negative times
    // become 0.
    const qint64 ms = seconds <= 0 ? 0 : static_cast<qint64>(seconds * 1000.0 + 0.5);
    if (!pump) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const QDeadlineTimer deadline(ms);
    // Nothing here signals this event; it serves only as something to wait on, so the deadline
    // alone ends the loop. The remaining time is worked out again on each round because a wait may
    // return early.
    EventWrapper never;
    while (!deadline.hasExpired())
        never.WaitPumping(int(std::max<qint64>(0, deadline.remainingTime())));
}

// ---- folders ----

int DoesDirectoryExist(const QString& path)
{
    return QFileInfo(path).isDir() ? 1 : 0;
}

// Tries the deepest folder first and climbs only while that fails. With just "/a" present,
// "/a/b/c/f.txt" fails at "/a/b/c", succeeds at "/a/b", and then creates "/a/b/c" on the way back
// down. The last part of the path is never created, so a folder must be passed with a trailing
// '/'.
int EnsureDirectoryExists(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : path.left(slash);
    QStringList removed;
    for (;;) {
        const QByteArray native = QFile::encodeName(folder.isEmpty() && slash == 0 ? QStringLiteral("/") : folder);
        if (::mkdir(native.constData(), 0777) == 0 || errno == EEXIST || errno == EACCES)
            break;
        const qsizetype cut = folder.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            return 0;
        // Each cut piece keeps its leading '/', and prepending puts the outermost first, so the
        // second loop can append them in order to rebuild the path.
        removed.prepend(folder.mid(cut));
        folder = folder.left(cut);
        if (folder.isEmpty())
            break;  // the root exists
    }
    for (const QString& component : removed) {
        folder += component;
        // EEXIST is accepted because another process may have created the same folder in the
        // meantime.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EACCES && errno != EEXIST)
            return 0;
    }
    return 1;
}

int GetDirectoryFromFilePath(const QString& path, QString& folder, int create)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path with no '/' and one directly under the root, such as "/f.txt", both give 0, and
    // folder is left unchanged.
    if (slash <= 0)
        return 0;
    // The trailing '/' is kept because EnsureDirectoryExists creates only what stands before the
    // last one. "/a/b/f.txt" yields "/a/b/".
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

// Adds full paths to files without clearing it, a folder's own files before those of its
// subfolders. The pattern is applied afresh in each folder and limits files only, so subfolders
// are searched whatever their names. An empty pattern takes every file.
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

void RemoveEmptySubdirectories(const QString& folder)
{
    QString base = folder;
    if (!DoesDirectoryExist(base))
        return;
    StringHelper::EnsureTrailingBS(base);
    CStringArray files;
    // One walk over the whole tree gathers the files up front, and each folder is then judged by
    // whether a gathered path starts with its own.
    FindAllFilesRecursive(base, files, QStringLiteral("*.*"));
    QStringList folders;
    std::function<void(const QString&)> collect = [&](const QString& dir) {
        const QFileInfoList subs = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo& info : subs) {
            if (info.isSymLink())
                continue;
            // The closing '/' keeps the prefix test exact: without it, a file in "/t/abc/" would
            // also count as lying in "/t/ab".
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
    // Parents were collected before their children, so the list is walked backwards to empty a
    // folder before its own turn comes. rmdir refuses a folder that still has contents, so an
    // entry missed by the gathering is not deleted. The top folder is never in the list.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        QDir().rmdir(*it);
}

// Adds to count and bytes, either of which may be null, so the caller sets them to zero first. The
// result tells whether any file matched the pattern, not whether one was removed.
int RemoveOldFiles(const QString& pattern, int days, std::uint64_t* count, std::uint64_t* bytes)
{
    QString filter;
    const QString folder = FolderOfPattern(pattern, filter);
    const QFileInfoList entries = QDir(folder).entryInfoList(QStringList{filter}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (entries.isEmpty())
        return 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QFileInfo& info : entries) {
        // Age counts whole days since the last access, not the last change. With days at 30, a
        // file read 30 days and 20 hours ago has age 30 and stays; from 31 full days on it goes.
        const qint64 age = (now - info.lastRead().toSecsSinceEpoch()) / 86400;
        if (age <= days || !info.isWritable())
            continue;
        // The size is taken before the removal, as it could not be read from the file afterwards.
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

// Shared by reference through all levels of one copy, so the bar runs on across subfolders. The
// pointer does not own the display; CopyDir does, and null means none is shown.
struct CopyProgress
{
    QorProgress* progress = nullptr;
    qint64 done = 0;
    qint64 total = 0;
};

// Adds up the bytes to be copied, passing over linked folders as the copy does so that the total
// fits. Once cancelled is set, each level returns at once and the sum is only partial.
qint64 SizeOfFiles(const QString& folder, bool recursive, bool& cancelled)
{
    qint64 size = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : entries) {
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

}  // namespace

int CopyDir(const QString& source, const QString& destination, QString& error, int recursive, int showProgress)
{
    CopyProgress copy;
    std::unique_ptr<QorProgress> progress;
    // A source that is no folder gets no display; CopyDirWith then reports what is wrong with it.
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

// Copies one level: checks both folders, copies the files, then calls itself for each subfolder.
// The first failure ends the whole copy, and what was copied so far stays in place.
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
    // QFileInfo keeps what it has read, so the checks after creating the folder use a fresh object
    // instead of this one.
    const QFileInfo dstInfo(destination);
    if (dstInfo.exists() && !dstInfo.isDir()) {
        // A file standing where the folder must go is deleted and replaced by a folder.
        QFile::setPermissions(destination, QFile::permissions(destination) | QFile::WriteOwner);
        if (!QFile::remove(destination)) {
            error = QorFormat(QStringLiteral("unable to delete file, %s"), destination);
            return 0;
        }
        if (!QDir().mkdir(destination)) {
            error = QorFormat(QStringLiteral("unable to create dest dir, %s"), destination);
            return 0;
        }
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
        // StopNow counts only when showProgress is set; the same condition is passed to
        // CopyFileReplacing, so a copy without it cannot be stopped.
        if (showProgress && StopNow.load() != 0) {
            error = QStringLiteral("User Cancelled");
            return 0;
        }
        if (info.isDir()) {
            if (!info.isSymLink())
                subfolders << info.fileName();
            continue;
        }
        const QString target = dst + info.fileName();
        if (QFileInfo::exists(target) && !QFileInfo(target).isWritable() &&
            !QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner)) {
            error = QorFormat(QStringLiteral("unable to remove read-only status of dest file, %s"), target);
            return 0;
        }
        if (copy.progress) {
            copy.progress->SetMsg(src);
            ProcessWaitingMessages();
        }
        if (!CopyFileReplacing(info.filePath(), target, showProgress != 0)) {
            if (showProgress && StopNow.load() != 0)
                error = QStringLiteral("User Cancelled");
            else
                error = QorFormat(QStringLiteral("file copy failed, source:%s, dest:%s"), info.filePath(), target);
            return 0;
        }
        if (copy.progress) {
            copy.done += info.size();
            // Progress is given in thousandths: 300 of 1200 bytes gives 250. When all files are
            // empty the total is 0, and the bar is set to full instead of dividing by zero.
            copy.progress->Update(copy.total > 0 ? int(copy.done * 1000 / copy.total) : 1000, 1000);
        }
    }
    // Files come first and subfolders after them, which keeps just the names of one level in the
    // list while its files are copied. A failing call has already filled error, so it is passed up
    // unchanged.
    if (recursive) {
        for (const QString& sub : subfolders)
            if (!CopyDirWith(src + sub, dst + sub, error, recursive, showProgress, copy))
                return 0;
    }
    return 1;
}

}  // namespace

// ---- robust operations ----

int RobustFileCopy(const QString& source, const QString& destination, QString& error, int checkSource)
{
    error.clear();
    if (source.isNull()) {
        error = QStringLiteral("sourceFile == NULL");
        return 0;
    }
    if (destination.isNull()) {
        error = QStringLiteral("destFile == NULL");
        return 0;
    }
    if (checkSource && !QFileInfo(source).isFile()) {
        error = QStringLiteral("source file does not exist");
        return 0;
    }
    for (int attempt = 0; attempt < 24 && StopNow.load() == 0; ++attempt) {
        // Cleared so that a code left by earlier work is not reported as the reason for this
        // failure.
        errno = 0;
        if (CopyFileReplacing(source, destination, true)) {
            error.clear();
            return 1;
        }
        error = GetLastErrorString();
        if (!WaitBeforeRetry())
            break;
    }
    return 0;
}

// The caller owns the returned stream and must close it. With 5000 attempts about five seconds
// apart, a file that cannot be opened may hold the caller for nearly seven hours unless StopNow is
// raised.
std::FILE* RobustFOpen(const QString& path, const QString& mode, QString& error, int checkExists)
{
    error.clear();
    if (path.isNull()) {
        error = QStringLiteral("file == NULL");
        return nullptr;
    }
    if (mode.isNull()) {
        error = QStringLiteral("openFlags == NULL");
        return nullptr;
    }
    if (mode.contains(QLatin1Char('r'), Qt::CaseInsensitive) && checkExists && !QFileInfo::exists(path)) {
        error = QStringLiteral("file does not exist");
        return nullptr;
    }
    // The C library knows no 't' (text) or 'R'; the rest of the mode is passed on, with close-on-exec.
    QByteArray cmode = mode.toLatin1();
    // "Rt" thus becomes "re", and "wt" becomes "we".
    cmode.replace('t', "");
    cmode.replace('R', "r");
    cmode.append('e');
    for (int attempt = 0; attempt < 5000 && StopNow.load() == 0; ++attempt) {
        if (std::FILE* f = std::fopen(QFile::encodeName(path).constData(), cmode.constData())) {
            error.clear();
            return f;
        }
        error = QStringLiteral("failed to open the file");
        if (!WaitBeforeRetry())
            break;
    }
    return nullptr;
}

// With checkExists set, a file that is already gone counts as success; without it, the same case
// gives 0 and an error text.
int RobustFileDelete(const QString& path, QString& error, int checkExists)
{
    error.clear();
    if (path.isNull()) {
        error = QStringLiteral("file == NULL");
        return 0;
    }
    if (checkExists && !QFileInfo(path).isFile())
        return 1;
    for (int attempt = 0; attempt < 24 && StopNow.load() == 0; ++attempt) {
        if (::unlink(QFile::encodeName(path).constData()) == 0) {
            error.clear();
            return 1;
        }
        const int code = errno;
        error = ErrnoText(code);
        // A file that is not there will not appear by waiting: retrying only blocks the caller.
        if (code == ENOENT || code == ENOTDIR || code == EISDIR)
            return 0;
        if (!WaitBeforeRetry())
            break;
    }
    return 0;
}

// targetExists may be null. When given, it lets the caller tell a taken name, where another name
// may help, from other failures.
bool RenameWithoutReplacing(const QString& source, const QString& target, QString& error, bool* targetExists)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    error.clear();
    if (targetExists)
        *targetExists = false;
    // The kernel checks the name and renames in one step, so no other program can create the
    // target between a test and the move.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int code = errno;
    // File systems that know no such rename still refuse a second name that is taken; the first one then goes.
    if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP) {
        // For a moment the file has both names. The old one is removed only after the new one
        // exists, so the content is reachable throughout.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        // The answer of link is now the one that matters, EEXIST above all; the first code said
        // only that the file system lacks the operation.
        code = errno;
    }
    if (targetExists)
        *targetExists = code == EEXIST;
    error = ErrnoText(code);
    return false;
}

// ---- text files and names ----

void LoadTextFileToStringArray(const QString& path, CStringArray& lines)
{
    if (path.isNull())
        return;
    TextFileContainer text;
    text.DisableSafeMode();
    if (!text.LoadFromFile(path))
        return;
    CStringArray loaded;
    text.Get(loaded);
    lines.Append(loaded);
}

// Appends to text and ends every line with '\n', the last one too, whether or not the file did. A
// failed load adds nothing.
void LoadTextFileToString(const QString& path, QString& text)
{
    CStringArray lines;
    LoadTextFileToStringArray(path, lines);
    for (const QString& line : lines.values())
        text += line + QLatin1Char('\n');
}

QString UniqueFilename(const QString& name)
{
    // The counter goes before the extension of the file name itself, never into a folder's name.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // In "/logs.d/run" the last dot stands before the last slash, so the name has no extension and
    // becomes "/logs.d/run_00".
    const bool hasExtension = dot > slash;
    QString candidate = name;
    // A link whose target is missing does not count as existing, so it is tested separately: its
    // name is taken all the same. If "/a/log.txt" is taken, "/a/log_00.txt" is tried next, then
    // "/a/log_01.txt". Nothing is created, so the name is free only at the moment of the check.
    for (int counter = 0; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++counter) {
        if (hasExtension)
            candidate = QorFormat(QStringLiteral("%s_%02d%s"), name.left(dot), counter, name.mid(dot));
        else
            candidate = QorFormat(QStringLiteral("%s_%02d"), name, counter);
    }
    return candidate;
}

// Returns 1 when the program was started and has ended, whatever its exit code; 0 means it never
// ran. The first list element is the program, and the rest reach it as separate arguments with no
// shell in between.
int RunConsoleAppSilently(const QStringList& commandLine, unsigned long& exitCode, CStringArray& output)
{
    exitCode = 0;
    output.RemoveAll();
    if (commandLine.isEmpty() || commandLine.front().isEmpty())
        return 0;
    CTempFile capture(QStringLiteral("TMP"), QStringLiteral("dat"), true);
    if (!capture.WasCreated())
        return 0;
    QProcess process;
    process.setProgram(commandLine.front());
    process.setArguments(commandLine.mid(1));
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file rather than a pipe, so the program cannot stall on a full pipe while
    // nobody reads. Merged channels put its error output there too.
    process.setStandardOutputFile(capture.GetPathName(), QIODevice::Truncate);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return 0;
    // Waits in slices of 100 ms so that events are handled in between. waitForFinished also
    // returns false for a process that has already ended, hence the state check that leaves the
    // loop.
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        ProcessWaitingMessages();
    }
    if (process.exitStatus() != QProcess::NormalExit)
        exitCode = static_cast<unsigned long>(128 + 9);
    else
        exitCode = static_cast<unsigned long>(static_cast<unsigned>(process.exitCode()));
    LoadTextFileToStringArray(capture.GetPathName(), output);
    return 1;
}

// ---- developer switches ----

void SetDevFlagCommandLine(const QStringList& arguments)
{
    std::lock_guard<std::mutex> guard(g_devFlagsLock);
    g_devFlags.clear();
    ParseDevFlags(arguments.join(QLatin1Char(' ')));
    g_devFlagsRead = true;
}

int IsDevFlagSet(const QString& name)
{
    if (name.isNull())
        return 0;
    std::lock_guard<std::mutex> guard(g_devFlagsLock);
    // The command line is read on the first query only. If it cannot be read, the flag stays false
    // and the next query tries again.
    if (!g_devFlagsRead) {
        const QString commandLine = ProcessCommandLine();
        if (!commandLine.isEmpty()) {
            ParseDevFlags(commandLine);
            g_devFlagsRead = true;
        }
    }
    return g_devFlags.count(name.trimmed().toUpper()) ? 1 : 0;
}

// ---- error texts ----

QString GetLastErrorString()
{
    // errno is copied first, because the calls below may change it.
    const int code = errno;
    if (code == 0)
        return QString();
    char buffer[256];
    // The GNU form of strerror_r returns the text, which need not be in buffer, so only the
    // returned pointer is used.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    if (!message || !*message || std::strncmp(message, "Unknown error", 13) == 0)
        return QorFormat(QStringLiteral("unknown error (%d)"), code);
    return QorFormat(QStringLiteral("%s (%d)"), QString::fromLocal8Bit(message).trimmed(), code);
}

QString GetMFCExceptionString(const CException& exception)
{
    QString message;
    if (!exception.GetErrorMessage(message) || message.isEmpty())
        message = QStringLiteral("unknown exception");
    return QorFormat(QStringLiteral("%s, class=%s"), message, exception.ClassName());
}

// ---- zero-filled blocks ----

void* AllocZeroed(int size)
{
    if (size < 0)
        return nullptr;
    auto* header = static_cast<ZeroedHeader*>(std::calloc(1, sizeof(ZeroedHeader) + std::size_t(size)));
    if (!header)
        return nullptr;
    header->size = std::size_t(size);
    return header + 1;
}

// A null block is not treated as a new allocation, unlike with realloc. Null also comes back when
// size is 0 or less, where the block has been freed, and when memory runs out, where the old block
// is still valid and still the caller's.
void* ReallocZeroed(void* block, int size)
{
    if (!block)
        return nullptr;
    ZeroedHeader* header = static_cast<ZeroedHeader*>(block) - 1;
    if (size <= 0) {
        std::free(header);
        return nullptr;
    }
    const std::size_t old = header->size;
    auto* grown = static_cast<ZeroedHeader*>(std::realloc(header, sizeof(ZeroedHeader) + std::size_t(size)));
    if (!grown)
        return nullptr;
    // realloc leaves added bytes undefined. Growing from 10 to 25 clears bytes 10 to 24. Shrinking
    // stores the smaller size, so bytes given up are cleared again if the block grows later.
    if (std::size_t(size) > old)
        std::memset(reinterpret_cast<char*>(grown + 1) + old, 0, std::size_t(size) - old);
    grown->size = std::size_t(size);
    return grown + 1;
}

// Steps back to the header, where the allocation really starts. Null is accepted and does nothing.
void FreeZeroed(void* block)
{
    if (block)
        std::free(static_cast<ZeroedHeader*>(block) - 1);
}
