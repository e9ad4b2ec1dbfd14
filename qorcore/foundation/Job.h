#pragma once
// A unit of work that runs on a thread of its own (or on a worker of a JobAggregator) and reports its state and
// progress to one callback object. Stopping is cooperative: a job's run() polls StopNow or StopRequested() and
// returns; nothing ends a thread from outside.
#include "platform/CObject.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/EventWrapper.h"

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class MessageWindow;

class Job : public CObject
{
    DECLARE_DYNAMIC(Job)

public:
    enum Priority { AboveNormal = 0, Normal = 1, BelowNormal = 2, Idle = 3 };
    enum State { NotStarted = 0, Running = 1, Finished = 3, StartFailed = 4 };

    class Callback
    {
    public:
        Callback() = default;
        Callback(const Callback&) {}
        Callback& operator=(const Callback&) { return *this; }
        virtual ~Callback() = default;
        virtual void jobStateChange(Job&, Job::State) {}
        virtual void jobMessage(Job&, long, long) {}
        virtual void jobProgress(Job&, qint64 /*total*/, qint64 /*done*/, const QString& /*text*/) {}
    };

    // Moves state and progress notifications to the thread that built this object: they are posted to its
    // hidden window ("JobCallbackWnd") and arrive in ThisJobStateChange and ThisJobProgress when that thread's
    // event loop runs. A notification of a job deleted meanwhile is dropped.
    class CallbackMessageIsolation : public Callback
    {
    public:
        static constexpr unsigned kProgressMessage = 0x0400 + 1;     // WM_USER+1
        static constexpr unsigned kStateChangeMessage = 0x0400 + 2;  // WM_USER+2

        CallbackMessageIsolation();
        ~CallbackMessageIsolation() override;
        CallbackMessageIsolation(const CallbackMessageIsolation&) = delete;
        CallbackMessageIsolation& operator=(const CallbackMessageIsolation&) = delete;

        void jobStateChange(Job& job, Job::State state) override;
        void jobProgress(Job& job, qint64 total, qint64 done, const QString& text) override;
        virtual void ThisJobStateChange(Job&, Job::State) {}
        virtual void ThisJobProgress(Job&, qint64 /*total*/, qint64 /*done*/, const QString& /*text*/) {}

    private:
        struct ProgressRecord
        {
            qint64 total;
            qint64 done;
            QString text;
        };
        void OnMessage(unsigned message, quint64 wParam, qint64 lParam);

        std::unique_ptr<MessageWindow> m_window;
        std::mutex m_recordsLock;
        std::map<qint64, ProgressRecord> m_records;
        qint64 m_nextRecord = 1;
    };

    Job();
    // The body of a started job may use the derived object's members until it returns, and by the time this
    // destructor runs they are gone. So the job's thread must have been joined (stop()) before the derived part is
    // destroyed: a class that starts itself calls stop() first in its own destructor, any other owner calls it
    // before deleting the job. A job destroyed with its thread still unjoined ends the process, as a std::thread
    // would: running on, or waiting here for, a half-destroyed object is never safe.
    ~Job() override;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Starts the job's thread with that priority, after joining a thread of an earlier start. False (state 4) when
    // the thread cannot be made; a priority the system refuses is not an error (the thread keeps the normal one).
    // False, with nothing changed, when called by the job's own body, which cannot wait for itself to end.
    bool start(Priority priority = Normal);
    // Asks the running body to stop (StopRequested) and waits for its thread to end. Called by the body itself it
    // only asks: the thread ends when the body returns, and its owner's stop() joins it.
    void stop();
    void setPriority(Priority priority);
    Priority getPriority() const { return m_priority.load(); }
    State getState() const { return m_state.load(); }
    bool isRunning(State* state = nullptr) const;
    bool hasThread() const { return m_thread.joinable(); }
    std::thread::native_handle_type nativeHandle() { return m_thread.native_handle(); }
    void GetProgress(quint64& done, quint64& total, QString& text) const;
    void registerForJobCallbacks(Callback* callback) { m_callback.store(callback); }
    void deregisterForJobCallbacks() { m_callback.store(nullptr); }
    // A number that names this job for as long as it exists (never reused in the process).
    quint64 serial() const { return m_serial; }
    // The job with that serial, or null when it no longer exists.
    static Job* FromSerial(quint64 serial);

    virtual QString getJobName() const { return QString(); }
    virtual void run() = 0;

    // The entry procedure: crash hooks, state 1, run, state 3. Used by the job's own thread and by workers.
    static void RunOnThisThread(Job& job);

protected:
    void sendJobProgress(qint64 total, qint64 done, const QString& text);
    void sendJobMessage(long a, long b);
    bool StopRequested() const { return m_stopRequested.load(); }

private:
    void sendJobStateChange(State state);
    static void ApplyPriorityToCurrentThread(Priority priority);
    bool OnOwnThread() const { return m_runner.load() == std::this_thread::get_id(); }

    // Touched only by the owner; the job's own thread knows itself by m_runner instead.
    std::thread m_thread;
    // The id of the job's own thread while it may run (an id stays unique until the thread is joined).
    std::atomic<std::thread::id> m_runner{};
    std::atomic<Priority> m_priority{Normal};
    std::atomic<State> m_state{NotStarted};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_threadId{0};
    qint64 m_progressDone = 0;
    qint64 m_progressTotal = 10;
    QString m_progressText;
    mutable CriticalSectionWrapper m_lock;
    std::atomic<Callback*> m_callback{nullptr};
    quint64 m_serial = 0;
};
