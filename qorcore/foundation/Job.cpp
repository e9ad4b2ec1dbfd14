/*
 * Runs a job's body on a thread of its own and reports state, progress and messages to a callback.
 * start() ends an earlier run, resets the flags and launches the thread, which publishes its ids,
 * applies the priority and goes through Running, run() and Finished. stop() raises a flag and
 * joins, but from the job's own thread it just raises the flag. A process-wide table maps serials
 * to live jobs, which lets CallbackMessageIsolation turn callbacks into window messages without
 * passing job pointers.
 */
#include "qorcore/foundation/Job.h"

#include "platform/MessageWindow.h"
#include "qorcore/foundation/CCrashHandler.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QtGlobal>

#include <exception>
#include <system_error>

IMPLEMENT_DYNAMIC(Job, CObject)

namespace {

std::mutex g_jobsLock;
std::map<quint64, Job*> g_jobs;
quint64 g_nextSerial = 1;

int KernelThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

// Nice values standing in for the thread priorities; raising a priority needs a privilege that may be missing,
// and then the thread simply keeps its present one.
void ApplyPriority(int tid, Job::Priority priority)
{
    // To setpriority an id of 0 means the calling thread, which would then be changed in place of
    // a job that is not running.
    if (tid == 0)
        return;
    int nice = 0;
    switch (priority) {
    case Job::AboveNormal:
        nice = -5;
        break;
    case Job::BelowNormal:
        nice = 5;
        break;
    case Job::Idle:
        nice = 19;
        break;
    default:
        nice = 0;
        break;
    }
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

}  // namespace

Job::Job()
{
    std::lock_guard<std::mutex> guard(g_jobsLock);
    // Serials count up and are not reused, so a late message for a destroyed job finds no entry
    // rather than another job.
    m_serial = g_nextSerial++;
    g_jobs[m_serial] = this;
}

Job::~Job()
{
    {
        std::lock_guard<std::mutex> guard(g_jobsLock);
        g_jobs.erase(m_serial);
    }
    // A derived class has to call stop() no later than in its own destructor, because its members
    // are gone when this body runs.
    if (m_thread.joinable()) {
        qCritical("Job %llu was destroyed before its thread was stopped and joined; its body could run on a "
                  "destroyed object", static_cast<unsigned long long>(m_serial));
        std::terminate();
    }
}

Job* Job::FromSerial(quint64 serial)
{
    std::lock_guard<std::mutex> guard(g_jobsLock);
    auto it = g_jobs.find(serial);
    return it == g_jobs.end() ? nullptr : it->second;
}

void Job::ApplyPriorityToCurrentThread(Priority priority)
{
    ApplyPriority(KernelThreadId(), priority);
}

bool Job::start(Priority priority)
{
    // From its own thread stop() does not join, and assigning to a joinable m_thread would
    // terminate the process.
    if (OnOwnThread())
        return false;
    stop();
    // Reset after the old thread has been joined and before the new one exists; later, these lines
    // could overwrite Running or lose a stop request.
    m_priority.store(priority);
    m_state.store(NotStarted);
    m_stopRequested.store(false);
    try {
        m_thread = std::thread([this] {
            m_runner.store(std::this_thread::get_id());
            // The id is stored before the priority is read, while setPriority() stores the
            // priority before it reads the id, so a change made during the start is applied by at
            // least one of them.
            m_threadId.store(KernelThreadId());
            ApplyPriorityToCurrentThread(m_priority.load());
            RunOnThisThread(*this);
        });
    } catch (const std::system_error&) {
        m_state.store(StartFailed);
        return false;
    }
    return true;
}

void Job::stop()
{
    // The body is asked first: the owner may be setting m_thread in start() while a body that stops at once
    // comes here, so its own thread never looks at m_thread.
    if (OnOwnThread()) {
        m_stopRequested.store(true);
        return;
    }
    if (!m_thread.joinable())
        return;
    m_stopRequested.store(true);
    m_thread.join();
    m_runner.store(std::thread::id());
    // The kernel may give the id to a new thread, which setPriority() would then change.
    m_threadId.store(0);
}

void Job::setPriority(Priority priority)
{
    m_priority.store(priority);
    ApplyPriority(m_threadId.load(), priority);
}

bool Job::isRunning(State* state) const
{
    const State s = m_state.load();
    if (state)
        *state = s;
    // NotStarted counts as running, so a poll right after start() does not mistake a waiting
    // thread for a finished one.
    return s != Finished && s != StartFailed;
}

void Job::GetProgress(quint64& done, quint64& total, QString& text) const
{
    CriticalSectionLock lock(m_lock);
    done = quint64(m_progressDone);
    total = quint64(m_progressTotal);
    text = m_progressText;
}

void Job::sendJobProgress(qint64 total, qint64 done, const QString& text)
{
    Callback* callback = m_callback.load();
    if (!callback)
        return;
    {
        CriticalSectionLock lock(m_lock);
        m_progressText = text;
        m_progressDone = done;
        m_progressTotal = total;
    }
    // Called with the lock released, so a callback that waits for another thread in GetProgress()
    // does not block it.
    callback->jobProgress(*this, total, done, text);
}

void Job::sendJobMessage(long a, long b)
{
    if (Callback* callback = m_callback.load())
        callback->jobMessage(*this, a, b);
}

void Job::sendJobStateChange(State state)
{
    if (Callback* callback = m_callback.load())
        callback->jobStateChange(*this, state);
}

void Job::RunOnThisThread(Job& job)
{
    CCrashHandler::SetThreadExceptionHandlers();
    // Each state is stored before it is announced, so that isRunning() already agrees inside the
    // callback.
    job.m_state.store(Running);
    job.sendJobStateChange(Running);
    job.run();
    job.m_state.store(Finished);
    job.sendJobStateChange(Finished);
}

// ---- CallbackMessageIsolation ----

Job::CallbackMessageIsolation::CallbackMessageIsolation()
    : m_window(std::make_unique<MessageWindow>(QStringLiteral("JobCallbackWnd"),
                                               [this](unsigned message, quint64 wParam, qint64 lParam) {
                                                   OnMessage(message, wParam, lParam);
                                               }))
{
}

Job::CallbackMessageIsolation::~CallbackMessageIsolation()
{
    // The window goes first, so that no handler runs while the records are freed.
    m_window.reset();
}

void Job::CallbackMessageIsolation::jobStateChange(Job& job, Job::State state)
{
    // Sends the serial, since the job may be gone when the message is handled.
    m_window->PostMessage(kStateChangeMessage, job.serial(), state);
}

void Job::CallbackMessageIsolation::jobProgress(Job& job, qint64 total, qint64 done, const QString& text)
{
    qint64 id = 0;
    {
        // A message carries two integers, so the text waits in a record under its id, stored
        // before posting so that the handler finds it.
        std::lock_guard<std::mutex> guard(m_recordsLock);
        id = m_nextRecord++;
        m_records[id] = ProgressRecord{total, done, text};
    }
    m_window->PostMessage(kProgressMessage, job.serial(), id);
}

void Job::CallbackMessageIsolation::OnMessage(unsigned message, quint64 wParam, qint64 lParam)
{
    Job* job = Job::FromSerial(wParam);
    if (message == kProgressMessage) {
        ProgressRecord record;
        {
            std::lock_guard<std::mutex> guard(m_recordsLock);
            auto it = m_records.find(lParam);
            if (it == m_records.end())
                return;
            // Taken out even when the job is gone, so records do not pile up; the handler below
            // runs outside the lock.
            record = std::move(it->second);
            m_records.erase(it);
        }
        if (job)
            ThisJobProgress(*job, record.total, record.done, record.text);
    } else if (message == kStateChangeMessage) {
        if (job)
            ThisJobStateChange(*job, static_cast<Job::State>(lParam));
    }
}
