#pragma once
// Watches whether a folder, as a rule one on a network share, is reachable and really holds what is written to
// it. A worker thread repeats a check (a ping of the server, then the round trip of a small test file) and tells a
// callback each time the folder's state changes; a one-off check, with retries, runs on the caller's thread.
//
// Folders use '/' like every path here. A network folder is written "//server/share/...": the system resolves
// it through the mounted share, and the server named after the two leading slashes is the one that is pinged.
#include "qorcore/foundation/CriticalSectionWrapper.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class FileServerHeartbeat
{
public:
    enum StatusType { Unknown = 0, Dead = 1, Alive = 2 };
    enum CheckType { ReachabilityOnly = 1, FullCheck = 2 };

    // Told of every change of state, on the worker thread: the code behind it must be safe to run there.
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void StatusChanged(const QString& folder, StatusType status) = 0;
    };

    // True when the server answered. The default pings once and waits up to two seconds.
    using PingFunction = std::function<bool(const QString& server)>;
    static bool PingServer(const QString& server);

    struct Options
    {
        PingFunction ping = PingServer;
        // The length of one second of the alive and dead periods; tests shorten it.
        std::chrono::milliseconds second{ 1000 };
    };

    explicit FileServerHeartbeat(Callback& callback) : FileServerHeartbeat(callback, Options()) {}
    FileServerHeartbeat(Callback& callback, Options options);
    // Stops the worker and waits for it to end, however long its check takes.
    virtual ~FileServerHeartbeat();
    FileServerHeartbeat(const FileServerHeartbeat&) = delete;
    FileServerHeartbeat& operator=(const FileServerHeartbeat&) = delete;

    // Stops a running worker first, then watches the folder, pausing the alive period (seconds, at least 5)
    // after a check that found it alive and the dead period (at least 5) after any other.
    void Start(const QString& folder, unsigned alivePeriod, unsigned deadPeriod);
    // Tells the worker to end. With 0 it waits up to 5 s for that, delivering the calling thread's events
    // meanwhile (a callback may be waiting on them). A worker still busy in a check afterwards reports nothing
    // once it sees the stop, ends on its own and is joined by the next Start or the destructor.
    void Stop(int dontWait = 0);
    StatusType GetStatus() const { return m_status.load(); }
    unsigned GetAlivePeriod() const { return m_alivePeriod; }
    unsigned GetDeadPeriod() const { return m_deadPeriod; }
    QString GetFolder() const { return m_folder; }

    // One check on the calling thread: Unknown for an empty folder, else Alive or Dead.
    StatusType CheckNow(const QString& folder, CheckType type);
    // Up to tries checks (0 counts as 1), sleeping pauseMs between them; Alive as soon as one succeeds, else Dead.
    static StatusType CheckNowWithRetry(const QString& folder, unsigned long tries, unsigned long pauseMs,
                                        CheckType type);
    static StatusType CheckNowWithRetry(const QString& folder, unsigned long tries, unsigned long pauseMs,
                                        CheckType type, const PingFunction& ping);

    // The server of a network folder ("//server/share"), else empty.
    static QString NetworkServer(const QString& folder);
    // The name of a check's test file in the folder (which ends in '/').
    static QString TestFileName(const QString& folder, const QDateTime& localTime, int random,
                                unsigned long long index);

private:
    void Work();
    // Waits the seconds, or less when the worker is told to stop; false when it is.
    bool Pause(unsigned seconds);
    static unsigned long long NextUniqueIndex();

    Callback& m_callback;
    const Options m_options;
    QString m_folder;
    unsigned m_alivePeriod = 0;
    unsigned m_deadPeriod = 0;
    std::atomic<StatusType> m_status{ Unknown };
    std::atomic<bool> m_running{ false };
    std::atomic<bool> m_workerDone{ true };
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_worker;

    // Numbers the test files of the whole process, so no two checks use the same name.
    static unsigned long long uniqueIndex;
    static CriticalSectionWrapper uniqueIndexLock;
};

// The callback of the one-off checks: nothing to tell.
class FileServerHeartbeatCallbackNULL : public FileServerHeartbeat::Callback
{
public:
    void StatusChanged(const QString&, FileServerHeartbeat::StatusType) override {}
};
