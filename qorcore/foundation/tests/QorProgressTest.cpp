/*
 * Runs the progress reporter without a window and checks what it passes to its view. The fixture
 * installs a callback that stores each report, so a test calls Update and then inspects the
 * percents and time texts collected. Giving a title to the constructor, or calling Start, opens
 * the view; before that, calls return 0. Other tests replace the view through a factory or send
 * the lines to a log. Callback, factory, log and StopNow are shared by all reporters, so each test
 * puts back what it changed.
 */
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/QorProgressView.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/StopNow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Collects what the headless view reports.
class QorProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback captures this fixture, so TearDown has to restore the previous one before
        // the fixture is destroyed.
        m_previous = QorProgress::SetHeadlessCallback([this](const QorProgress::Report& r) { m_reports.push_back(r); });
    }
    void TearDown() override
    {
        QorProgress::SetHeadlessCallback(m_previous);
        // A cancel leaves this global at 1, which would carry over into later tests.
        StopNow = 0;
    }
    // The percents shown, one per shown update (each shown update sets the time text).
    std::vector<int> Shown() const
    {
        std::vector<int> out;
        // Entry 0 is skipped because opening the view already reports the title.
        for (size_t i = 1; i < m_reports.size(); ++i)
            out.push_back(m_reports[i].percent);
        return out;
    }

    std::vector<QorProgress::Report> m_reports;
    QorProgress::Callback m_previous;
};

TEST_F(QorProgressTest, SmallMovesAreSkippedButTheFirstAndTheLastAreShown)
{
    QorProgress progress(QStringLiteral("Solving"));
    ASSERT_FALSE(m_reports.empty());
    EXPECT_EQ(m_reports[0].title, QStringLiteral("Solving"));
    // Update returns 1 for skipped values too, so the result does not tell whether anything was
    // shown.
    for (int percent : { 0, 1, 10, 11, 12, 99, 100 })
        EXPECT_EQ(progress.Update(percent), 1);
    // A move of one percent is skipped (0 to 1, 10 to 11) and a move of two is shown (10 to 12).
    // 100 is shown although it is just one above 99.
    EXPECT_EQ(Shown(), (std::vector<int>{ 0, 10, 12, 99, 100 }));
    EXPECT_TRUE(progress.GetView()->IsAutoStepping() == false);

    m_reports.clear();
    progress.Update(50, 0);   // a total of 0 takes the first value as the percent
    progress.Update(3, 4);
    // After the clear, entry 0 is the report for 50, which Shown passes over. 3 of 4 gives the 75
    // that is left.
    EXPECT_EQ(Shown(), (std::vector<int>{ 75 }));
    EXPECT_EQ(m_reports.back().percent, 75);
}

TEST_F(QorProgressTest, ZeroKeepsTheBusyBarAndShowsTheElapsedTimeAlone)
{
    QorProgress progress(QStringLiteral("Busy"));
    progress.Update(0);
    EXPECT_TRUE(progress.GetView()->IsAutoStepping());
    const QRegularExpression elapsedOnly(QStringLiteral("^\\d+\\.\\d sec$"));
    EXPECT_TRUE(elapsedOnly.match(m_reports.back().timeText).hasMatch()) << m_reports.back().timeText.toStdString();

    // The estimate needs some elapsed time to go on: the clock is waited for, not slept on.
    while (progress.GetTime() <= 0.0)
        QThread::yieldCurrentThread();
    progress.Update(50);
    EXPECT_FALSE(progress.GetView()->IsAutoStepping());
    const QRegularExpression both(QStringLiteral("^\\d+\\.\\d sec elapsed, \\d+\\.\\d sec remaining\\.$"));
    EXPECT_TRUE(both.match(m_reports.back().timeText).hasMatch()) << m_reports.back().timeText.toStdString();

    // Suppressing drops the whole time text, the elapsed part as well as the estimate.
    progress.SuppressTimeRemaining(1);
    progress.Update(80);
    EXPECT_TRUE(m_reports.back().timeText.isEmpty());
}

TEST_F(QorProgressTest, StepBarWrapsAndMessagesNeedAView)
{
    QorProgress idle;
    EXPECT_EQ(idle.SetMsg(QStringLiteral("lost")), 0);
    EXPECT_EQ(idle.Update(40), 0);
    EXPECT_EQ(idle.GetTitle(), QString());
    ASSERT_EQ(idle.Start(QStringLiteral("Later")), 1);
    EXPECT_TRUE(m_reports.back().message.isEmpty());
    EXPECT_EQ(idle.Start(QStringLiteral("Again")), 0);   // only activates the open view
    EXPECT_EQ(idle.GetTitle(), QStringLiteral("Later"));

    idle.Update(95);
    idle.StepBar(10);
    // 95 plus 10 passes the end, and the bar restarts at 0 instead of carrying the extra 5 over.
    EXPECT_EQ(idle.GetView()->GetPosition(), 0);
    idle.StepBar(30);
    EXPECT_EQ(idle.GetView()->GetPosition(), 30);
    // Kill returns 1 when it closed a view and 0 when there was none.
    EXPECT_EQ(idle.Kill(), 1);
    EXPECT_EQ(idle.Kill(), 0);
}

TEST_F(QorProgressTest, ACancelStandsUntilTheReporterIsShownAgain)
{
    QorProgress progress(QStringLiteral("Long work"));
    EXPECT_EQ(StopNow, 0);
    // A cancel is kept twice: in the reporter, and in StopNow, which a worker may clear.
    progress.OnCancel();
    EXPECT_TRUE(progress.WasCancelPressed());
    EXPECT_EQ(StopNow, 1);

    StopNow = 0;   // a worker clears it for its own next step
    progress.Update(60);
    EXPECT_EQ(progress.Update(70), 1);   // an update never reports the cancel
    QElapsedTimer clock;
    clock.start();
    // Events are processed so that the standing cancel can set StopNow again. The five-second
    // limit turns a missing signal into a failed check instead of an endless wait.
    while (StopNow == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(StopNow, 1);

    // Showing the reporter again ends the cancel and clears both the reporter's own mark and
    // StopNow.
    EXPECT_EQ(progress.ChangeVisibility(1, 0), 1);
    EXPECT_FALSE(progress.WasCancelPressed());
    EXPECT_EQ(StopNow, 0);
}

// A view of the program's own, installed through the factory.
class RecordingView : public QorProgressView
{
public:
    // Holds a reference to the caller's list, so the list must outlive the view.
    explicit RecordingView(QStringList& log) : m_log(log) {}
    void SetTitle(const QString& t) override { m_title = t; m_log << QStringLiteral("title ") + t; }
    QString GetTitle() const override { return m_title; }
    void SetMessage(const QString& m) override { m_log << QStringLiteral("message ") + m; }
    void SetPosition(int p) override { m_position = p; m_log << QStringLiteral("position %1").arg(p); }
    int GetPosition() const override { return m_position; }
    void SetTimeText(const QString&) override {}
    void SetAutoStepping(bool) override {}
    bool IsAutoStepping() const override { return false; }
    void SetSuppressTimeRemaining(int) override {}
    void BringToTop() override { m_log << QStringLiteral("top"); }
    void Activate() override {}
    void SetVisible(bool v, bool) override { m_log << (v ? QStringLiteral("show") : QStringLiteral("hide")); }

private:
    QStringList& m_log;
    QString m_title;
    int m_position = 0;
};

TEST_F(QorProgressTest, AnInstalledViewFactoryMakesTheView)
{
    QStringList log;
    auto previous = QorProgress::SetViewFactory([&log](QorProgress&) { return std::make_unique<RecordingView>(log); });
    {
        // The block destroys the reporter, and with it the view, while the list and the factory
        // are still in place.
        QorProgress progress(QStringLiteral("Calibrating"));
        // The view logs "top" when it is raised, which would add entries to the expected list.
        progress.SetBringToTopOnUpdate(false);
        progress.SetMsg(QStringLiteral("pose 3"));
        progress.Update(40);
        progress.ChangeVisibility(0, 0);
    }
    QorProgress::SetViewFactory(previous);
    EXPECT_EQ(log, (QStringList{ QStringLiteral("show"), QStringLiteral("title Calibrating"),
                                 QStringLiteral("message pose 3"), QStringLiteral("position 40"),
                                 QStringLiteral("hide") }));
    // The installed view takes the place of the headless one, so the fixture's callback hears
    // nothing.
    EXPECT_TRUE(m_reports.empty());
}

TEST(QorProgressHeadless, WithoutACallbackTheLinesGoToTheLog)
{
    QTemporaryDir dir;
    Qorcore::Log log;
    log.Enable(1);
    log.LogToFile(1);
    log.IncludeTimeStamp(0);
    log.SetLogFile(dir.filePath(QStringLiteral("progress.log")));
    // The reporter gets a plain pointer to a local log, so the previous one is restored before
    // this function ends.
    Qorcore::Log* previous = QorProgress::SetHeadlessLog(&log);
    {
        QorProgress progress(QStringLiteral("Solving"));
        // Without the time text the logged line is the same on every run.
        progress.SuppressTimeRemaining(1);
        progress.SetMsg(QStringLiteral("iteration 3"));
        progress.Update(40);
    }
    QorProgress::SetHeadlessLog(previous);
    EXPECT_EQ(log.GetLastLoggedString(), QStringLiteral("INFO: Solving: 40% iteration 3"));
}

} // namespace
