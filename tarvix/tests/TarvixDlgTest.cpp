/*
 * Tests the main dialog CTarvixDlg against RecordingServices, which notes the calls the dialog
 * makes and answers from fields a test sets beforehand. Window messages and timer ticks are not
 * waited for: Post puts them into the dialog's message window and delivers them at once. Opened
 * gives a dialog past its opening with the recorded calls cleared, so a test sees just what it
 * caused itself. ModelDiagnosticsTest adds a small calibration and a temporary folder for the
 * model dump and the simulated trajectory. Modal dialogs are operated by zero timers that are set
 * before the command and fire inside its event loop.
 */
#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"

#include "AbbRobotTestSupport.h"

#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/ui/CrashTest.h"
#include "qorcore/ui/DlgFontCode.h"
#include "testsupport/WindowShot.h"
#include "tarvix/SimulatedTrajectory.h"
#include "tarvix/ZKCalibration.h"
#include "tarvix/DCalSel.h"
#include "tarvix/DTestJointMoments.h"
#include "tarvix/DVXLCalibration.h"
#include "tarvix/ZKCalDataMap.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

// Records every call of the dialog in order, answers from settable results.
class RecordingServices : public TarvixDlgServices
{
public:
    // Tests post their messages to this window. The dialog registers it and sets it back to null
    // when it is destroyed.
    void SetMainWindow(MessageWindow* window) override { mainWindow = window; }
    void SetRobotStatusHandler(std::function<void(const QString&)> handler) override { statusHandler = handler; }
    bool LoadContext() override
    {
        // Recorded before the throw, so that a failed load still appears among the calls.
        calls << QStringLiteral("LoadContext");
        if (throwOnLoad)
            throw std::runtime_error("damaged context");
        return contextExists;
    }
    bool SaveContext() override
    {
        calls << QStringLiteral("SaveContext");
        return true;
    }
    bool ConnectRobot(QStringList& info, bool promptUser) override
    {
        // The flag is written as a number: ConnectRobot(1) asks the user, ConnectRobot(0) is the
        // silent reconnect.
        calls << QStringLiteral("ConnectRobot(%1)").arg(promptUser);
        // Runs in the middle of the connect, where a test can let events arrive that a waiting
        // driver would deliver.
        if (duringConnect)
            duringConnect();
        // Success is derived from the text: an empty robotInfo, which is the default, means that
        // the connect fails.
        info = robotInfo;
        return !robotInfo.isEmpty();
    }
    void DisconnectRobot() override { calls << QStringLiteral("DisconnectRobot"); }
    bool IsRobotLinkUp() override { return robotLinkUp; }
    bool ConnectInstrument(QStringList& info) override
    {
        calls << QStringLiteral("ConnectInstrument");
        info = instrumentInfo;
        return instrumentStarts;
    }
    void SolutionComplete(bool success) override { calls << QStringLiteral("SolutionComplete(%1)").arg(success); }
    void CalibrationMeasurementComplete(bool success) override
    {
        calls << QStringLiteral("CalibrationMeasurementComplete(%1)").arg(success);
    }
    bool RunCalibration() override
    {
        calls << QStringLiteral("RunCalibration");
        return runSucceeds;
    }
    void StartSolveThreadFromZeroOffsets() override { calls << QStringLiteral("StartSolveThread"); }
    bool WithActiveCal(const std::function<void(ZKCalibration&)>& body) override
    {
        // Without a calibration the body is not run and the caller is told so. TarvixDlgTest
        // leaves the pointer null; ModelDiagnosticsTest sets it.
        if (!activeCal)
            return false;
        body(*activeCal);
        return true;
    }
    void OpenDocument(const QString& path) override { calls << QStringLiteral("OpenDocument(%1)").arg(path); }
    QString DataFolder() override { return dataFolder; }
    bool LoadContextFrom(const QString&) override { return false; }
    bool SaveContextAs(const QString&) override { return false; }
    ZKCalDataMap* CalDataMap() override { return calDataMap; }
    CriticalSectionWrapper& CalLock() override { return calLock; }
    // MapServices in the other test is complete without this override, so the base class has a
    // body of its own for it, unlike a pure virtual method.
    RobInterface* RobotInterface() override { return robInterface; }
    bool IsDevFlagSet(const QString& name) override { return devFlags.count(name) > 0; }
    void LogInfo(const QString& text) override { log << text; }

    // Null stands for an application that has already freed its map. A test that sets it to a
    // local map puts it back to null before that map goes out of scope.
    ZKCalDataMap* calDataMap = nullptr;
    CriticalSectionWrapper calLock;
    MessageWindow* mainWindow = nullptr;
    std::function<void(const QString&)> statusHandler;
    QStringList calls;
    // Opened clears calls but not this list, so lines logged during the opening remain in it.
    QStringList log;
    QStringList robotInfo;
    QStringList instrumentInfo{ QStringLiteral("Listening on port 63000") };
    std::set<QString> devFlags;
    std::function<void()> duringConnect;
    ZKCalibration* activeCal = nullptr;
    RobInterface* robInterface = nullptr;
    QString dataFolder;
    bool robotLinkUp = false;
    bool contextExists = true;
    bool instrumentStarts = true;
    bool runSucceeds = true;
    bool throwOnLoad = false;
};

// Holds the services but no dialog. Each test builds its own, so switches such as contextExists or
// devFlags can be set before the opening reads them, and the local dialog is gone before TearDown
// restores the prompts.
class TarvixDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        // Taken before ownership passes to Install; valid until TearDown puts the former prompts
        // back.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    // A dialog that has run its opening, with the calls of the opening forgotten.
    std::unique_ptr<CTarvixDlg> Opened()
    {
        auto dialog = std::make_unique<CTarvixDlg>(m_services);
        // The constructor does not run the opening, so it is called here by hand. Without it, no
        // context is loaded and no link is started.
        dialog->OnInitDialog();
        m_services.calls.clear();
        return dialog;
    }
    void Post(CTarvixDlg& dialog, unsigned message, quint64 wParam = 0)
    {
        // Makes sure that the registered window belongs to this dialog and is not null before it
        // is used. A failure leaves this helper only, and the calling test goes on.
        ASSERT_EQ(m_services.mainWindow, &dialog.Messages());
        m_services.mainWindow->PostMessage(message, wParam);
        // Delivers the message at once, so the handler has finished when Post returns and the test
        // can check its effects without an event loop.
        QCoreApplication::sendPostedEvents(m_services.mainWindow);
    }
    // The reconnect timer's tick, delivered as the window delivers a real one.
    void Tick(CTarvixDlg& dialog, quint64 id = CTarvixDlg::kReconnectTimer) { Post(dialog, WM_TIMER, id); }

    RecordingServices m_services;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(TarvixDlgTest, OpeningShowsTitleStatusLinesAndStartsBothLinks)
{
    // Checked in two stages: the values set by the constructor, then those of the opening.
    // Automatic connection is off until OnInitDialog turns it on.
    CTarvixDlg dialog(m_services);
    EXPECT_EQ(dialog.HostStatusText(), QStringLiteral("No Connection to KV"));
    EXPECT_EQ(dialog.RobotStatusText(), QStringLiteral("No Robot Connected"));
    EXPECT_FALSE(dialog.IsAutoConnect());

    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tarvix (2014-06-27)"));
    EXPECT_TRUE(dialog.IsAutoConnect());
    // The robot is not connected during the opening. The opening only arms the timer, and the
    // connect is left to its tick.
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("LoadContext"), QStringLiteral("ConnectInstrument") }));
    EXPECT_TRUE(dialog.IsReconnectTimerArmed());
    EXPECT_EQ(dialog.HostStatusText(), QStringLiteral("Listening on port 63000"));
    EXPECT_TRUE(m_prompts->shown().empty());
    EXPECT_FALSE(dialog.MenuAction(CTarvixDlg::ID_DIAGNOSTICS_GENERATECRASHDUMP)->isEnabled());
    ASSERT_EQ(dialog.SystemMenu()->actions().size(), 3);
    EXPECT_EQ(dialog.SystemMenu()->actions()[0]->text(), QStringLiteral("&About Tarvix..."));
}

TEST_F(TarvixDlgTest, Screenshot)
{
    auto dialog = Opened();
    // Takes a picture of the opened dialog under the name "tarvix-main" and has it checked against
    // the dialog, so a window that does not draw itself is noticed.
    const QImage picture = windowshot::Take(*dialog, QStringLiteral("tarvix-main"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *dialog));
}

TEST_F(TarvixDlgTest, WithoutAContextOrInstrumentNothingIsArmedAndTheHostLineSaysSo)
{
    // The timer depends on the context: with a context the opening arms it, without one it stays
    // off. The instrument link is tried in both cases, and its failure replaces the host line's
    // first text.
    m_services.contextExists = false;
    m_services.instrumentStarts = false;
    CTarvixDlg dialog(m_services);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.IsReconnectTimerArmed());
    EXPECT_EQ(dialog.HostStatusText(), QStringLiteral("Could not open instrument connection."));
}

TEST_F(TarvixDlgTest, ADamagedContextStillStartsTheInstrumentLink)
{
    // LoadContext now throws a std::runtime_error. OnInitDialog has to catch it, log its text and
    // go on to the instrument; an exception that escaped would end the test here.
    m_services.throwOnLoad = true;
    CTarvixDlg dialog(m_services);
    dialog.OnInitDialog();
    EXPECT_EQ(m_services.calls.last(), QStringLiteral("ConnectInstrument"));
    EXPECT_FALSE(dialog.IsReconnectTimerArmed());
    EXPECT_TRUE(m_services.log.first().contains(QStringLiteral("damaged context")));
}

TEST_F(TarvixDlgTest, DeveloperSwitchesShowTheSimulationBoxAndEnableTheCrashItem)
{
    // The two switches act independently: ZK_SIM produces the message box and CRASH_TEST enables
    // the menu item. They are set before the dialog exists because the opening reads them.
    m_services.devFlags = { QStringLiteral("ZK_SIM"), QStringLiteral("CRASH_TEST") };
    CTarvixDlg dialog(m_services);
    dialog.OnInitDialog();
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Simulated measurements activated"));
    EXPECT_TRUE(dialog.MenuAction(CTarvixDlg::ID_DIAGNOSTICS_GENERATECRASHDUMP)->isEnabled());
}

TEST_F(TarvixDlgTest, MenuHoldsEveryItemWithItsTextAndOnlyTheCrashItemDisabled)
{
    auto dialog = Opened();
    // The ids are written as plain numbers and not as the dialog's constants, so that renumbering
    // a constant makes the test fail.
    const struct
    {
        int id;
        const char* popup;
        const char* text;
        bool enabled;
    } items[] = {
        { 32777, "File", "Load Model", true },
        { 32793, "File", "Save Model", true },
        { 32790, "File", "Save Context As ...", true },
        { 32791, "File", "Load Context", true },
        { 32779, "File", "Save Calibration", true },
        { 32778, "File", "Load Calibration", true },
        { 32804, "File", "Import Weighted Poses", true },
        { 32803, "File", "Export Weighted Poses", true },
        { 32771, "File", "Exit", true },
        { 32784, "Communications", "Connect Robot", true },
        { 32773, "Calibration", "Calibrate", true },
        { 32787, "Calibration", "Select Calibration", true },
        { 32774, "Diagnostics", "Dump Model", true },
        { 32789, "Diagnostics", "Show Hidden Features", true },
        { 32798, "Diagnostics", "Test Moments", true },
        { 32799, "Diagnostics", "Start Solve Thread", true },
        { 32800, "Diagnostics", "Export KV Formatted Data", true },
        { 32801, "Diagnostics", "Run Simulated Trajectory", true },
        { 32797, "Diagnostics", "Generate Crash Dump", false },
    };
    // The order of the popups is part of the check, since the whole list is compared.
    QStringList popups;
    for (QAction* popup : dialog->MenuBar()->actions())
        popups << popup->text();
    EXPECT_EQ(popups, (QStringList{ QStringLiteral("File"), QStringLiteral("Communications"),
                                    QStringLiteral("Calibration"), QStringLiteral("Diagnostics") }));
    for (const auto& item : items) {
        QAction* action = dialog->MenuAction(item.id);
        // Must stop the test, because the lines below dereference the action.
        ASSERT_NE(action, nullptr) << item.id;
        EXPECT_EQ(action->text(), QLatin1String(item.text));
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.text;
        // The title of the popup and the membership of this very action are both required, so an
        // item with the right text in the wrong popup fails.
        bool inPopup = false;
        for (QAction* popup : dialog->MenuBar()->actions())
            if (popup->text() == QLatin1String(item.popup) && popup->menu()->actions().contains(action))
                inPopup = true;
        EXPECT_TRUE(inPopup) << item.text;
    }
}

TEST_F(TarvixDlgTest, CompletionMessagesPassOnlyTheSuccessFlag)
{
    auto dialog = Opened();
    // wParam carries the result. For both messages zero means failure and any other value success,
    // so 7 arrives at the services as 1. The calibration message also sets CalDialogResult, which
    // follows the latest one.
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, 1);
    EXPECT_TRUE(dialog->CalDialogResult());
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, 0);
    EXPECT_FALSE(dialog->CalDialogResult());
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE, 0);
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE, 7);
    EXPECT_EQ(m_services.calls,
              (QStringList{ QStringLiteral("SolutionComplete(1)"), QStringLiteral("SolutionComplete(0)"),
                            QStringLiteral("CalibrationMeasurementComplete(0)"),
                            QStringLiteral("CalibrationMeasurementComplete(1)") }));
    EXPECT_TRUE(m_services.log.isEmpty()) << "trace lines only with DEBUG_VERBOSE";
}

TEST_F(TarvixDlgTest, CalibrationRunPostsItsResultAsTheDoneMessage)
{
    auto dialog = Opened();
    // RunCalibration returns false, so the DONE message carries 0 and the services see
    // SolutionComplete(0). The result takes the way through the message queue and not through a
    // direct call.
    m_services.runSucceeds = false;
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_CALIBRATION_RUN);
    QCoreApplication::sendPostedEvents(m_services.mainWindow); // the DONE it posted
    EXPECT_EQ(m_services.calls,
              (QStringList{ QStringLiteral("RunCalibration"), QStringLiteral("SolutionComplete(0)") }));
}

TEST_F(TarvixDlgTest, VerboseSwitchTracesTheMeasurementCompletion)
{
    // Set before the dialog is opened. The exact comparison below also shows that the opening
    // itself adds no line to the log with this switch on.
    m_services.devFlags = { QStringLiteral("DEBUG_VERBOSE") };
    auto dialog = Opened();
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE, 1);
    EXPECT_EQ(m_services.log, (QStringList{ QStringLiteral("CTarvixDlg::OnManipulatorMeasurementDone -> start"),
                                            QStringLiteral("CTarvixDlg::OnManipulatorMeasurementDone -> end") }));
}

TEST_F(TarvixDlgTest, AClosedRobotLinkReconnectsOncePerTickWithoutAsking)
{
    // Without a context the opening leaves the timer off, so each arming seen below comes from the
    // closing message.
    m_services.contextExists = false;
    auto dialog = Opened();
    ASSERT_FALSE(dialog->IsReconnectTimerArmed());
    // robotInfo is still empty, so both connects fail. A failed attempt does not arm the timer
    // again; it takes another closing message to get another try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
        EXPECT_TRUE(dialog->IsReconnectTimerArmed());
        Tick(*dialog);
        EXPECT_FALSE(dialog->IsReconnectTimerArmed()) << "one-shot";
    }
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("ConnectRobot(0)"), QStringLiteral("ConnectRobot(0)") }));
    // Now the connect succeeds and returns two lines, of which the first alone goes to the status
    // line. This is the third recorded call, and the count of 3 has to hold to the end of the
    // test.
    m_services.robotInfo = QStringList{ QStringLiteral("ABB robot connected"), QStringLiteral("more") };
    Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
    Tick(*dialog);
    EXPECT_EQ(dialog->RobotStatusText(), QStringLiteral("ABB robot connected"));
    Tick(*dialog, 2);
    EXPECT_EQ(m_services.calls.size(), 3) << "other timer ids are ignored";
    // A controller back before the tick keeps its link, whichever driver serves it.
    m_services.robotLinkUp = true;
    Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
    Tick(*dialog);
    EXPECT_EQ(m_services.calls.size(), 3);
    EXPECT_FALSE(dialog->IsReconnectTimerArmed());
}

TEST_F(TarvixDlgTest, AfterExitAClosingLinkDoesNotArmTheTimer)
{
    auto dialog = Opened();
    // Opened has armed the timer, as contextExists is true by default, so the exit has something
    // to stop.
    dialog->OnFileExit();
    EXPECT_FALSE(dialog->IsReconnectTimerArmed()) << "the exit sequence kills the timer armed at opening";
    Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
    EXPECT_FALSE(dialog->IsReconnectTimerArmed());
    // Stands for a tick that was already queued when the exit began. It must not bring the robot
    // link up again behind the exit sequence.
    Tick(*dialog);
    EXPECT_FALSE(m_services.calls.contains(QStringLiteral("ConnectRobot(0)")));
}

TEST_F(TarvixDlgTest, ConnectRobotAsksTheUserAndTurnsAutomaticReconnectionBackOn)
{
    auto dialog = Opened();
    m_services.robotInfo = QStringList{ QStringLiteral("FANUC robot connected") };
    // The menu command passes true, so the driver may ask the user, while the timer's reconnect
    // passes false.
    dialog->MenuAction(CTarvixDlg::ID_COMMUNICATIONS_CONNECTROBOT)->trigger();
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("ConnectRobot(1)") }));
    EXPECT_EQ(dialog->RobotStatusText(), QStringLiteral("FANUC robot connected"));
    EXPECT_TRUE(dialog->IsAutoConnect());
}

TEST_F(TarvixDlgTest, ATickDuringAConnectWaitDoesNotStartASecondConnect)
{
    auto dialog = Opened();
    // Limits the hook to one round. If the guard in the dialog failed, the nested connect would
    // call the hook again, and without this counter the recursion would not end; with it, the
    // extra ConnectRobot simply shows up in the calls.
    int nested = 0;
    m_services.duringConnect = [&] {
        if (nested++ > 0)
            return;
        // The driver's wait runs events: a queued tick and the menu command arrive inside it.
        Tick(*dialog);
        dialog->MenuAction(CTarvixDlg::ID_COMMUNICATIONS_CONNECTROBOT)->trigger();
    };
    // One recorded call is expected from three requests: this one, the tick and the menu command
    // inside it. The swallowed tick is not lost, because the timer is armed again. The menu item
    // must be usable again afterwards, so whatever blocks it during the wait has to be undone.
    dialog->OnCommunicationsConnectRobot();
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("ConnectRobot(1)") }));
    EXPECT_TRUE(dialog->IsReconnectTimerArmed()) << "the tick is taken up again after the wait";
    EXPECT_TRUE(dialog->MenuAction(CTarvixDlg::ID_COMMUNICATIONS_CONNECTROBOT)->isEnabled());
}

TEST_F(TarvixDlgTest, EveryWayOutRunsTheExitSequenceOnce)
{
    enum Way { Exit, Close, Escape, Enter };
    // Each round gets a fresh dialog, because the exit runs once per dialog and cannot be repeated
    // on the same one.
    for (Way way : { Exit, Close, Escape, Enter }) {
        m_services.calls.clear();
        auto dialog = Opened();
        // The dialog has to be visible, otherwise the check at the end that it is hidden would
        // hold from the start.
        dialog->show();
        if (way == Exit) {
            dialog->MenuAction(CTarvixDlg::ID_FILE_EXIT)->trigger();
        } else if (way == Close) {
            dialog->close();
        } else if (way == Escape) {
            // QDialog turns Escape into reject, whose usual result is Rejected. The dialog has to
            // lead it through its own exit instead, which the check for Accepted below confirms.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog.get(), &key);
        } else {
            dialog->accept(); // what a default button would do on Enter
        }
        // A second close after each way out. It must not disconnect or save again, so the calls
        // below still hold one entry of each.
        dialog->close();
        // The order counts: the robot is disconnected first and the context is saved after that.
        EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("DisconnectRobot"), QStringLiteral("SaveContext") }))
            << way;
        EXPECT_FALSE(dialog->IsAutoConnect());
        EXPECT_TRUE(dialog->HasExited());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(TarvixDlgTest, ShowHiddenFeaturesTogglesMarkAndFlag)
{
    auto dialog = Opened();
    QAction* item = dialog->MenuAction(CTarvixDlg::ID_DIAGNOSTICS_SHOWHIDDENFEATURES);
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(dialog->ShowHiddenFeatures());
    // Calls the handler without the menu item. The mark goes away all the same, so the handler
    // sets it itself and keeps it in step with the flag.
    dialog->OnDiagnosticsShowhiddenfeatures();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(dialog->ShowHiddenFeatures());
}

TEST_F(TarvixDlgTest, CrashCommandWithoutTheSwitchOnlyExplains)
{
    auto dialog = Opened();
    // Called directly, because the menu item is disabled without the switch and triggering a
    // disabled action does nothing. The handler has its own check and shows the explanation.
    dialog->OnDiagnosticsGeneratecrashdump();
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QLatin1String(CrashTest::kNotEnabledText));
    EXPECT_EQ(m_prompts->shown()[0].caption, QStringLiteral("Tarvix"));
}

TEST_F(TarvixDlgTest, StartSolveThreadGoesToTheApplication)
{
    auto dialog = Opened();
    dialog->MenuAction(CTarvixDlg::ID_DIAGNOSTICS_STARTSOLVETHREAD)->trigger();
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("StartSolveThread") }));
}

TEST_F(TarvixDlgTest, TheRobotStatusLineFollowsTheApplicationUntilTheDialogGoes)
{
    {
        // The inner scope ends the dialog while the services live on. A handler or window pointer
        // left behind would then refer to a destroyed dialog, so both must be reset by the time
        // the scope closes.
        auto dialog = Opened();
        ASSERT_TRUE(m_services.statusHandler);
        m_services.statusHandler(QStringLiteral("Connection to ABB robot terminated"));
        EXPECT_EQ(dialog->RobotStatusText(), QStringLiteral("Connection to ABB robot terminated"));
    }
    EXPECT_FALSE(m_services.statusHandler);
    EXPECT_EQ(m_services.mainWindow, nullptr);
}

} // namespace

// ---- model dump and simulated trajectory ----

namespace {

// A model small enough to work out by hand: the base 1, 2, 3 mm into the part, one revolving Denavit-Hartenberg
// link 50 mm long standing at 10 degrees, a tool 10 mm further along z.
std::unique_ptr<ZKCalibration> SmallCalibration()
{
    auto cal = std::make_unique<ZKCalibration>();
    Manipulator& model = cal->Model();
    // Removes what the calibration's model contains by default, so that the three segments below
    // are the whole chain.
    model.Clear();
    model.Name = QStringLiteral("Mini");
    auto base = std::make_unique<Segment6DOF>();
    base->Name = QStringLiteral("Base");
    base->nominalValues.Translation = Vector(1, 2, 3);
    auto link = std::make_unique<SegmentDH>();
    link->Name = QStringLiteral("J1");
    link->nominalValues.D = 50;
    // Makes the joint angle drive the link's theta. With D = 50 and the joint at 10, the link's
    // frame becomes 50 mm along z, turned by 10 degrees about z.
    link->JointVar.componentType = JointVariable::DH_THETA;
    // Different from the default -180 to 180 and not symmetrical, so the dump shows whether
    // minimum and maximum are kept apart.
    link->JointVar.encoderLimitMin = -170;
    link->JointVar.encoderLimitMax = 170.5;
    // Each segment gets flags in different groups (full, drift, custom), so that a flag printed in
    // the wrong group or column changes the dump.
    link->fullCalFlags.Theta = true;
    link->customCalFlags.Fz = true;
    auto tool = std::make_unique<Segment6DOF>();
    tool->Name = QStringLiteral("Tool");
    tool->nominalValues.Translation = Vector(0, 0, 10);
    // The offset is added to the nominal value: 10 + 0.25 gives 10.25 to the previous segment, 50
    // + 10.25 = 60.25 to the base, and 3 + 60.25 = 63.25 to the part. The trajectory test relies
    // on that last figure.
    tool->offsetValues.Translation = Vector(0, 0, 0.25);
    tool->fullCalFlags.X = 1;
    tool->driftCalFlags.Rz = 1;
    // Add takes over the segment, so base, link and tool are empty after these lines and may not
    // be used any more.
    model.Segments.Add(std::move(base));
    model.Segments.Add(std::move(link));
    model.Segments.Add(std::move(tool));
    // Comes after the last Add, when the whole chain is in place, and before the kinematics that
    // run along it.
    model.SetSegmentParents();
    ManipulatorDeflection load;
    load.Mass = 2.5;
    load.CG = Vector(0, 0, 5);
    model.SetToolLoad(load);
    GenVec joints(1, 1);
    joints[0] = 10;
    model.SetJointValues(joints);
    // Needed after the joint value is set: the frames printed by the dump are those of the last
    // forward run.
    model.ForwardKinematics();
    return cal;
}

class ModelDiagnosticsTest : public TarvixDlgTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as it installs the scripted prompts that ShownTexts reads.
        TarvixDlgTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The services only borrow the calibration; m_cal keeps it for the length of the test, and
        // tests change it through that pointer.
        m_services.activeCal = m_cal.get();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Writes the bytes as given, without text mode, so that a test can mix "\n" and "\r\n" line
    // ends on purpose. The assertion leaves this helper alone, not the test.
    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        // The marker tells a file that was never written from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList ShownTexts() const
    {
        QStringList texts;
        for (const auto& shown : m_prompts->shown())
            texts << shown.text;
        return texts;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ZKCalibration> m_cal = SmallCalibration();
};

} // namespace

TEST_F(ModelDiagnosticsTest, DumpWritesEverySectionAndOpensTheFile)
{
    ZKCalibration& cal = *m_cal;
    ZKToolData tool;
    tool.m_toolNo = 3;
    // The arguments are the rotations about x, y and z and then the position. The dump prints the
    // position first and the angles in reverse, so the 90 about z appears as ABC[90.000, 0.000,
    // 0.000].
    tool.m_transform = Transform(0, 0, 90, 5, 6, 7);
    tool.m_cm = Vector(0.5, 0, 1);
    tool.m_j = Vector(1, 2, 3);
    cal.m_toolDataMap.AddToolData(tool);
    tool.m_toolNo = 60; // beyond the listed tools
    cal.m_toolDataMap.AddToolData(tool);
    cal.m_calibrationId = 7;
    cal.m_toolId = 3;
    cal.m_valid = true;
    // The fields are year, month, day of the week, day, hour, minute, second and millisecond. The
    // 4 is the weekday and does not appear in the dump, which reads 2026-12-17 08:05:09.
    cal.m_timestamp = ZKTimeStamp{ 2026, 12, 4, 17, 8, 5, 9, 0 };
    // The six error figures all differ, so a figure printed on the wrong line is noticed. They are
    // powers of two, which print without rounding.
    cal.posRMS = 0.5;
    cal.posAvg = 0.25;
    cal.posMax = 1;
    cal.orientRMS = 0.125;
    cal.orientAvg = 0.0625;
    cal.orientMax = 2;
    cal.robustness = 0.75;
    cal.equationCount = 6;
    cal.variableCount = 2;
    ManipCalPose pose;
    pose.Name = QStringLiteral("P1");
    pose.JointValues = GenVec(6, 1);
    pose.JointValues[0] = 10;
    pose.JointValues[5] = -45.5;
    pose.ToolPoint = Vector(1, 2, 3);
    pose.MeasuredPoint = Vector(4, 5, 6);
    pose.MeasuredToolTransform = Transform(0, 0, 30);
    // Rotated about x, unlike the measured transform above, which is rotated about z. In ABC order
    // the 5 comes last and the 30 comes first, so the two tests together fix the order of the
    // angles.
    pose.ComputedToolTransform = Transform(5, 0, 0, 7, 8, 9);
    pose.ComputedPoint = Vector(10, 11, 12);
    // A 3-4-5 triangle, so the length printed beside the components has to be exactly 5.000.
    pose.PositionResidual = Vector(3, 4, 0);
    pose.OrientationResidual = Vector(0, 0, 2);
    pose.OrientationMeasured = true;
    // The same object is changed and added again below, and the dump still shows P1 with its first
    // values. The second pose inherits the fields that are not set anew.
    cal.poses.AddCopy(pose);
    pose.Name = QStringLiteral("P2");
    // Active and Grouped get opposite values here and in the first pose, so the lines "active" and
    // "poseUsed" cannot be exchanged unnoticed.
    pose.Active = false;
    pose.Grouped = true;
    // With a single joint value the dump prints "Undefined" in place of the six columns.
    pose.JointValues = GenVec(1, 1); // not six values
    cal.poses.AddCopy(pose);

    auto dialog = Opened();
    m_prompts->QueueFiles({ Path(QStringLiteral("dump")) }); // no extension: ".txt" is added
    dialog->OnDiagnosticsDumpmodel();

    // The whole file is compared, including order and column widths, so a change to the dump's
    // layout has to be made here too. In the joint limits the base and the tool have an empty
    // entry, though their default limits do appear in the segment section. Tool 60 is absent from
    // the tool data.
    const QByteArray expected =
        "******************************************************\n"
        "Mini Joint limits\n"
        "******************************************************\n"
        "Base             :\n"
        "J1               : -170.000,  170.500\n"
        "Tool             :\n"
        "******************************************************\n"
        "******************************************************\n"
        "Deflection data\n"
        "******************************************************\n"
        "Tool mass(kg)    : 2.500\n"
        "Tool CM          : XYZ[0.000, 0.000, 5.000]\n"
        "Gravity vector   : XYZ[0.000, 0.000, -1.000]\n"
        "DegPerInLb       : 100000.000000\n"
        "******************************************************\n"
        "Mini Manipulator segment data\n"
        "******************************************************\n"
        "segment name     : Base\n"
        "segmentType      : Segment6DOF\n"
        "componentType    : 0\n"
        "nominalValues    : x = 1.000000, y = 2.000000, z = 3.000000, rx = 0.000000, "
        "ry = 0.000000, rz = 0.000000\n"
        "offsetValues     : x = 0.000000, y = 0.000000, z = 0.000000, rx = 0.000000, "
        "ry = 0.000000, rz = 0.000000\n"
        "fullCalFlags     : x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0\n"
        "driftCalFlags    : x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0\n"
        "customCalFlags   : x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0\n"
        "jointVar         : shiftValue = 0.000000, encoderIsMinus = 0, "
        "useAnotherEncoderAlso = 0, anotherEncoderIsMinus = 0\n"
        "                 : anotherEncoderIndexOffset = 0, useEncoder = 1, "
        "encoderLimitMin = -180.000000, encoderLimitMax = 180.000000\n"
        "segmentToPrevious: XYZ[1.000, 2.000, 3.000], ABC[0.000, 0.000, 0.000]\n"
        "segmentToBase    : XYZ[0.000, 0.000, 0.000], ABC[0.000, 0.000, 0.000]\n"
        "segmentToPart    : XYZ[1.000, 2.000, 3.000], ABC[0.000, 0.000, 0.000]\n"
        "-------------------------------------------------\n"
        "segment name     : J1\n"
        "segmentType      : SegmentDH\n"
        "componentType    : 4\n"
        "nominalValues    : alpha = 0.000000, a = 0.000000, d = 50.000000, theta = 0.000000, "
        "fx = 0.000000, fy = 0.000000, fz = 0.000000\n"
        "offsetValues     : alpha = 0.000000, a = 0.000000, d = 0.000000, theta = 0.000000, "
        "fx = 0.000000, fy = 0.000000, fz = 0.000000\n"
        "fullCalFlags     : alpha = 0, a = 0, d = 0, theta = 1, fx = 0, fy = 0, fz = 0\n"
        "driftCalFlags    : alpha = 0, a = 0, d = 0, theta = 0, fx = 0, fy = 0, fz = 0\n"
        "customCalFlags   : alpha = 0, a = 0, d = 0, theta = 0, fx = 0, fy = 0, fz = 1\n"
        "jointVar         : shiftValue = 0.000000, encoderIsMinus = 0, "
        "useAnotherEncoderAlso = 0, anotherEncoderIsMinus = 0\n"
        "                 : anotherEncoderIndexOffset = 0, useEncoder = 1, "
        "encoderLimitMin = -170.000000, encoderLimitMax = 170.500000\n"
        "segmentToPrevious: XYZ[0.000, 0.000, 50.000], ABC[10.000, 0.000, 0.000]\n"
        "segmentToBase    : XYZ[0.000, 0.000, 50.000], ABC[10.000, 0.000, 0.000]\n"
        "segmentToPart    : XYZ[1.000, 2.000, 53.000], ABC[10.000, 0.000, 0.000]\n"
        "-------------------------------------------------\n"
        "segment name     : Tool\n"
        "segmentType      : Segment6DOF\n"
        "componentType    : 0\n"
        "nominalValues    : x = 0.000000, y = 0.000000, z = 10.000000, rx = 0.000000, "
        "ry = 0.000000, rz = 0.000000\n"
        "offsetValues     : x = 0.000000, y = 0.000000, z = 0.250000, rx = 0.000000, "
        "ry = 0.000000, rz = 0.000000\n"
        "fullCalFlags     : x = 1, y = 0, z = 0, rx = 0, ry = 0, rz = 0\n"
        "driftCalFlags    : x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 1\n"
        "customCalFlags   : x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0\n"
        "jointVar         : shiftValue = 0.000000, encoderIsMinus = 0, "
        "useAnotherEncoderAlso = 0, anotherEncoderIsMinus = 0\n"
        "                 : anotherEncoderIndexOffset = 0, useEncoder = 1, "
        "encoderLimitMin = -180.000000, encoderLimitMax = 180.000000\n"
        "segmentToPrevious: XYZ[0.000, 0.000, 10.250], ABC[0.000, 0.000, 0.000]\n"
        "segmentToBase    : XYZ[0.000, 0.000, 60.250], ABC[10.000, 0.000, 0.000]\n"
        "segmentToPart    : XYZ[1.000, 2.000, 63.250], ABC[10.000, 0.000, 0.000]\n"
        "-------------------------------------------------\n"
        "******************************************************\n"
        "Optimization parameters\n"
        "******************************************************\n"
        "ACTIVE_CAL.orientationWeight     : 1.0000e-01\n"
        "invParms.orientationToleranceDeg : 1.0000e-01\n"
        "invParms.orientationWeight       : 1.0000e-01\n"
        "invParms.positionTolerance       : 2.5400e+00\n"
        "invParms.optParam.AngDelta       : 1.0000e-04\n"
        "invParms.optParam.AngWeight      : 1.0000e+00\n"
        "invParms.optParam.AngTolerance   : 1.0000e-08\n"
        "invParms.optParam.PosDelta       : 2.5400e-03\n"
        "invParms.optParam.PosTolerance   : 2.5400e-07\n"
        "invParms.optParam.DistanceWeight : 1.0000e+00\n"
        "invParms.optParam.Damping        : 1.0000e+00\n"
        "invParms.optParam.maxIterations  : 50\n"
        "invParms.optParam.PerturbGain    : 1.0000e+01\n"
        "invParms.optParam.MinPerturbGain : 1.0000e-03\n"
        "******************************************************\n"
        "Tool data\n"
        "******************************************************\n"
        "ToolNo   :  3\n"
        "Transform: XYZ[5.000, 6.000, 7.000], ABC[90.000, 0.000, 0.000]\n"
        "CM       : XYZ[0.500, 0.000, 1.000\n"
        "J        : XYZ[1.000, 2.000, 3.000\n"
        "-------------------------------------------------\n"
        "******************************************************\n"
        "Calibration data\n"
        "******************************************************\n"
        "m_calibrationId         : 7\n"
        "m_toolId                : 3\n"
        "m_valid                 : 1\n"
        "m_timestamp             : 2026-12-17 08:05:09\n"
        "evalRMS                 : 0.500000\n"
        "evalAVG                 : 0.250000\n"
        "evalMAX                 : 1.000000\n"
        "evalRMSOrient           : 0.125000\n"
        "evalAVGOrient           : 0.062500\n"
        "evalMAXOrient           : 2.000000\n"
        "robustness              : 0.750000\n"
        "numEquations            : 6\n"
        "numUnknowns             : 2\n"
        "******************************************************\n"
        "Calibration pose data\n"
        "******************************************************\n"
        "Index                   : 0\n"
        "name                    : P1\n"
        "active                  : 1\n"
        "poseUsed                : 0\n"
        "hasOrientation          : 1\n"
        "encoderValuesDeg        : [  10.000,    0.000,    0.000,    0.000,    0.000,  -45.500]\n"
        "measuredPointInSensor   : XYZ[   1.000,    2.000,    3.000]\n"
        "nominalPointInPart      : XYZ[   4.000,    5.000,    6.000]\n"
        "nominalOrientationInPart: ABC[  30.000,    0.000,    0.000]\n"
        "toolToPart              : XYZ[   7.000,    8.000,    9.000] "
        "ABC[   0.000,    0.000,    5.000]\n"
        "kinematicPointInPart    : XYZ[  10.000,   11.000,   12.000]\n"
        "delta                   : XYZ[   3.000,    4.000,    0.000], length =    5.000\n"
        "deltaOrientation        : ABC[   2.000,    0.000,    0.000], length =    2.000\n"
        "-------------------------------------------------\n"
        "Index                   : 1\n"
        "name                    : P2\n"
        "active                  : 0\n"
        "poseUsed                : 1\n"
        "hasOrientation          : 1\n"
        "encoderValuesDeg        : Undefined\n"
        "measuredPointInSensor   : XYZ[   1.000,    2.000,    3.000]\n"
        "nominalPointInPart      : XYZ[   4.000,    5.000,    6.000]\n"
        "nominalOrientationInPart: ABC[  30.000,    0.000,    0.000]\n"
        "toolToPart              : XYZ[   7.000,    8.000,    9.000] "
        "ABC[   0.000,    0.000,    5.000]\n"
        "kinematicPointInPart    : XYZ[  10.000,   11.000,   12.000]\n"
        "delta                   : XYZ[   3.000,    4.000,    0.000], length =    5.000\n"
        "deltaOrientation        : ABC[   2.000,    0.000,    0.000], length =    2.000\n"
        "-------------------------------------------------\n"
        "******************************************************\n";
    // Compared as std::string, so that a failure prints readable text.
    EXPECT_EQ(Read(QStringLiteral("dump.txt")).toStdString(), expected.toStdString());
    EXPECT_EQ(m_services.calls,
              QStringList{ QStringLiteral("OpenDocument(%1)").arg(Path(QStringLiteral("dump.txt"))) });
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(ModelDiagnosticsTest, DumpThatCannotBeWrittenOrIsCancelledEndsSilently)
{
    auto dialog = Opened();
    // The folder does not exist, so opening the file fails. The empty list after it stands for a
    // cancelled file choice. Neither may open a document, show a message or leave anything in the
    // folder.
    m_prompts->QueueFiles({ Path(QStringLiteral("no such folder/dump.txt")) });
    dialog->OnDiagnosticsDumpmodel();
    m_prompts->QueueFiles({});
    dialog->OnDiagnosticsDumpmodel();
    EXPECT_TRUE(m_services.calls.isEmpty());
    EXPECT_TRUE(m_prompts->shown().empty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(ModelDiagnosticsTest, TrajectoryWritesSolutionsBesideTheInputAndCountsFailures)
{
    // The base is 1, 2, 3 mm into the part; at 10 degrees the tool stands at 1, 2, 63.25 turned 10 degrees about z.
    Write(QStringLiteral("moves.csv"), "A1,A2,A3,A4,A5,A6\n"
                                       "10,0,0,0,0,0\r\n"
                                       "20,0,0,0,0,0\n"
                                       "bad,x,2,63.25,0,0,10\n"
                                       "P1,1,2,63.25,0,0,10\n"
                                       "far,500,0,0,0,0,0\n"
                                       "P2, 1, 2, 63.25, 0, 0, 10, comment\n");
    auto dialog = Opened();
    m_prompts->QueueFiles({ Path(QStringLiteral("moves.csv")) });
    dialog->OnDiagnosticsRunTrajectory();

    // The base transform is printed inverted: the base stands at 1, 2, 3, and the line shows -1,
    // -2, -3. Six joints are listed although the model has one; the others are zero. The failed
    // point "far" has no line here and is reported by message instead.
    EXPECT_EQ(Read(QStringLiteral("moves.results")).toStdString(),
              "Base transform:\n"
              "      -1.000,       -2.000,       -3.000,        0.000,        0.000,        0.000\n\n"
              "Starting joint positions:\n"
              "      10.000,        0.000,        0.000,        0.000,        0.000,        0.000\n"
              "Trajectory Frames (X,Y,Z,Rx,Ry,Rz), Joints [A1,A2,A3,A4,A5,A6]\n"
              "P1: Frame: (1.000000, 2.000000, 63.250000, 0.000000, 0.000000, 10.000000), "
              "Joints: [10.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000]\n"
              "P2: Frame: (1.000000, 2.000000, 63.250000, 0.000000, 0.000000, 10.000000), "
              "Joints: [10.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000]\n");
    const QStringList shown = ShownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("far\r\n"))) << shown[0].toStdString();
    // "far" and the line break take up five characters, so a longer text means that something
    // follows them.
    EXPECT_GT(shown[0].size(), 5) << "the solver's reasons follow the label";
    EXPECT_EQ(shown[1], QStringLiteral("3 trajectory points tested, 1 failures"));
}

TEST_F(ModelDiagnosticsTest, TrajectoryStopsAtTheFifthFailure)
{
    // The joints come first without a heading, which is therefore optional. The tool lies on the
    // axis of the single joint, so turning it cannot bring the tool to x = 500, and each of the
    // seven points fails.
    QByteArray lines = "0,0,0,0,0,0\n";
    for (int i = 1; i <= 7; ++i)
        lines += "far" + QByteArray::number(i) + ",500,0,0,0,0,0\n";
    Write(QStringLiteral("run"), lines);
    auto dialog = Opened();
    m_prompts->QueueFiles({ Path(QStringLiteral("run")) });
    dialog->OnDiagnosticsRunTrajectory();

    const QStringList shown = ShownTexts();
    // Five failure messages and the summary. Points 6 and 7 are not tried, so the summary speaks
    // of 5 points tested, not 7.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_TRUE(shown[4].startsWith(QStringLiteral("far5\r\n")));
    EXPECT_EQ(shown[5], QStringLiteral("5 trajectory points tested, 5 failures"));
    // The results file is still written up to its heading, with no point line behind it.
    EXPECT_TRUE(Read(QStringLiteral("run.results")).endsWith("Joints [A1,A2,A3,A4,A5,A6]\n"));
}

TEST_F(ModelDiagnosticsTest, TrajectoryFilesThatCannotBeOpened)
{
    auto dialog = Opened();
    m_prompts->QueueFiles({ Path(QStringLiteral("missing.csv")) });
    dialog->OnDiagnosticsRunTrajectory();
    Write(QStringLiteral("blocked.csv"), "0,0,0,0,0,0\n");
    // A folder with the name of the results file makes opening the output fail although the input
    // can be read.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("blocked.results")));
    m_prompts->QueueFiles({ Path(QStringLiteral("blocked.csv")) });
    dialog->OnDiagnosticsRunTrajectory();
    EXPECT_EQ(ShownTexts(), (QStringList{ QStringLiteral("Unable to open trajectory file"),
                                          QStringLiteral("Unable to open output file") }));
    // The blocked file starts with joint 0, while the model stands at 10. That it is still 10
    // shows that the output is opened before the joints are set.
    EXPECT_EQ(m_cal->Model().GetSegment(1).JointVar.encoderValue, 10.0) << "no run, no joint change";
}

TEST(SimulatedTrajectory, ResultsPathReplacesOnlyATrailingCsv)
{
    // Just the ending .csv is exchanged for .results. Other names get .results added, so moves.txt
    // keeps its own extension and a.csv.bak keeps the .csv in the middle.
    const struct
    {
        const char* input;
        const char* results;
    } cases[] = {
        { "/data/moves.csv", "/data/moves.results" },
        { "/data/moves.txt", "/data/moves.txt.results" },
        { "/data/moves", "/data/moves.results" },
        { "/data/a.csv.bak", "/data/a.csv.bak.results" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatedTrajectory::ResultsPath(QLatin1String(c.input)), QLatin1String(c.results)) << c.input;
}

TEST_F(TarvixDlgTest, SelectCalibrationChoosesTheActiveCalibrationOfTheApplicationsMap)
{
    auto dialog = Opened();
    QAction* item = dialog->MenuAction(CTarvixDlg::ID_CALIBRATION_SELECTCALIBRATION);
    // Once the application has freed its map the command opens nothing.
    item->trigger();

    ZKCalDataMap map;
    for (quint16 id : { 3, 7 }) {
        auto cal = std::make_unique<ZKCalibration>(ZKCalDataMap::DefaultCal());
        cal->m_calibrationId = id;
        map.AddCalData(std::move(cal));
    }
    // Starts with 3, so that finding 7 at the end shows that the choice took effect.
    map.SetActiveCal(3);
    m_services.calDataMap = &map;
    bool opened = false;
    // The trigger below does not return before the selection dialog is closed, so the test's hand
    // has to be arranged in advance. The zero timer fires once the dialog's own event loop runs.
    QTimer::singleShot(0, [&] {
        DCalSel* selection = nullptr;
        // Looks for a visible one among the top-level windows. If none is found, opened stays
        // false and the check after the trigger reports it.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<DCalSel*>(window); found && found->isVisible())
                selection = found;
        if (!selection)
            return;
        opened = true;
        EXPECT_EQ(DlgFontCode::TemplateId(*selection), DCalSel::IDD);
        EXPECT_EQ(selection->Calibrations().count(), 2);
        // The entries carry the calibration id as their data, so the choice is made by id and does
        // not depend on their order or text.
        selection->Calibrations().setCurrentIndex(selection->Calibrations().findData(7));
        selection->OnBnClickedOk();
    });
    item->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 7);
    // The map was declared after the dialog and is therefore destroyed before it. Resetting the
    // pointer keeps the dialog from reaching a dead map on its way out.
    m_services.calDataMap = nullptr;
}

TEST_F(ModelDiagnosticsTest, TestMomentsOpensTheMomentsDialogModallyOnTheApplicationsRobotInterface)
{
    RobServicesStandIn robServices;
    // Declared before the dialog, so it outlives it, and it records the calls that the moments
    // dialog makes.
    AbbTest::RecordingRobInterface ri(robServices);
    m_services.robInterface = &ri;
    auto dialog = Opened();
    QString title;
    bool wasModal = false;
    // Starts at 1 because 0 is the expected result; a timer that never found the dialog would
    // otherwise pass unnoticed.
    unsigned fontTemplate = 1;
    // Runs inside the dialog's modal loop: refreshes once with the values at construction, then leaves by Exit.
    QTimer::singleShot(0, dialog.get(), [&] {
        const auto opened = dialog->findChildren<DTestJointMoments*>();
        // Returning here leaves title empty and wasModal false, which the checks below then
        // report.
        if (opened.size() != 1)
            return;
        title = opened[0]->windowTitle();
        wasModal = opened[0]->isModal() && opened[0]->isVisible();
        fontTemplate = DlgFontCode::TemplateId(*opened[0]);
        opened[0]->RefreshButton()->click();
        opened[0]->ExitButton()->click();
    });
    dialog->MenuAction(CTarvixDlg::ID_DIAGNOSTICS_TESTMOMENTS)->trigger();
    EXPECT_EQ(title, QStringLiteral("Test Joint Moments"));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(fontTemplate, 0u) << "opened without the language's dialog font";
    // One Refresh gives exactly one request, and its eight zeros are the values the dialog holds
    // before anything is entered. Opening and leaving it add no call of their own.
    EXPECT_EQ(ri.calls, std::vector<std::string>({ "GetDeflectionData(0,0,0,0,0,0,0,0)" }));
    // The moments dialog was a child of the main dialog while it was open. It must be gone after
    // the command, or each use would leave another one behind.
    EXPECT_TRUE(dialog->findChildren<DTestJointMoments*>().empty());
    m_services.robInterface = nullptr;
}

// Calibrate opens the manual calibration dialog on the active calibration with the dialog font; its result is the
// dialog's, and only Apply saves the context.
TEST_F(TarvixDlgTest, CalibrateOpensTheActiveCalibrationAndSavesTheContextOnlyOnApply)
{
    auto dialog = Opened();
    QAction* item = dialog->MenuAction(CTarvixDlg::ID_CALIBRATION_CALIBRATE);
    // Without a map nothing opens, and the result of an earlier run does not stand for this one.
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, 1);
    item->trigger();
    // The message above had set the result to true, so false here means that the command clears it
    // even when it cannot open anything.
    EXPECT_FALSE(dialog->CalDialogResult());

    ZKCalDataMap map;
    auto cal = std::make_unique<ZKCalibration>(ZKCalDataMap::DefaultCal());
    cal->m_calibrationId = 4;
    map.AddCalData(std::move(cal));
    map.SetActiveCal(4);
    m_services.calDataMap = &map;
    // Apply comes first, so the round with Cancel starts from a result of true and has to bring it
    // back to false.
    for (const bool apply : { true, false }) {
        // Without this the SaveContext of the first round would still be in the list and spoil the
        // check for Cancel.
        m_services.calls.clear();
        QString title;
        // Zero is not the expected template here, in contrast to the moments dialog, so a timer
        // that missed the dialog is noticed.
        unsigned fontTemplate = 0;
        QTimer::singleShot(0, [&] {
            // The calibration dialog is the active modal widget while its loop runs. The cast
            // gives null for any other window, and the title check then fails on an empty string.
            auto* calibration = qobject_cast<DVXLCalibration*>(QApplication::activeModalWidget());
            if (!calibration)
                return;
            title = calibration->windowTitle();
            fontTemplate = DlgFontCode::TemplateId(*calibration);
            if (apply)
                calibration->OnApply();
            else
                calibration->OnCancel();
        });
        item->trigger();
        // The 4 in the brackets is the id of the active calibration, which shows that the dialog
        // was opened on it. What follows the parenthesis is left open.
        EXPECT_TRUE(title.startsWith(QStringLiteral("Robot Calibration[4] ("))) << title.toStdString();
        EXPECT_EQ(fontTemplate, DVXLCalibration::IDD);
        EXPECT_EQ(dialog->CalDialogResult(), apply);
        EXPECT_EQ(m_services.calls.contains(QStringLiteral("SaveContext")), apply);
    }
    // The local map is destroyed before the dialog, so the services must not point to it any
    // longer.
    m_services.calDataMap = nullptr;
}
