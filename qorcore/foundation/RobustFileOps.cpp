#include "qorcore/foundation/RobustFileOps.h"

#include "qorcore/foundation/ErrorTexts.h"
#include "qorcore/foundation/EventPump.h"
#include "qorcore/foundation/ReplacingFileCopy.h"
#include "qorcore/foundation/StopNow.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    return StopNow.load() == 0;
}

QString ErrnoText(int code)
{
    errno = code;
    return GetLastErrorString();
}

} // namespace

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

bool RenameWithoutReplacing(const QString& source, const QString& target, QString& error, bool* targetExists)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    error.clear();
    if (targetExists)
        *targetExists = false;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int code = errno;
    // File systems that know no such rename still refuse a second name that is taken; the first one then goes.
    if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        code = errno;
    }
    if (targetExists)
        *targetExists = code == EEXIST;
    error = ErrnoText(code);
    return false;
}
