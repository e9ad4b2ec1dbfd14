// The main dialog on the real application object: the context written by the exit sequence is the one the next
// opening loads, and the application's posts reach the dialog.
#include "TarvixTestSupport.h"

#include "brontal/ManipulatorCalibration.h"
#include "tarvix/TarvixAppServices.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/ZKCalDataMap.h"
#include "testsupport/LinkTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <thread>

namespace {

using TarvixDlgOnApp = AppFixture;

TEST_F(TarvixDlgOnApp, ExitSavesTheContextThatTheNextOpeningLoads)
{
    CTarvixApp& app = startApp();
    TarvixAppServices services(app);
    {
        CTarvixDlg dialog(services);
        dialog.OnInitDialog();
        EXPECT_FALSE(dialog.IsReconnectTimerArmed()) << "no context yet";
        ASSERT_FALSE(QFileInfo::exists(app.ContextFile()));
        dialog.OnFileExit();
        EXPECT_TRUE(QFileInfo::exists(app.ContextFile()));
    }
    CTarvixDlg reopened(services);
    reopened.OnInitDialog();
    EXPECT_TRUE(reopened.IsReconnectTimerArmed());
}

TEST_F(TarvixDlgOnApp, TheApplicationsPostsReachTheDialogOnlyWhileItExists)
{
    CTarvixApp& app = startApp();
    TarvixAppServices services(app);
    {
        CTarvixDlg dialog(services);
        dialog.OnInitDialog();
        EXPECT_TRUE(app.PostToMainWindow(ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, 1));
        QCoreApplication::sendPostedEvents(&dialog.Messages());
        EXPECT_TRUE(dialog.CalDialogResult());
        app.SetRobotStatusText(QStringLiteral("No Robot Connected (KUKA)"));
        EXPECT_EQ(dialog.RobotStatusText(), QStringLiteral("No Robot Connected (KUKA)"));
    }
    EXPECT_FALSE(app.PostToMainWindow(ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, 1));
}

TEST_F(TarvixDlgOnApp, StatusTextsFromADriversThreadReachTheLabelInOrder)
{
    CTarvixApp& app = startApp();
    TarvixAppServices services(app);
    {
        CTarvixDlg dialog(services);
        dialog.OnInitDialog();
        app.SetRobotStatusText(QStringLiteral("Connecting"));
        std::thread driver([&app] {
            app.SetRobotStatusText(QStringLiteral("Robot connected"));
            app.SetRobotStatusText(QStringLiteral("Calibrating"));
        });
        driver.join();
        // The label belongs to this thread: nothing was set on the driver's.
        EXPECT_EQ(dialog.RobotStatusText(), QStringLiteral("Connecting"));
        ASSERT_TRUE(linktest::waitUntil([&] { return dialog.RobotStatusText() == QStringLiteral("Calibrating"); }));

        std::thread late([&app] { app.SetRobotStatusText(QStringLiteral("Robot disconnected")); });
        late.join();
    }
    // The dialog went before the last text was delivered: it is dropped with it.
    QCoreApplication::processEvents();
}

TEST_F(TarvixDlgOnApp, ContextFileOfTheUsersChoiceRoundTripsAndAMissingOneChangesNothing)
{
    CTarvixApp& app = startApp();
    TarvixAppServices services(app);
    const QString chosen = QFileInfo(app.ContextFile()).absoluteDir().filePath(QStringLiteral("chosen.spd"));
    app.CalDataMap()->m_robotType = 1;
    ASSERT_TRUE(services.SaveContextAs(chosen));
    EXPECT_FALSE(QFileInfo::exists(app.ContextFile())) << "the default context file is not written";

    // A missing file must not bring in the defaults of a first start.
    app.CalDataMap()->m_robotType = 3;
    EXPECT_FALSE(services.LoadContextFrom(chosen + QStringLiteral("x")));
    EXPECT_EQ(app.CalDataMap()->m_robotType, 3);

    EXPECT_TRUE(services.LoadContextFrom(chosen));
    EXPECT_EQ(app.CalDataMap()->m_robotType, 1);
}

} // namespace
