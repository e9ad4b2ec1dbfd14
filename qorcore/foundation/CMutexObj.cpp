#include "qorcore/foundation/CMutexObj.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString CMutexObj::RuntimeFolder()
{
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    QByteArray folder;
    if (!base.isEmpty())
        folder = base + "/quorvane";
    else
        folder = "/tmp/quorvane-" + QByteArray::number(qulonglong(getuid()));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // The folder must be ours and closed to others, or a stranger could hold our names.
    struct stat st{};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0077) != 0)
        return QString();
    return QFile::decodeName(folder);
}

QString CMutexObj::NamedObjectPath(const QString& kind, const QString& name)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return QString();
    // Names are free text: hex keeps every one a single plain file name.
    return folder + QLatin1Char('/') + kind + QLatin1Char('-') + QString::fromLatin1(name.toUtf8().toHex());
}

CMutexObj::CMutexObj(const QString& name)
{
    const QString path = NamedObjectPath(QStringLiteral("mutex"), name);
    if (path.isEmpty())
        return;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    // Every holder keeps a shared lock; whoever can take it exclusively is the only one, hence the first.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        m_alreadyExisted = 0;
    else
        m_alreadyExisted = 1;
    ::flock(m_fd, LOCK_SH);
}

CMutexObj::~CMutexObj()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
