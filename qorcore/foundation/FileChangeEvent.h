#pragma once
// Tracks one file, and optionally one process working on it (an outside editor started on the file, say), and
// tells its owner on the owner's own thread when the file changes, is removed or is created, and when the process
// ends. The owner derives from FileChangeEvent, overrides the notifications it wants and must run an event loop.
#include "qorcore/foundation/ThreadSignaler.h"

#include <QString>

#include <atomic>
#include <sys/types.h>
#include <thread>

class FileChangeEvent
{
public:
    enum Signal { kChanged = 0, kRemoved = 1, kCreated = 2, kProcessEnded = 3 };

    FileChangeEvent();
    virtual ~FileChangeEvent();
    FileChangeEvent(const FileChangeEvent&) = delete;
    FileChangeEvent& operator=(const FileChangeEvent&) = delete;

    virtual void OnFileChanged() {}
    virtual void OnFileRemoved() {}
    virtual void OnFileCreated() {}
    virtual void OnProcessTerminated() {}

    // Starts tracking path, replacing any earlier tracking. Always true.
    bool InitiateFileTracking(const QString& path);
    // As InitiateFileTracking, and also reports the end of process pid.
    bool InitiateFileAndProcessTracking(const QString& path, pid_t pid);
    // Kills the tracked process; true when it was told to end, false when none is tracked or it could not be.
    bool KillTrackedProcess();
    // Ends the watch; no notification is sent for anything after this returns.
    void StopTracking();
    QString GetTrackedPath() const { return m_path; }
    // Takes the file's present write time as the one later changes are measured against.
    void ResetFileModificationTime();
    // True when the file was written after the stored write time.
    bool CheckForFileModification() const;

    // The file's last write time in whole seconds since the epoch; 0 when it cannot be read.
    static qint64 LastWriteTime(const QString& path);

protected:
    void OnSignalFromWindow(unsigned code, void* data);

private:
    class FCThreadSig : public ThreadSignaler
    {
    public:
        explicit FCThreadSig(FileChangeEvent* owner) : m_owner(owner) {}
        ~FCThreadSig() override = default;

    protected:
        void OnSignal(unsigned code, void* data) override { m_owner->OnSignalFromWindow(code, data); }

    private:
        FileChangeEvent* m_owner;
    };

    void StartWatch();
    // Runs on the watch thread; owns the armed notification.
    void Watch(int notify);
    void CloseProcess();

    FCThreadSig m_signaler;
    int m_stopFd = -1;  // an eventfd: written to end the watch thread
    QString m_path;
    QString m_folder;
    std::thread m_watchThread;
    std::atomic<qint64> m_lastModification{0};
    std::atomic<int> m_fileExists{0};
    int m_processFd = -1;  // a pidfd, so a recycled process number can never be mistaken for the tracked process
};
