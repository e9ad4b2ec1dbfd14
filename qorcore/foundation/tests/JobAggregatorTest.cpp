/*
 * Exercises jobs in two settings: many of them spread over a JobAggregator's worker threads, and
 * single Job objects running on a thread of their own. The job bodies note what they did in a
 * shared RunLog or in their own fields, and the test thread checks these notes once the run or
 * stop() has returned. Cancelling goes through the process-wide StopNow flag, which a wait
 * callback raises and the job bodies poll. Callbacks registered on a single job reach the test
 * thread through its event loop, so processEvents() has to run before they can be seen.
 */
#include "StopNowReset.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/JobAggregator.h"

#include "qorcore/foundation/StopNow.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Shared record of a run: which jobs started in which order, and how many bodies ran at once.
struct RunLog
{
    // Guards started alone; the counters are atomic. The tests read started without the lock,
    // which is sound only after the run has ended.
    std::mutex lock;
    std::vector<int> started;
    std::atomic<int> running{ 0 };
    std::atomic<int> peak{ 0 };
    std::atomic<int> finished{ 0 };
    std::atomic<int> cancelled{ 0 };
};

// Works in 5 ms steps and looks for a cancel before each one. With 0 steps the loop is skipped, so
// such a job finishes even while StopNow is set.
class SleepyJob : public JobTrackedByAggregator
{
public:
    SleepyJob(RunLog& log, int index, int steps) : m_log(log), m_index(index), m_steps(steps) {}
    void run() override
    {
        {
            std::lock_guard<std::mutex> guard(m_log.lock);
            m_log.started.push_back(m_index);
        }
        // The incremented value counts this job too, so it is the number of bodies running at this
        // moment.
        const int now = ++m_log.running;
        int peak = m_log.peak.load();
        // Raises peak without a lock. A failed exchange reloads peak, so the loop goes on only
        // while this job's count is still higher: with now 3 and peak read as 1, another thread
        // storing 2 makes the exchange fail, and the retry compares against 2 and stores 3.
        while (now > peak && !m_log.peak.compare_exchange_weak(peak, now)) {}
        for (int i = 0; i < m_steps; ++i) {
            if (StopNow.load() || StopRequested()) {
                // A cancelled job leaves result at -1 and is not counted in finished, but it must
                // still lower running.
                ++m_log.cancelled;
                --m_log.running;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        result = m_index * 10;
        --m_log.running;
        ++m_log.finished;
    }
    QString getJobName() const override { return QStringLiteral("job %1").arg(m_index); }
    // A finished job stores index * 10, which is 0 or more, so -1 means that the body did not
    // complete.
    int result = -1;

private:
    RunLog& m_log;
    int m_index;
    int m_steps;
};

// Raises StopNow from inside the aggregator's wait once the log shows enough finished jobs. The
// cancel thus depends on progress and not on timing.
class CancelAfter : public JobAggregator::WaitPeriodicCallback
{
public:
    explicit CancelAfter(RunLog& log, int finished) : m_log(log), m_finished(finished) {}
    void OnWaitPeriod() override
    {
        ++calls;
        if (m_log.finished.load() >= m_finished)
            StopNow.store(1);
    }
    int calls = 0;

private:
    RunLog& m_log;
    int m_finished;
};

TEST(JobAggregatorTest, RunsEveryJobWithinTheParallelLimit)
{
    // Twelve jobs outnumber even the eight workers, so jobs have to queue at every limit tried.
    for (quint64 workers : { 1u, 2u, 8u }) {
        RunLog log;
        JobAggregator aggregator;
        aggregator.SetParallelProcessLimit(workers);
        for (int i = 0; i < 12; ++i)
            aggregator.AddJob(*new SleepyJob(log, i, 4));
        EXPECT_TRUE(aggregator.RunJobsAndWaitTillComplete(1, Job::BelowNormal));
        EXPECT_EQ(12, log.finished.load()) << workers;
        // An upper bound only: how many bodies really overlap is up to the scheduler.
        EXPECT_LE(log.peak.load(), int(workers));
        EXPECT_EQ(workers, aggregator.GetWorkerCount());
        // GetJob follows the order of adding, whatever order the jobs ran in, so job i must hold i
        // * 10. The cast is valid because only SleepyJob objects were added.
        for (quint64 i = 0; i < aggregator.GetJobCout(); ++i)
            EXPECT_EQ(int(i) * 10, static_cast<SleepyJob&>(aggregator.GetJob(i)).result);
        // Start order is fixed only when a single worker takes the jobs one after another.
        if (workers == 1) {
            std::vector<int> inOrder(12);
            for (int i = 0; i < 12; ++i)
                inOrder[size_t(i)] = i;
            EXPECT_EQ(inOrder, log.started);
        }
        EXPECT_FALSE(aggregator.WasCancelled());
        EXPECT_TRUE(aggregator.IsOver());
    }
}

// A job that finishes at once when it is one of the first ones, else runs until it sees the cancel.
class GatedJob : public JobTrackedByAggregator
{
public:
    GatedJob(RunLog& log, int index, bool finishes) : m_log(log), m_index(index), m_finishes(finishes) {}
    void run() override
    {
        {
            std::lock_guard<std::mutex> guard(m_log.lock);
            m_log.started.push_back(m_index);
        }
        // The finishing jobs never look at the cancel, so their count is exact.
        if (m_finishes) {
            ++m_log.finished;
            return;
        }
        while (StopNow.load() == 0 && !StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polling only: the cancel decides
        ++m_log.cancelled;
    }

private:
    RunLog& m_log;
    int m_index;
    bool m_finishes;
};

TEST(JobAggregatorTest, CancelInTheMiddleStopsTheRestAndReportsFailure)
{
    for (quint64 workers : { 1u, 2u, 8u }) {
        // The run leaves StopNow raised, and a flag still set would cancel the next round's jobs
        // at once. Hence one reset object for each worker count.
        StopNowReset reset;
        RunLog log;
        JobAggregator aggregator;
        aggregator.SetParallelProcessLimit(workers);
        const int jobs = 24;
        // Jobs 0 and 1 finish and the other 22 block. With one worker, job 2 holds the thread
        // until the callback sees finished at 2 and raises StopNow, so the run cannot complete by
        // itself.
        for (int i = 0; i < jobs; ++i)
            aggregator.AddJob(*new GatedJob(log, i, i < 2));
        CancelAfter canceller(log, 2);
        EXPECT_FALSE(aggregator.RunJobsAndWaitTillComplete(1, Job::Normal, nullptr, &canceller));
        EXPECT_TRUE(aggregator.WasCancelled());
        EXPECT_EQ(2, log.finished.load()) << workers;
        // How many jobs were already waiting when the flag rose varies with the worker count and
        // the scheduling, so only a minimum is checked.
        EXPECT_GE(log.cancelled.load(), 1) << workers;
        // Every job that started either finished or was cancelled; none is still running.
        EXPECT_EQ(int(log.started.size()), log.finished.load() + log.cancelled.load()) << workers;
        EXPECT_LE(log.started.size(), size_t(jobs));
        // A cancelled run ends with no workers, whereas a completed one keeps them.
        EXPECT_EQ(0u, aggregator.GetWorkerCount());
        EXPECT_EQ(0u, aggregator.GetRunningJobCount());
        aggregator.Reset();
        EXPECT_EQ(0u, aggregator.GetJobCout());
    }
}

TEST(JobAggregatorTest, WaitWithoutCancelIgnoresStopNow)
{
    StopNowReset reset;
    RunLog log;
    JobAggregator aggregator;
    aggregator.SetParallelProcessLimit(2);
    // Zero steps matter here: with a step to do, the job bodies would see StopNow themselves and
    // count as cancelled.
    for (int i = 0; i < 4; ++i)
        aggregator.AddJob(*new SleepyJob(log, i, 0));
    StopNow.store(1);
    // With 0 as the first argument the wait does not react to StopNow, and the run still reports
    // success.
    EXPECT_TRUE(aggregator.RunJobsAndWaitTillComplete(0));
    EXPECT_EQ(4, log.finished.load());
}

TEST(JobAggregatorTest, EmptyRunsAndReusedWorkers)
{
    JobAggregator aggregator;
    // A limit of 0 is raised to 1, and a run without jobs succeeds but still brings up that one
    // worker.
    aggregator.SetParallelProcessLimit(0);
    EXPECT_TRUE(aggregator.RunJobsAndWaitTillComplete(1));
    EXPECT_EQ(1u, aggregator.GetWorkerCount());
    EXPECT_EQ(1u, aggregator.GetParallelProcessLimit());

    aggregator.SetParallelProcessLimit(3);
    // 3 - 100 would be -97; the limit stops at 1 instead of wrapping round as an unsigned value.
    aggregator.AdjustParallelProcessLimit(-100);
    EXPECT_EQ(1u, aggregator.GetParallelProcessLimit());

    RunLog log;
    aggregator.SetParallelProcessLimit(2);
    aggregator.AddJob(*new SleepyJob(log, 0, 1));
    EXPECT_TRUE(aggregator.RunJobsAndWaitTillComplete(1));
    aggregator.Reset();
    aggregator.AddJob(*new SleepyJob(log, 1, 1));
    EXPECT_TRUE(aggregator.RunJobsAndWaitTillComplete(1));
    // Still two workers after the second run, not four: a new run does not add a fresh set to
    // those already there.
    EXPECT_EQ(2u, aggregator.GetWorkerCount());
    EXPECT_EQ(2, log.finished.load());
}

TEST(JobAggregatorTest, ActiveAggregatorsAreLatched)
{
    // Reading the latch also clears it, so this first call discards whatever earlier tests left
    // behind.
    JobAggregator::AreAggregatorsActive();
    EXPECT_EQ(0, JobAggregator::AreAggregatorsActive());
    RunLog log;
    {
        JobAggregator aggregator;
        aggregator.SetParallelProcessLimit(1);
        aggregator.AddJob(*new SleepyJob(log, 0, 1));
        EXPECT_TRUE(aggregator.RunJobsAndWaitTillComplete(0));
    }
    // The aggregator is already destroyed here. The latch still reports its activity once, and the
    // next call gives 0.
    EXPECT_EQ(1, JobAggregator::AreAggregatorsActive());
    EXPECT_EQ(0, JobAggregator::AreAggregatorsActive());
}

TEST(JobAggregatorTest, StatusDialogIsOpenedAndClosedThroughTheInstalledHooks)
{
    std::vector<QString> calls;
    // Both hooks capture the local vector by reference, so they must be uninstalled before this
    // test returns.
    JobAggregator::SetStatusDialogOpener(
        [&](JobAggregator&, const QString& title) { calls.push_back("open " + title); },
        [&](JobAggregator&) { calls.push_back("close"); });
    {
        JobAggregator aggregator;
        aggregator.PopStatusDialog(QStringLiteral("Searching"));
    }
    // The aggregator's scope has ended by now, and its destruction is what called the close hook.
    JobAggregator::SetStatusDialogOpener({}, {});
    EXPECT_EQ((std::vector<QString>{ "open Searching", "close" }), calls);
}

class ReportingJob : public Job
{
public:
    void run() override
    {
        // Written on the job's thread; the test reads it only after stop() has joined that thread.
        threadId = std::this_thread::get_id();
        sendJobProgress(4, 1, QStringLiteral("first"));
        sendJobProgress(4, 4, QStringLiteral("last"));
    }
    std::thread::id threadId;
    using Job::sendJobProgress;
};

// Records each notification with the thread that delivered it. The vectors have no lock because
// delivery is expected on the test thread alone.
class Isolated : public Job::CallbackMessageIsolation
{
public:
    void ThisJobStateChange(Job&, Job::State state) override
    {
        states.push_back(state);
        threads.push_back(std::this_thread::get_id());
    }
    void ThisJobProgress(Job&, qint64 total, qint64 done, const QString& text) override
    {
        // Puts done before total, the reverse of the parameter order: total 4 and done 1 give "1/4
        // first".
        progress.push_back(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(text));
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<Job::State> states;
    std::vector<QString> progress;
    std::vector<std::thread::id> threads;
};

TEST(JobTest, RunsOnItsOwnThreadAndReportsThroughTheIsolation)
{
    ReportingJob job;
    // Starts with a wrong value, so that NotStarted can only come from the call.
    Job::State state = Job::Finished;
    EXPECT_TRUE(job.isRunning(&state)); // never started: state 0 counts as running
    EXPECT_EQ(Job::NotStarted, state);
    quint64 done = 99, total = 99;
    QString text;
    job.sendJobProgress(5, 3, QStringLiteral("x")); // no callback: nothing stored
    job.GetProgress(done, total, text);
    EXPECT_EQ(0u, done);
    EXPECT_EQ(10u, total);

    Isolated isolation;
    job.registerForJobCallbacks(&isolation);
    ASSERT_TRUE(job.start(Job::Idle));
    // The body never polls for a stop, so both reports are still sent and stop() serves here as a
    // join.
    job.stop();
    EXPECT_FALSE(job.isRunning());
    EXPECT_NE(std::this_thread::get_id(), job.threadId);
    job.GetProgress(done, total, text);
    EXPECT_EQ(4u, done);
    EXPECT_EQ("last", text);

    EXPECT_TRUE(isolation.states.empty()); // nothing arrives before this thread's loop runs
    QCoreApplication::processEvents();
    EXPECT_EQ((std::vector<Job::State>{ Job::Running, Job::Finished }), isolation.states);
    EXPECT_EQ((std::vector<QString>{ "1/4 first", "4/4 last" }), isolation.progress);
    for (auto id : isolation.threads)
        EXPECT_EQ(std::this_thread::get_id(), id);
}

TEST(JobTest, NotificationsOfADeletedJobAreDropped)
{
    Isolated isolation;
    {
        ReportingJob job;
        job.registerForJobCallbacks(&isolation);
        job.start();
        job.stop();
    }
    // The notifications were queued while the job lived, but it is gone before the loop runs.
    // Delivering them would pass a reference to a destroyed Job.
    QCoreApplication::processEvents();
    EXPECT_TRUE(isolation.states.empty());
    EXPECT_TRUE(isolation.progress.empty());
}

// A body that stops itself, tries to start itself again, then holds on until the test lets it end.
class SelfStoppingJob : public Job
{
public:
    // Joins while the events and flags of this class still exist; by the time the base destructor
    // runs, the body could be using destroyed members.
    ~SelfStoppingJob() override { stop(); }
    void run() override
    {
        // A thread cannot join itself, so from inside the body this only leaves the stop request,
        // which sawStop later confirms.
        stop();
        restarted = start();
        stopped.Trigger();
        release.Wait();
        sawStop = StopRequested();
    }
    EventWrapper stopped;
    EventWrapper release;
    // Starts as true, so that false proves the nested start() was refused.
    std::atomic<bool> restarted{ true };
    std::atomic<bool> sawStop{ false };
};

TEST(JobTest, AJobThatStopsItselfIsJoinedByItsOwnerNeverDetached)
{
    SelfStoppingJob job;
    ASSERT_TRUE(job.start());
    job.stopped.Wait();
    EXPECT_TRUE(job.hasThread()); // the thread still belongs to the owner
    EXPECT_FALSE(job.restarted.load());
    job.release.Trigger();
    job.stop();
    EXPECT_FALSE(job.hasThread());
    EXPECT_TRUE(job.sawStop.load());
    EXPECT_EQ(Job::Finished, job.getState());

    // The owner may start it again once it is joined.
    job.stopped.Reset();
    ASSERT_TRUE(job.start());
    // Release was triggered in the first round and not reset, so this second body passes its wait
    // and the destructor can join it.
    job.stopped.Wait();
    EXPECT_TRUE(job.hasThread());
}

// A body that runs until it is asked to stop, after telling that it runs.
class UntilStoppedJob : public Job
{
public:
    explicit UntilStoppedJob(EventWrapper& running) : m_running(running) {}
    void run() override
    {
        m_running.Trigger();
        while (!StopRequested())
            std::this_thread::yield();
    }

private:
    EventWrapper& m_running;
};

TEST(JobDeathTest, AJobDestroyedWithItsThreadUnjoinedEndsTheProcess)
{
    // This style runs the test binary afresh for the child process instead of continuing from a
    // plain fork, which matters because the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so only that one dies. The text is matched against what
    // the child wrote to stderr.
    EXPECT_DEATH(
        {
            CCrashHandler::DisableCrashHandling();
            EventWrapper running;
            auto job = std::make_unique<UntilStoppedJob>(running);
            job->start();
            running.Wait();
            job.reset(); // no stop() first: the derived part goes while the body still runs
        },
        "destroyed before its thread was stopped and joined");
}

} // namespace
