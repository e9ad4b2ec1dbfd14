#include "qorcore/foundation/JobAggregator.h"

#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/StopNow.h"

#include "qorcore/foundation/QorProgress.h"

#include <pthread.h>
#include <sched.h>

#include <thread>

IMPLEMENT_DYNAMIC(JobAggregator, CObject)

namespace {

CriticalSectionWrapper g_globalLock;
std::map<JobAggregator*, bool> g_globalRunning;
int g_globalLatch = 0;
std::function<void(JobAggregator&, const QString&)> g_statusDialogOpener;
std::function<void(JobAggregator&)> g_statusDialogCloser;

std::vector<int> UsableProcessors()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    }
    return cpus;
}

quint64 ProcessorCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace

JobAggregator::JobAggregator()
    : m_parallelLimit(ProcessorCount()), m_queue(std::make_unique<BlockingQueue>())
{
}

JobAggregator::~JobAggregator()
{
    StopWorkers();
    MarkActive(false);
    std::function<void(JobAggregator&)> closer;
    {
        CriticalSectionLock lock(g_globalLock);
        closer = g_statusDialogCloser;
    }
    if (closer)
        closer(*this);
    m_jobs.DeleteAll();
}

void JobAggregator::SetStatusDialogOpener(std::function<void(JobAggregator&, const QString&)> opener,
                                          std::function<void(JobAggregator&)> closer)
{
    CriticalSectionLock lock(g_globalLock);
    g_statusDialogOpener = std::move(opener);
    g_statusDialogCloser = std::move(closer);
}

void JobAggregator::PopStatusDialog(const QString& title)
{
    std::function<void(JobAggregator&, const QString&)> opener;
    {
        CriticalSectionLock lock(g_globalLock);
        opener = g_statusDialogOpener;
    }
    if (opener)
        opener(*this, title);
}

void JobAggregator::AddJob(JobTrackedByAggregator& job)
{
    job.registerForJobCallbacks(this);
    m_jobs.Add(job);
}

void JobAggregator::AddActiveJob(JobTrackedByAggregator& job)
{
    AddJob(job);
    {
        CriticalSectionLock lock(m_lock);
        m_running[&job] = true;
    }
    MarkActive(true);
    m_allDone.store(false);
    m_done.Reset();
    m_queue->Put(job);
}

void JobAggregator::AdjustParallelProcessLimit(int delta)
{
    const qint64 limit = qint64(m_parallelLimit) + delta;
    m_parallelLimit = quint64(limit < 1 ? 1 : limit);
}

bool JobAggregator::AddWorkersToMeetNewLimit(Job::Priority priority)
{
    return StartWorkers(priority, m_workers.size());
}

bool JobAggregator::StartWorkers(Job::Priority priority, quint64 firstProcessor)
{
    // One worker per processor by default, each pinned to its own, so compute-bound jobs do not migrate.
    const std::vector<int> cpus = UsableProcessors();
    const bool pin = m_parallelLimit > 1 && cpus.size() > 1;
    quint64 k = 0;
    const quint64 before = firstProcessor;
    while (m_workers.size() < m_parallelLimit) {
        auto worker = std::make_unique<JobRunner>(*m_queue);
        if (!worker->start(priority))
            break;  // a worker that did not start is not counted: the idle test would never hold
        if (pin) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpus[(before + k) % cpus.size()], &set);
            pthread_setaffinity_np(worker->nativeHandle(), sizeof set, &set);
        }
        ++k;
        m_workers.push_back(std::move(worker));
    }
    return !m_workers.empty();
}

bool JobAggregator::RunJobs(Job::Priority priority)
{
    m_allDone.store(false);
    m_cancelled.store(false);
    m_startFailed.store(false);
    m_done.Reset();
    if (m_parallelLimit == 0)
        m_parallelLimit = 1;
    if (!StartWorkers(priority, 0)) {
        m_startFailed.store(true);
        return false;
    }
    {
        CriticalSectionLock lock(m_lock);
        for (quint64 i = 0; i < m_jobs.GetSize(); ++i)
            m_running[&m_jobs.Get(i)] = true;
    }
    if (m_jobs.GetSize() > 0)
        MarkActive(true);
    for (quint64 i = 0; i < m_jobs.GetSize(); ++i)
        m_queue->Put(m_jobs.Get(i));
    return true;
}

quint64 JobAggregator::GetRunningJobCount() const
{
    CriticalSectionLock lock(m_lock);
    return m_running.size();
}

bool JobAggregator::WorkersIdle() const
{
    return m_queue->GetSize() == 0 && m_queue->GetNumWaiters() == m_workers.size();
}

bool JobAggregator::WaitTillComplete(int allowCancel, QorProgress* progress, WaitPeriodicCallback* periodic)
{
    if (m_startFailed.load())
        return false;
    const quint64 total = GetRunningJobCount();
    while (!IsOver()) {
        m_done.WaitPumping(200);
        if (m_workers.empty()) {
            // Nothing can run the queued jobs any more (the workers were stopped): the wait fails.
            if (GetRunningJobCount() > 0)
                return false;
            break;
        }
        if (WorkersIdle())
            break;
        ProcessWaitingMessages();
        if (allowCancel && StopNow.load() != 0) {
            CancelJobsHardTerminate();
            break;
        }
        if (progress) {
            const quint64 remaining = GetRunningJobCount();
            progress->Update(int(total - remaining), int(total));
            ProcessWaitingMessages();
        }
        if (periodic)
            periodic->OnWaitPeriod();
    }
    // Jobs that see StopNow return early and so count as finished; a cancel that ended the run that way is still
    // a cancel, never a success.
    if (!m_cancelled.load() && allowCancel && StopNow.load() != 0)
        CancelJobsHardTerminate();
    if (!m_cancelled.load()) {
        while (!m_workers.empty() && !WorkersIdle())
            std::this_thread::yield();
    }
    return !m_cancelled.load();
}

bool JobAggregator::RunJobsAndWaitTillComplete(int allowCancel, Job::Priority priority, QorProgress* progress,
                                               WaitPeriodicCallback* periodic)
{
    if (!RunJobs(priority))
        return false;
    return WaitTillComplete(allowCancel, progress, periodic);
}

void JobAggregator::StopWorkers()
{
    // Jobs that no worker had taken are not run any more and no longer count as running; they go first, so that a
    // worker ending its job meanwhile takes a terminator rather than one of them.
    m_queue->Clear();
    std::vector<std::unique_ptr<JobRunnerTerm>> terms;
    for (size_t i = 0; i < m_workers.size(); ++i) {
        terms.push_back(std::make_unique<JobRunnerTerm>());
        m_queue->PutAtFront(*terms.back());
    }
    // Each worker finishes the job in hand, takes a terminator and ends; the wait keeps the thread's events
    // flowing so that a job that needs this thread meanwhile is not dead-locked.
    for (auto& worker : m_workers) {
        while (worker->isRunning())
            ProcessWaitingMessages(), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker->stop();
    }
    m_workers.clear();
    {
        CriticalSectionLock lock(m_lock);
        m_running.clear();
    }
    MarkActive(false);
}

void JobAggregator::CancelJobs()
{
    StopWorkers();
    m_cancelled.store(true);
    m_done.Trigger();
    MarkActive(false);
}

void JobAggregator::CancelRun()
{
    // The waiting jobs are dropped before StopNow is raised: a worker that StopNow frees from its job would
    // otherwise take the next waiting one and start it after the cancel.
    m_queue->Clear();
    StopNow = 1;
    CancelJobs();
}

void JobAggregator::CancelJobsHardTerminate()
{
    CancelJobs();
}

void JobAggregator::Reset()
{
    bool running = false;
    {
        CriticalSectionLock lock(m_lock);
        running = !m_running.empty();
    }
    if (running)
        CancelJobs();
    m_jobs.DeleteAll();
    MarkActive(false);
}

void JobAggregator::jobStateChange(Job& job, Job::State state)
{
    if (state != Job::Finished || !job.IsKindOf(RUNTIME_CLASS(JobTrackedByAggregator)))
        return;
    bool none = false;
    {
        CriticalSectionLock lock(m_lock);
        m_running.erase(&job);
        none = m_running.empty();
    }
    if (none) {
        m_allDone.store(true);
        m_done.Trigger();
        MarkActive(false);
    }
}

void JobAggregator::MarkActive(bool active)
{
    CriticalSectionLock lock(g_globalLock);
    if (active) {
        g_globalRunning[this] = true;
        g_globalLatch = 1;
    } else {
        g_globalRunning.erase(this);
    }
}

int JobAggregator::AreAggregatorsActive()
{
    CriticalSectionLock lock(g_globalLock);
    if (!g_globalRunning.empty() || g_globalLatch) {
        g_globalLatch = 0;
        return 1;
    }
    return 0;
}
