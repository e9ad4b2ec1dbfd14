/*
 * Watches the folder of the tracked file on a worker thread and turns what it finds into signals
 * for the owner. The thread sleeps in one poll on a stop eventfd, an inotify descriptor and an
 * optional pidfd; after a folder event it looks at the file itself and compares it with the stored
 * existence flag and write time. Those two are atomic because both threads use them, while the
 * path and the process descriptor are changed only after StopTracking has joined the thread.
 */
#include "qorcore/foundation/FileChangeEvent.h"

#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/StringHelper.h"

#include <QFile>

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int OpenProcess(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

FileChangeEvent::FileChangeEvent() : m_signaler(this), m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// The thread must have ended before the descriptors it polls are closed.
FileChangeEvent::~FileChangeEvent()
{
    StopTracking();
    CloseProcess();
    if (m_stopFd >= 0)
        close(m_stopFd);
}

qint64 FileChangeEvent::LastWriteTime(const QString& path)
{
    struct stat info{};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_mtim.tv_sec);
}

bool FileChangeEvent::InitiateFileTracking(const QString& path)
{
    StopTracking();
    m_path = path;
    QString file;
    StringHelper::ExtractDirectoryAndFilenameFromPath(path, m_folder, file);
    // A bare file name has no folder part, and inotify cannot watch an empty path.
    if (m_folder.isEmpty())
        m_folder = QStringLiteral(".");
    // For an absent file both values stay 0. Its appearance is then reported as created, and later
    // events as changed, since an ordinary write time is above 0, until the owner calls
    // ResetFileModificationTime.
    m_fileExists = 0;
    m_lastModification = 0;
    const qint64 time = LastWriteTime(path);
    if (QFile::exists(path)) {
        m_lastModification = time;
        m_fileExists = 1;
    }
    StartWatch();
    return true;
}

bool FileChangeEvent::InitiateFileAndProcessTracking(const QString& path, pid_t pid)
{
    StopTracking();
    CloseProcess();
    m_processFd = OpenProcess(pid);
    return InitiateFileTracking(path);
}

bool FileChangeEvent::KillTrackedProcess()
{
    if (m_processFd < 0)
        return false;
    // The descriptor stays open, so a running watch still reports the end of the process.
    return syscall(SYS_pidfd_send_signal, m_processFd, SIGKILL, nullptr, 0) == 0;
}

void FileChangeEvent::StopTracking()
{
    // The thread is joined, not let go: it reads this object's fields until it ends.
    if (m_watchThread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
        m_watchThread.join();
        // Reading sets the eventfd back to zero; otherwise the next watch thread would find it
        // readable and end at once.
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read_ = read(m_stopFd, &drained, sizeof drained);
    }
}

void FileChangeEvent::ResetFileModificationTime()
{
    m_lastModification = LastWriteTime(m_path);
}

bool FileChangeEvent::CheckForFileModification() const
{
    return LastWriteTime(m_path) > m_lastModification;
}

void FileChangeEvent::OnSignalFromWindow(unsigned code, void* /*data*/)
{
    switch (code) {
    case kChanged: OnFileChanged(); break;
    case kRemoved: OnFileRemoved(); break;
    case kCreated: OnFileCreated(); break;
    case kProcessEnded: OnProcessTerminated(); break;
    default: break;
    }
}

void FileChangeEvent::CloseProcess()
{
    if (m_processFd >= 0)
        close(m_processFd);
    m_processFd = -1;
}

void FileChangeEvent::StartWatch()
{
    StopTracking();
    // Without the eventfd a thread could not be woken to end, so none is started.
    if (m_stopFd < 0)
        return;
    // Armed here, before the thread starts, so that no change made after InitiateFileTracking returns is missed.
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0)
        return;
    // The folder is watched rather than the file, so that the file's creation, removal and
    // replacement by a rename are seen too. Events for its neighbours arrive as well, which is why
    // Watch checks the tracked file each time.
    if (inotify_add_watch(notify, QFile::encodeName(m_folder).constData(),
                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_ONLYDIR) < 0) {
        close(notify);
        return;
    }
    m_watchThread = std::thread([this, notify] { Watch(notify); });
}

void FileChangeEvent::Watch(int notify)
{
    CCrashHandler::SetThreadExceptionHandlers();
    bool processTracked = m_processFd >= 0;
    for (;;) {
        // poll ignores an entry whose descriptor is -1, so an untracked process needs no separate
        // case.
        pollfd fds[3] = {{m_stopFd, POLLIN, 0}, {notify, POLLIN, 0}, {processTracked ? m_processFd : -1, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            alignas(inotify_event) char buffer[4096];
            // The events are only drained, not examined: a burst of them leads to one check of the
            // file, and unread ones would make poll return again.
            while (read(notify, buffer, sizeof buffer) > 0) {
            }
            // No sharing locks stand between a writer and readers here, so the file is either there or not.
            const bool exists = QFile::exists(m_path);
            if (!exists) {
                // The exchange yields the old state, so a removal is signalled once, on the step
                // from 1 to 0, and further events while the file is missing stay silent.
                if (m_fileExists.exchange(0))
                    m_signaler.SendSignalFromThread(kRemoved, nullptr);
            } else if (!m_fileExists.exchange(1)) {
                m_signaler.SendSignalFromThread(kCreated, nullptr);
            } else if (LastWriteTime(m_path) > m_lastModification) {
                // The stored time stays: the owner resets it once it has dealt with the change.
                m_signaler.SendSignalFromThread(kChanged, nullptr);
            }
        }
        if (processTracked && fds[2].revents) {
            // A pidfd stays readable after the process has ended; dropping it from the poll keeps
            // the loop from spinning and the signal from repeating.
            processTracked = false;
            m_signaler.SendSignalFromThread(kProcessEnded, nullptr);
        }
    }
    close(notify);
}
