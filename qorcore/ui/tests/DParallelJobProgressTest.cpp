/*
 * Drives the job progress window against real JobAggregator runs: cancelling, reopening, teardown
 * from this and from another thread, and keeping the rows in step with the job list. Most tests
 * add jobs, have the aggregator pop its status dialog and look the window up among the
 * application's top-level widgets, which works because the fixture installs DParallelJobProgress
 * as that dialog first. StopNow is a global flag that the blocking jobs poll and Cancel sets, so
 * the fixture clears it before and after a test. Workers and the test thread meet through atomics.
 */
#include "qorcore/ui/DParallelJobProgress.h"

#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/ui/FancyList.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs until StopNow is set, reporting that it has started.
class WaitingJob : public JobTrackedByAggregator
{
public:
    explicit WaitingJob(std::atomic<int>& started) : m_started(started) {}
    void run() override
    {
        // Sent before the counter goes up, so a test that has seen the count can rely on the 25 of
        // 100 being reported already.
        sendJobProgress(100, 25, QStringLiteral("waiting"));
        ++m_started;
        // The job has no end of its own: without StopNow or a stop request its worker would spin
        // here for good.
        while (StopNow.load() == 0 && !StopRequested())
            std::this_thread::yield();
    }

private:
    std::atomic<int>& m_started;
};

// Once it has seen StopNow, clicks Cancel again from the window's thread, as an impatient user does while the
// running jobs wind down, and returns only when that click has been handled there.
class ClickedAgainJob : public JobTrackedByAggregator
{
public:
    // Holds a reference to the atomic pointer, not the button itself, because the test makes the
    // job before the window and its button exist.
    ClickedAgainJob(std::atomic<QPushButton*>& cancel, std::atomic<int>& started) : m_cancel(cancel), m_started(started)
    {}
    void run() override
    {
        ++m_started;
        while (StopNow.load() == 0 && !StopRequested())
            std::this_thread::yield();
        // Not null here: the test stores the button before it starts the jobs.
        QPushButton* cancel = m_cancel.load();
        std::atomic<bool> handled{ false };
        // Queued to the button's thread, because widgets may only be touched there and run() is on
        // a worker.
        QMetaObject::invokeMethod(
            cancel, [cancel] { cancel->click(); }, Qt::QueuedConnection);
        // Events posted to one receiver with equal priority are delivered in order, so once this
        // one sets the flag the click has been delivered too.
        QMetaObject::invokeMethod(
            cancel, [&handled] { handled = true; }, Qt::QueuedConnection);
        // The queued lambda writes to a local of this function, so run() must not return before
        // the flag is set. The loop ends only if the window's thread keeps handling events while
        // it waits for the job.
        while (!handled.load())
            std::this_thread::yield();
    }

private:
    std::atomic<QPushButton*>& m_cancel;
    std::atomic<int>& m_started;
};

// A job that finishes at once and matters only for its name. An empty name makes the window fall
// back to a numbered label.
class NamedJob : public JobTrackedByAggregator
{
public:
    explicit NamedJob(QString name) : m_name(std::move(name)) {}
    QString getJobName() const override { return m_name; }
    void run() override {}

private:
    QString m_name;
};

class DParallelJobProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DParallelJobProgress::InstallAsStatusDialog();
        StopNow = 0;
    }
    void TearDown() override
    {
        // Empty callables take the opener out again, so it does not carry over into whatever runs
        // next in this process.
        JobAggregator::SetStatusDialogOpener({}, {});
        StopNow = 0;
    }
    // Finds the window by type. A closed window can exist until its deferred deletion, hence the
    // check for visibility; null means that none is open.
    static DParallelJobProgress* OpenWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<DParallelJobProgress*>(window); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
};

TEST(DParallelJobProgressText, ProgressColumn)
{
    struct Case
    {
        quint64 done, total;
        const char* text;
    };
    // A total of 0 is counted as 1 and does not divide by zero, so 3 of 0 gives 300.0 %. The third
    // case shows rounding to one decimal.
    const Case cases[] = { { 25, 100, "25.0 %" }, { 3, 0, "300.0 %" }, { 1, 3, "33.3 %" }, { 0, 10, "0.0 %" } };
    for (const Case& c : cases)
        EXPECT_EQ(DParallelJobProgress::ProgressText(c.done, c.total), QLatin1String(c.text))
            << c.done << "/" << c.total;
}

TEST_F(DParallelJobProgressTest, CancelStopsTheRunningJobs)
{
    std::atomic<int> started{ 0 };
    JobAggregator aggregator;
    // Three blocking jobs on two workers leave one job waiting in the queue, which the final count
    // of 2 starts depends on.
    aggregator.SetParallelProcessLimit(2);
    for (int i = 0; i < 3; ++i)
        aggregator.AddJob(*new WaitingJob(started));
    ASSERT_TRUE(aggregator.RunJobs());
    aggregator.PopStatusDialog(QStringLiteral("Discovery"));
    DParallelJobProgress* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Discovery"));
    EXPECT_EQ(window->List()->GetItemCount(), 3);
    // WaitingJob gives no name, so the label is made from the zero-based index: the third row
    // reads "Job 2".
    EXPECT_EQ(window->List()->GetItemText(2, 0), QStringLiteral("Job 2"));

    while (started.load() < 2)
        std::this_thread::yield();
    window->Refresh();
    EXPECT_EQ(window->List()->GetItemText(0, 1), QStringLiteral("25.0 %"));
    EXPECT_EQ(window->List()->GetItemText(0, 2), QStringLiteral("Running..."));
    EXPECT_EQ(window->List()->GetItemText(0, 3), QStringLiteral("waiting"));

    // Nothing waits between this click and the checks below, so Cancel itself must set StopNow,
    // see both workers out and hide the window before it returns.
    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(StopNow.load(), 1);
    EXPECT_TRUE(aggregator.WasCancelled());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(aggregator.GetWorkerCount(), 0u) << "the workers have seen StopNow and ended";
    EXPECT_FALSE(aggregator.WaitTillComplete(1)) << "a cancelled run never counts as done";
    EXPECT_EQ(started.load(), 2) << "the job no worker had taken never starts";
}

TEST_F(DParallelJobProgressTest, CancelClickedAgainWhileTheJobsWindDownIsIgnored)
{
    std::atomic<QPushButton*> cancel{ nullptr };
    std::atomic<int> started{ 0 };
    JobAggregator aggregator;
    // One worker is enough: its only job is both what gets cancelled and the source of the second
    // click.
    aggregator.SetParallelProcessLimit(1);
    aggregator.AddJob(*new ClickedAgainJob(cancel, started));
    aggregator.PopStatusDialog();
    DParallelJobProgress* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    cancel = window->CancelButton();
    ASSERT_TRUE(aggregator.RunJobs());
    while (started.load() == 0)
        std::this_thread::yield();

    // The cancel waits for the job with this thread's events flowing, so the second click arrives inside it.
    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(aggregator.WasCancelled());
    EXPECT_EQ(aggregator.GetWorkerCount(), 0u);
    EXPECT_FALSE(window->isVisible());
}

// The jobs are never run here; rows, names and the default title must come from the aggregator's
// list alone.
TEST_F(DParallelJobProgressTest, SecondPopOnlyActivatesAndRenames)
{
    JobAggregator aggregator;
    aggregator.AddJob(*new NamedJob(QStringLiteral("pose fit")));
    aggregator.AddJob(*new NamedJob(QString()));
    aggregator.PopStatusDialog();
    DParallelJobProgress* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Parallel progress"));
    EXPECT_EQ(window->List()->GetItemText(0, 0), QStringLiteral("pose fit"));
    EXPECT_EQ(window->List()->GetItemText(1, 0), QStringLiteral("Job 1"));
    EXPECT_EQ(window->List()->GetItemText(1, 2), QString()) << "a job not started has no state";

    aggregator.PopStatusDialog(QStringLiteral("Multi-start"));
    // The same pointer proves that the window was reused; the new title alone would also fit a
    // fresh one.
    EXPECT_EQ(OpenWindow(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Multi-start"));
}

TEST_F(DParallelJobProgressTest, WindowGoesWithItsAggregator)
{
    // Turns null when the window is destroyed, so it can still be tested after the aggregator's
    // scope has ended.
    QPointer<DParallelJobProgress> window;
    {
        JobAggregator aggregator;
        aggregator.AddJob(*new NamedJob(QStringLiteral("one")));
        aggregator.PopStatusDialog();
        window = OpenWindow();
        ASSERT_TRUE(window);
        // Closing first and then destroying the aggregator is harmless as well.
        window->close();
    }
    // Closing only schedules the deletion, and no event loop runs here, so it has to be flushed by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    {
        JobAggregator aggregator;
        aggregator.AddJob(*new NamedJob(QStringLiteral("two")));
        aggregator.PopStatusDialog();
        window = OpenWindow();
        ASSERT_TRUE(window);
    }
    EXPECT_TRUE(window.isNull()) << "the aggregator's end closes its window";
}

TEST_F(DParallelJobProgressTest, AggregatorEndingOnAnotherThreadClosesTheWindowHere)
{
    auto* aggregator = new JobAggregator;
    aggregator->AddJob(*new NamedJob(QStringLiteral("elsewhere")));
    aggregator->PopStatusDialog();
    QPointer<DParallelJobProgress> window = OpenWindow();
    ASSERT_TRUE(window);
    // Joined at once, so the aggregator is gone while this thread has not yet handled any event;
    // the window must therefore still exist.
    std::thread([aggregator] { delete aggregator; }).join();
    ASSERT_TRUE(window) << "a window is never destroyed off the application's thread";
    window->Refresh(); // the aggregator is gone: nothing to read
    // With no aggregator left to read, Refresh keeps the rows as they were.
    EXPECT_EQ(window->List()->GetItemText(0, 0), QStringLiteral("elsewhere"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

TEST_F(DParallelJobProgressTest, RowsFollowTheJobList)
{
    JobAggregator aggregator;
    for (const char* name : { "a", "b", "c" })
        aggregator.AddJob(*new NamedJob(QLatin1String(name)));
    ModelessDialogTracker tracker;
    // Built directly with a tracker of its own, so the rows change through the Refresh calls made
    // here and not through PopStatusDialog.
    auto* window = new DParallelJobProgress(aggregator, tracker);
    EXPECT_EQ(window->List()->GetItemCount(), 3);
    aggregator.Reset();
    window->Refresh();
    // Compared with the job count and not with a fixed number, so the check holds for however many
    // jobs Reset leaves.
    EXPECT_EQ(window->List()->GetItemCount(), int(aggregator.GetJobCount()));
    aggregator.AddJob(*new NamedJob(QStringLiteral("d")));
    window->Refresh();
    ASSERT_EQ(window->List()->GetItemCount(), int(aggregator.GetJobCount()));
    // Item data must equal the row index even after the list has shrunk and grown again; stale
    // data would tie a row to the wrong job.
    for (int row = 0; row < window->List()->GetItemCount(); ++row)
        EXPECT_EQ(window->List()->GetItemData(row), DWORD(row));
}

} // namespace
