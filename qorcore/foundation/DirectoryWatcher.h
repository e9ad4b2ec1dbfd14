#pragma once
// Watches one folder (optionally with its subfolders) on a worker thread and reports every change the kernel
// announces, and the folder's coming and going, to a callback. A folder that cannot be opened is tried again
// after the retry interval, so a folder that vanishes and comes back is picked up again.
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

class DirectoryWatcher
{
public:
    enum FileEventType {
        FET_NONE = 0,
        FET_ADDED = 1,
        FET_REMOVED = 2,
        FET_MODIFIED = 3,
        FET_RENAMED_OLDNAME = 4,
        FET_RENAMED_NEWNAME = 5,
        FET_DIR_UNAVAILABLE = 6,
        FET_DIR_AVAILABLE = 7,
    };

    class Callback
    {
    public:
        virtual ~Callback() = default;
        // Called on the watcher's worker thread. name is relative to the watched folder ("sub/a.txt" for a change
        // in a subfolder) and empty for FET_DIR_UNAVAILABLE and FET_DIR_AVAILABLE.
        virtual void OnFileEvent(const QString& folder, const QString& name, FileEventType kind) = 0;
    };

    static constexpr std::chrono::milliseconds kRetryInterval{5000};

    // Starts watching at once. The callback must outlive the watcher.
    DirectoryWatcher(Callback& callback, const QString& folder, int watchSubfolders,
                     std::chrono::milliseconds retryInterval = kRetryInterval);
    // Ends the worker without waiting for a further change; no callback runs after this returns.
    virtual ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    static QString GetFileEventTypeString(FileEventType kind);

private:
    class Session;
    void Run();
    // Waits up to the given time for a stop request; true when one came.
    bool WaitForStop(std::chrono::milliseconds timeout) const;

    Callback& m_callback;
    const QString m_folder;
    const int m_watchSubfolders;
    const std::chrono::milliseconds m_retryInterval;
    std::atomic<int> m_running{1};
    int m_wakeFd = -1;  // an eventfd the destructor writes to wake a blocked worker
    std::thread m_thread;
};
