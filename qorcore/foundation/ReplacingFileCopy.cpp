/*
 * Copies the source in pieces of 1 MiB into a temporary neighbour of the destination, then puts it
 * in place with one rename. Failures after the temporary file is open remove it again and hand the
 * reason back through errno, from which RobustFileCopy makes its error text.
 */
#include "qorcore/foundation/ReplacingFileCopy.h"

#include "qorcore/foundation/StopNow.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

bool CopyFileReplacing(const QString& source, const QString& destination, bool cancellable)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        // An errno that is already set is kept, so the caller clears it before the call, as
        // RobustFileCopy does.
        if (errno == 0)
            errno = ENOENT;
        return false;
    }
    // The same folder means the same file system, which rename needs; the process id keeps two
    // processes apart.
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
            errno = ECANCELED;
            return false;
        }
        buffer = in.read(1 << 20);
        if (buffer.isEmpty())
            break;
        if (out.write(buffer) != buffer.size()) {
            // Taken before close and remove, which may overwrite errno.
            const int code = errno ? errno : EIO;
            out.close();
            QFile::remove(partial);
            errno = code;
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        const int code = errno ? errno : EIO;
        out.close();
        QFile::remove(partial);
        errno = code;
        return false;
    }
    out.setPermissions(in.permissions() | QFile::WriteOwner);
    out.close();
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int code = errno;
        QFile::remove(partial);
        errno = code;
        return false;
    }
    return true;
}
