/*
 * Checks the window that shows the state of a QorProgress: cancelling, the busy bar, the labels,
 * visibility and the stored position. A test creates a QorProgress, which gets its view from the
 * installed factory, and casts that view to QorProgDiag to look inside. Timer handlers are called
 * directly, so no test waits for a timer to fire. A cancel also sets the global StopNow, which is
 * why the fixture clears it before and after each test.
 */
#include "qorcore/ui/QorProgDiag.h"

#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Each test runs with the progress window installed and a profile of its own; StopNow is left cleared.
class QorProgDiagTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_profile.isValid());
        // Qt applies a new path only to QSettings objects created later, so this must run before a
        // progress window exists.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
        // Setting an empty factory serves to fetch the current one, which TearDown puts back. The
        // next line installs the real one.
        m_previous = QorProgress::SetViewFactory({});
        QorProgDiag::InstallAsProgressView();
        StopNow = 0;
    }
    void TearDown() override
    {
        QorProgress::SetViewFactory(m_previous);
        StopNow = 0;
    }
    // Gives null when the view is of another type, so callers test the result before use.
    static QorProgDiag* Window(QorProgress& progress) { return dynamic_cast<QorProgDiag*>(progress.GetView()); }

    QTemporaryDir m_profile;
    QorProgress::ViewFactory m_previous;
};

TEST_F(QorProgDiagTest, CancelReachesStopNowAndStandsUntilRestart)
{
    QorProgress progress(QStringLiteral("Solving"));
    QorProgDiag* window = Window(progress);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Solving"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->CancellingLabel()->isVisible());

    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.WasCancelPressed());
    EXPECT_EQ(StopNow.load(), 1);
    EXPECT_TRUE(window->CancellingLabel()->isVisible());
    EXPECT_FALSE(window->CancelButton()->isVisible());
    EXPECT_TRUE(window->isVisible()) << "the window waits for its owner to end it";

    // A worker clearing the flag for its next step does not undo the cancel.
    StopNow = 0;
    // Stands in for the timer. The cancel is still pending, so the handler sets the flag back to
    // 1.
    window->OnWatchTimer();
    EXPECT_EQ(StopNow.load(), 1);

    // Showing the window again starts a new run.
    progress.ChangeVisibility(1, 0);
    EXPECT_FALSE(progress.WasCancelPressed());
    EXPECT_EQ(StopNow.load(), 0);
}

TEST_F(QorProgDiagTest, EscapeAndTheCloseButtonCancelWithoutClosing)
{
    QorProgress progress(QStringLiteral("Escape"));
    QorProgDiag* window = Window(progress);
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(StopNow.load(), 1);
    EXPECT_TRUE(window->isVisible());

    QorProgress second(QStringLiteral("Close"));
    QorProgDiag* other = Window(second);
    ASSERT_NE(other, nullptr);
    // close() returns false when the window refuses the close event. StopNow was already set by
    // the first window, so the cancel is read from the second progress itself.
    EXPECT_FALSE(other->close());
    EXPECT_TRUE(second.WasCancelPressed());
}

TEST_F(QorProgDiagTest, HotKeyF3Cancels)
{
    QorProgress progress(QStringLiteral("Hot key"), 0, 1);
    QorProgDiag* window = Window(progress);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->CancelButton()->text(), QStringLiteral("Cancel [F3]"));
    // The key below goes to the native window handle, so the window must be up on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_F3);
    QCoreApplication::processEvents(); // the button's click is queued
    EXPECT_TRUE(progress.WasCancelPressed());
    EXPECT_EQ(StopNow.load(), 1);
}

TEST_F(QorProgDiagTest, WithoutCancelNothingCancels)
{
    // The second argument, 1, takes the cancel away; the hot key test passes 0 there and can
    // cancel.
    QorProgress progress(QStringLiteral("Must finish"), 1, 1);
    QorProgDiag* window = Window(progress);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->CancelButton()->isVisible());
    EXPECT_FALSE(window->CancelButton()->isEnabled());
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
    EXPECT_FALSE(progress.WasCancelPressed());
    EXPECT_EQ(StopNow.load(), 0);
}

TEST_F(QorProgDiagTest, BusyBarStepsUntilTheFirstRealUpdate)
{
    QorProgress progress(QStringLiteral("Busy"));
    QorProgDiag* window = Window(progress);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Bar()->value(), 0);
    window->OnAutoStepTimer();
    EXPECT_EQ(window->Bar()->value(), 3);
    // A plain step from 94 would give 97. The bar ends at 3 instead, the same value as after the
    // first step from 0.
    window->SetPosition(94);
    window->OnAutoStepTimer();
    EXPECT_EQ(window->Bar()->value(), 3) << "past 93 the busy bar starts over";

    progress.Update(0);
    EXPECT_TRUE(window->IsAutoStepping()) << "0 percent is no real progress yet";
    EXPECT_FALSE(window->TimeLabel()->text().contains(QStringLiteral("remaining")));
    progress.Update(40);
    EXPECT_FALSE(window->IsAutoStepping());
    // A late timer call must not move a bar that shows real progress: it stays at 40 and does not
    // go to 43.
    window->OnAutoStepTimer();
    EXPECT_EQ(window->Bar()->value(), 40);

    progress.SetMsg(QStringLiteral("Pose 4 of 10"));
    EXPECT_EQ(window->MessageLabel()->text(), QStringLiteral("Pose 4 of 10"));
    progress.SuppressTimeRemaining(1);
    progress.Update(80);
    // Suppressing empties the whole time label, not just the part about the remaining time.
    EXPECT_TRUE(window->TimeLabel()->text().isEmpty());
}

TEST_F(QorProgDiagTest, FollowsTheMainWindow)
{
    // Never handed to the progress: that a hidden main window exists is enough to hold the
    // progress window back. In the cancel test, which creates no main window, it shows at once.
    QMainWindow main;
    QorProgress progress(QStringLiteral("Hidden main"));
    QorProgDiag* window = Window(progress);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible()) << "no progress window while the main window is hidden";
    main.show();
    window->OnWatchTimer();
    EXPECT_TRUE(window->isVisible());
    main.hide();
    window->OnWatchTimer();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QorProgDiagTest, PlacementIsKeptInTheProfile)
{
    {
        // The inner scope ends the progress before the profile is read, so the position has been
        // stored by then.
        QorProgress progress(QStringLiteral("Placement"));
        QorProgDiag* window = Window(progress);
        ASSERT_NE(window, nullptr);
        window->move(120, 140);
    }
    QSettings profile(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                      QCoreApplication::applicationName());
    EXPECT_TRUE(profile.contains(QStringLiteral("windows/QorProgDiag_X")));
    EXPECT_TRUE(profile.contains(QStringLiteral("windows/QorProgDiag_Y")));
}

TEST_F(QorProgDiagTest, OtherThreadsReportHeadless)
{
    // Starts as true, so the test passes only if the worker really ran and got another view or
    // none. Widgets belong to the GUI thread, and Update must still work without one. The join
    // orders the worker's write before the read below.
    bool gotWindow = true;
    std::thread worker([&gotWindow] {
        QorProgress progress(QStringLiteral("Worker"));
        gotWindow = dynamic_cast<QorProgDiag*>(progress.GetView()) != nullptr;
        progress.Update(50);
    });
    worker.join();
    EXPECT_FALSE(gotWindow);
}

} // namespace
