#pragma once
// Runs a list of jobs on a pool of worker threads (at most the parallel limit at once, by default one per
// processor) while the calling thread waits with its event loop running, shows progress and can cancel through
// StopNow. The aggregator owns the jobs added to it; callers read their results from its job list after a run.
#include "platform/CObject.h"
#include "qorcore/foundation/BlockingQueue.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/EventWrapper.h"
#include "qorcore/foundation/Job.h"
#include "qorcore/foundation/JobRunner.h"
#include "qorcore/foundation/JobTrackedByAggregator.h"
#include "qorcore/foundation/QorObArray.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QorProgress;

class JobAggregator : public CObject, public Job::Callback
{
    DECLARE_DYNAMIC(JobAggregator)

public:
    class WaitPeriodicCallback
    {
    public:
        virtual ~WaitPeriodicCallback() = default;
        virtual void OnWaitPeriod() = 0;
    };

    JobAggregator();
    ~JobAggregator() override;
    JobAggregator(const JobAggregator&) = delete;
    JobAggregator& operator=(const JobAggregator&) = delete;

    // Takes the job over; nothing runs yet.
    void AddJob(JobTrackedByAggregator& job);
    // Takes the job over and queues it at once (a free worker starts it).
    void AddActiveJob(JobTrackedByAggregator& job);
    quint64 GetJobCout() const { return m_jobs.GetSize(); }
    quint64 GetJobCount() const { return m_jobs.GetSize(); }
    JobTrackedByAggregator& GetJob(quint64 index) { return m_jobs.Get(index); }
    QorObArray<JobTrackedByAggregator>& Jobs() { return m_jobs; }

    void SetParallelProcessLimit(quint64 limit) { m_parallelLimit = limit; }
    quint64 GetParallelProcessLimit() const { return m_parallelLimit; }
    void AdjustParallelProcessLimit(int delta);
    // Starts workers until there are as many as the limit. False when none could be started.
    bool AddWorkersToMeetNewLimit(Job::Priority priority);
    quint64 GetWorkerCount() const { return m_workers.size(); }

    // Queues every job of the list. False when no worker could be started: the run then fails instead of
    // waiting for ever.
    bool RunJobs(Job::Priority priority = Job::Normal);
    bool WaitTillComplete(int allowCancel, QorProgress* progress = nullptr, WaitPeriodicCallback* periodic = nullptr);
    bool RunJobsAndWaitTillComplete(int allowCancel, Job::Priority priority = Job::Normal,
                                    QorProgress* progress = nullptr, WaitPeriodicCallback* periodic = nullptr);

    bool IsOver() const { return m_allDone.load() || m_cancelled.load(); }
    bool WasCancelled() const { return m_cancelled.load(); }
    // Stops the workers after the jobs they are running (which should poll StopNow) and drops the jobs no worker
    // had taken.
    void CancelJobs();
    // What a Cancel button does: drops the jobs no worker had taken, raises StopNow for the running ones and then
    // stops the workers as CancelJobs does. No job that was waiting starts after the call.
    void CancelRun();
    // The same; threads are never ended from outside, so running jobs are expected to see StopNow and return.
    void CancelJobsHardTerminate();
    void Reset();
    // Opens the status dialog when the program has one (see SetStatusDialogOpener).
    void PopStatusDialog(const QString& title = QString());
    // The program's status dialog, installed by the user-interface layer: the opener opens or activates the
    // aggregator's dialog; the closer (called by the destructor) closes it, so no dialog outlives its aggregator.
    static void SetStatusDialogOpener(std::function<void(JobAggregator&, const QString&)> opener,
                                      std::function<void(JobAggregator&)> closer = {});
    // Running jobs now (under the lock).
    quint64 GetRunningJobCount() const;

    void jobStateChange(Job& job, Job::State state) override;

    // 1 when an aggregator is active now or was since the last call.
    static int AreAggregatorsActive();

private:
    bool StartWorkers(Job::Priority priority, quint64 firstProcessor);
    void StopWorkers();
    bool WorkersIdle() const;
    void MarkActive(bool active);

    QorObArray<JobTrackedByAggregator> m_jobs;
    quint64 m_parallelLimit;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_allDone{false};
    std::atomic<bool> m_startFailed{false};
    std::map<Job*, bool> m_running;
    mutable CriticalSectionWrapper m_lock;
    EventWrapper m_done;
    std::unique_ptr<BlockingQueue> m_queue;
    std::vector<std::unique_ptr<JobRunner>> m_workers;
};
