#include "qorcore/foundation/DirectoryWatcher.h"

#include "qorcore/foundation/CCrashHandler.h"

#include <QDir>
#include <QFileInfo>

#include <map>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Names, folder names, size, write time and creation (attributes stand for the times that touch changes).
constexpr uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
// The root going away ends the session: the worker then reports the folder unavailable and opens it again.
constexpr uint32_t kRootMask = kChangeMask | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr size_t kBufferSize = 32768;

DirectoryWatcher::FileEventType KindOf(uint32_t mask)
{
    if (mask & IN_CREATE)
        return DirectoryWatcher::FET_ADDED;
    if (mask & IN_DELETE)
        return DirectoryWatcher::FET_REMOVED;
    if (mask & (IN_MODIFY | IN_ATTRIB))
        return DirectoryWatcher::FET_MODIFIED;
    if (mask & IN_MOVED_FROM)
        return DirectoryWatcher::FET_RENAMED_OLDNAME;
    if (mask & IN_MOVED_TO)
        return DirectoryWatcher::FET_RENAMED_NEWNAME;
    return DirectoryWatcher::FET_NONE;
}

}  // namespace

// One opening of the folder: an inotify instance with a watch on the folder and, when asked, on every subfolder.
class DirectoryWatcher::Session
{
public:
    Session(const QString& folder, bool subfolders) : m_folder(folder), m_subfolders(subfolders)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return;
        const int root = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kRootMask | IN_ONLYDIR);
        if (root < 0) {
            close(m_fd);
            m_fd = -1;
            return;
        }
        m_rootWd = root;
        m_paths[root] = QString();
        if (m_subfolders)
            AddTree(QString());
    }
    ~Session()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Reads what is waiting and reports it; false once the folder itself can no longer be watched.
    bool Drain(DirectoryWatcher::Callback& callback)
    {
        alignas(inotify_event) char buffer[kBufferSize];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            if (n == 0)
                return true;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (!Handle(*event, callback))
                    return false;
            }
        }
    }

private:
    bool Handle(const inotify_event& event, DirectoryWatcher::Callback& callback)
    {
        // A batch the kernel dropped for want of room is not reported: nothing is known about it.
        if (event.mask & IN_Q_OVERFLOW)
            return true;
        if (event.wd == m_rootWd && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
            return false;
        const auto where = m_paths.find(event.wd);
        if (where == m_paths.end())
            return true;
        if (event.mask & IN_IGNORED) {
            m_paths.erase(where);
            return true;
        }
        if (event.len == 0)
            return true;  // a change of a watched subfolder itself; its parent reports it by name
        const QString relative = Join(where->second, QFile::decodeName(event.name));
        if (m_subfolders && (event.mask & IN_ISDIR)) {
            if (event.mask & (IN_CREATE | IN_MOVED_TO))
                AddTree(relative);
            else if (event.mask & IN_MOVED_FROM)
                Forget(relative);
        }
        callback.OnFileEvent(m_folder, relative, KindOf(event.mask));
        return true;
    }

    static QString Join(const QString& folder, const QString& name)
    {
        return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    }

    // Watches the subfolder and everything below it; symbolic links are not followed, so loops cannot recurse.
    void AddTree(const QString& relative)
    {
        const QString absolute = relative.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + relative;
        if (!relative.isEmpty()) {
            const int wd = inotify_add_watch(m_fd, QFile::encodeName(absolute).constData(),
                                             kChangeMask | IN_ONLYDIR | IN_DONT_FOLLOW);
            if (wd < 0)
                return;
            m_paths[wd] = relative;
        }
        const QFileInfoList entries =
            QDir(absolute).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            if (!entry.isSymLink())
                AddTree(Join(relative, entry.fileName()));
        }
    }

    // A subfolder moved away keeps its watches, now under names that are no longer true.
    void Forget(const QString& relative)
    {
        const QString prefix = relative + QLatin1Char('/');
        for (auto it = m_paths.begin(); it != m_paths.end();) {
            if (it->first != m_rootWd && (it->second == relative || it->second.startsWith(prefix))) {
                inotify_rm_watch(m_fd, it->first);
                it = m_paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    const QString m_folder;
    const bool m_subfolders;
    int m_fd = -1;
    int m_rootWd = -1;
    std::map<int, QString> m_paths;  // watch -> folder relative to the watched one ("" for the folder itself)
};

DirectoryWatcher::DirectoryWatcher(Callback& callback, const QString& folder, int watchSubfolders,
                                   std::chrono::milliseconds retryInterval)
    : m_callback(callback),
      m_folder(folder),
      m_watchSubfolders(watchSubfolders),
      m_retryInterval(retryInterval),
      m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { Run(); });
}

DirectoryWatcher::~DirectoryWatcher()
{
    m_running = 0;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

QString DirectoryWatcher::GetFileEventTypeString(FileEventType kind)
{
    switch (kind) {
    case FET_NONE: return QStringLiteral("FET_NONE");
    case FET_ADDED: return QStringLiteral("FET_ADDED");
    case FET_REMOVED: return QStringLiteral("FET_REMOVED");
    case FET_MODIFIED: return QStringLiteral("FET_MODIFIED");
    case FET_RENAMED_OLDNAME: return QStringLiteral("FET_RENAMED_OLDNAME");
    case FET_RENAMED_NEWNAME: return QStringLiteral("FET_RENAMED_NEWNAME");
    case FET_DIR_UNAVAILABLE: return QStringLiteral("FET_DIR_UNAVAILABLE");
    case FET_DIR_AVAILABLE: return QStringLiteral("FET_DIR_AVAILABLE");
    }
    return QStringLiteral("UNKNOWN");
}

bool DirectoryWatcher::WaitForStop(std::chrono::milliseconds timeout) const
{
    if (!m_running)
        return true;
    pollfd wake{m_wakeFd, POLLIN, 0};
    poll(&wake, 1, int(timeout.count()));
    return !m_running;
}

void DirectoryWatcher::Run()
{
    CCrashHandler::SetThreadExceptionHandlers();
    if (m_wakeFd < 0)
        return;
    bool reportedFailedOpening = false;
    while (m_running) {
        Session session(m_folder, m_watchSubfolders != 0);
        if (!session.IsOpen()) {
            // Only the first failed opening is told: a folder that stays away is not reported every few seconds.
            if (!reportedFailedOpening) {
                reportedFailedOpening = true;
                m_callback.OnFileEvent(m_folder, QString(), FET_DIR_UNAVAILABLE);
            }
            WaitForStop(m_retryInterval);
            continue;
        }
        m_callback.OnFileEvent(m_folder, QString(), FET_DIR_AVAILABLE);
        bool watching = true;
        while (m_running && watching) {
            pollfd fds[2] = {{session.Fd(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                watching = false;
            else if (m_running && (fds[0].revents & POLLIN))
                watching = session.Drain(m_callback);
        }
        if (m_running) {
            m_callback.OnFileEvent(m_folder, QString(), FET_DIR_UNAVAILABLE);
            WaitForStop(m_retryInterval);
        }
    }
}
