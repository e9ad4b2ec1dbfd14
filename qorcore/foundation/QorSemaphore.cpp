/*
 * Counts holders through lock files: slot i of a name is free while no one holds an exclusive
 * flock on its file. The constructor tries the slots in order and keeps the first it can lock;
 * closing the descriptor in the destructor releases that lock.
 */
#include "qorcore/foundation/QorSemaphore.h"

#include "qorcore/foundation/CMutexObj.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QorSemaphore::QorSemaphore(const QString& name, const long& count)
    : m_existence(std::make_unique<CMutexObj>(QStringLiteral("semaphore:") + name))
{
    m_alreadyExisted = m_existence->WasAlreadyCreated();
    // One lock file per slot; a slot is held by an exclusive lock on its file.
    for (long i = 0; i < count && !m_granted; ++i) {
        const QString path = CMutexObj::NamedObjectPath(QStringLiteral("slot") + QString::number(i), name);
        if (path.isEmpty())
            break;
        // Without O_CLOEXEC a program started from here would inherit the descriptor and keep the
        // slot taken.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        // LOCK_NB makes a taken slot fail at once: with count 2 and slot0 held, the loop goes on
        // to slot1.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_slotFd = fd;
            m_granted = 1;
        } else {
            ::close(fd);
        }
    }
}

QorSemaphore::~QorSemaphore()
{
    if (m_slotFd >= 0)
        ::close(m_slotFd);
}
