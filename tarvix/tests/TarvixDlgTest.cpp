#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"

#include "brontal/ManipulatorCalibration.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/ui/CrashTest.h"
#include "qorcore/ui/FancyList.h"
#include "tarvix/DCalSel.h"
#include "tarvix/ZKCalDataMap.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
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
    void SetMainWindow(MessageWindow* window) override { mainWindow = window; }
    void SetRobotStatusHandler(std::function<void(const QString&)> handler) override { statusHandler = handler; }
    bool LoadContext() override
    {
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
        calls << QStringLiteral("ConnectRobot(%1)").arg(promptUser);
        if (duringConnect)
            duringConnect();
        info = robotInfo;
        return !robotInfo.isEmpty();
    }
    void DisconnectRobot() override { calls << QStringLiteral("DisconnectRobot"); }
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
    ZKCalDataMap* CalDataMap() override { return calDataMap; }
    CriticalSectionWrapper& CalLock() override { return calLock; }
    bool IsDevFlagSet(const QString& name) override { return devFlags.count(name) > 0; }
    void LogInfo(const QString& text) override { log << text; }

    ZKCalDataMap* calDataMap = nullptr;
    CriticalSectionWrapper calLock;
    MessageWindow* mainWindow = nullptr;
    std::function<void(const QString&)> statusHandler;
    QStringList calls;
    QStringList log;
    QStringList robotInfo;
    QStringList instrumentInfo{ QStringLiteral("Listening on port 63000") };
    std::set<QString> devFlags;
    std::function<void()> duringConnect;
    bool contextExists = true;
    bool instrumentStarts = true;
    bool runSucceeds = true;
    bool throwOnLoad = false;
};

class TarvixDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    // A dialog that has run its opening, with the calls of the opening forgotten.
    std::unique_ptr<CTarvixDlg> Opened()
    {
        auto dialog = std::make_unique<CTarvixDlg>(m_services);
        dialog->OnInitDialog();
        m_services.calls.clear();
        return dialog;
    }
    void Post(CTarvixDlg& dialog, unsigned message, quint64 wParam = 0)
    {
        ASSERT_EQ(m_services.mainWindow, &dialog.Messages());
        m_services.mainWindow->PostMessage(message, wParam);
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
    CTarvixDlg dialog(m_services);
    EXPECT_EQ(dialog.HostStatusText(), QStringLiteral("No Connection to KV"));
    EXPECT_EQ(dialog.RobotStatusText(), QStringLiteral("No Robot Connected"));
    EXPECT_FALSE(dialog.IsAutoConnect());

    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tarvix (2014-06-27)"));
    EXPECT_TRUE(dialog.IsAutoConnect());
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("LoadContext"), QStringLiteral("ConnectInstrument") }));
    EXPECT_TRUE(dialog.IsReconnectTimerArmed());
    EXPECT_EQ(dialog.HostStatusText(), QStringLiteral("Listening on port 63000"));
    EXPECT_TRUE(m_prompts->shown().empty());
    EXPECT_FALSE(dialog.MenuAction(CTarvixDlg::ID_DIAGNOSTICS_GENERATECRASHDUMP)->isEnabled());
    ASSERT_EQ(dialog.SystemMenu()->actions().size(), 3);
    EXPECT_EQ(dialog.SystemMenu()->actions()[0]->text(), QStringLiteral("&About Tarvix..."));
}

TEST_F(TarvixDlgTest, WithoutAContextOrInstrumentNothingIsArmedAndTheHostLineSaysSo)
{
    m_services.contextExists = false;
    m_services.instrumentStarts = false;
    CTarvixDlg dialog(m_services);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.IsReconnectTimerArmed());
    EXPECT_EQ(dialog.HostStatusText(), QStringLiteral("Could not open instrument connection."));
}

TEST_F(TarvixDlgTest, ADamagedContextStillStartsTheInstrumentLink)
{
    m_services.throwOnLoad = true;
    CTarvixDlg dialog(m_services);
    dialog.OnInitDialog();
    EXPECT_EQ(m_services.calls.last(), QStringLiteral("ConnectInstrument"));
    EXPECT_FALSE(dialog.IsReconnectTimerArmed());
    EXPECT_TRUE(m_services.log.first().contains(QStringLiteral("damaged context")));
}

TEST_F(TarvixDlgTest, DeveloperSwitchesShowTheSimulationBoxAndEnableTheCrashItem)
{
    m_services.devFlags = { QStringLiteral("ZK_SIM"), QStringLiteral("CRASH_TEST") };
    CTarvixDlg dialog(m_services);
    dialog.OnInitDialog();
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Simulated measurements activated"));
    EXPECT_TRUE(dialog.MenuAction(CTarvixDlg::ID_DIAGNOSTICS_GENERATECRASHDUMP)->isEnabled());
}

TEST_F(TarvixDlgTest, MenuHoldsEveryItemWithItsTextAndOnlyBuiltCommandsEnabled)
{
    auto dialog = Opened();
    const struct
    {
        int id;
        const char* popup;
        const char* text;
        bool enabled;
    } items[] = {
        { 32777, "File", "Load Model", false },
        { 32793, "File", "Save Model", false },
        { 32790, "File", "Save Context As ...", false },
        { 32791, "File", "Load Context", false },
        { 32779, "File", "Save Calibration", false },
        { 32778, "File", "Load Calibration", false },
        { 32804, "File", "Import Weighted Poses", false },
        { 32803, "File", "Export Weighted Poses", false },
        { 32771, "File", "Exit", true },
        { 32784, "Communications", "Connect Robot", true },
        { 32773, "Calibration", "Calibrate", false },
        { 32787, "Calibration", "Select Calibration", true },
        { 32774, "Diagnostics", "Dump Model", false },
        { 32789, "Diagnostics", "Show Hidden Features", true },
        { 32798, "Diagnostics", "Test Moments", false },
        { 32799, "Diagnostics", "Start Solve Thread", true },
        { 32800, "Diagnostics", "Export KV Formatted Data", false },
        { 32801, "Diagnostics", "Run Simulated Trajectory", false },
        { 32797, "Diagnostics", "Generate Crash Dump", false },
    };
    QStringList popups;
    for (QAction* popup : dialog->MenuBar()->actions())
        popups << popup->text();
    EXPECT_EQ(popups, (QStringList{ QStringLiteral("File"), QStringLiteral("Communications"),
                                    QStringLiteral("Calibration"), QStringLiteral("Diagnostics") }));
    for (const auto& item : items) {
        QAction* action = dialog->MenuAction(item.id);
        ASSERT_NE(action, nullptr) << item.id;
        EXPECT_EQ(action->text(), QLatin1String(item.text));
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.text;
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
    m_services.runSucceeds = false;
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_CALIBRATION_RUN);
    QCoreApplication::sendPostedEvents(m_services.mainWindow); // the DONE it posted
    EXPECT_EQ(m_services.calls,
              (QStringList{ QStringLiteral("RunCalibration"), QStringLiteral("SolutionComplete(0)") }));
}

TEST_F(TarvixDlgTest, VerboseSwitchTracesTheMeasurementCompletion)
{
    m_services.devFlags = { QStringLiteral("DEBUG_VERBOSE") };
    auto dialog = Opened();
    Post(*dialog, ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE, 1);
    EXPECT_EQ(m_services.log, (QStringList{ QStringLiteral("CTarvixDlg::OnManipulatorMeasurementDone -> start"),
                                            QStringLiteral("CTarvixDlg::OnManipulatorMeasurementDone -> end") }));
}

TEST_F(TarvixDlgTest, AClosedRobotLinkReconnectsOncePerTickWithoutAsking)
{
    m_services.contextExists = false;
    auto dialog = Opened();
    ASSERT_FALSE(dialog->IsReconnectTimerArmed());
    for (int attempt = 0; attempt < 2; ++attempt) {
        Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
        EXPECT_TRUE(dialog->IsReconnectTimerArmed());
        Tick(*dialog);
        EXPECT_FALSE(dialog->IsReconnectTimerArmed()) << "one-shot";
    }
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("ConnectRobot(0)"), QStringLiteral("ConnectRobot(0)") }));
    m_services.robotInfo = QStringList{ QStringLiteral("ABB robot connected"), QStringLiteral("more") };
    Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
    Tick(*dialog);
    EXPECT_EQ(dialog->RobotStatusText(), QStringLiteral("ABB robot connected"));
    Tick(*dialog, 2);
    EXPECT_EQ(m_services.calls.size(), 3) << "other timer ids are ignored";
}

TEST_F(TarvixDlgTest, AfterExitAClosingLinkDoesNotArmTheTimer)
{
    auto dialog = Opened();
    dialog->OnFileExit();
    EXPECT_FALSE(dialog->IsReconnectTimerArmed()) << "the exit sequence kills the timer armed at opening";
    Post(*dialog, CTarvixDlg::UwmRobotConnectionClosed);
    EXPECT_FALSE(dialog->IsReconnectTimerArmed());
    Tick(*dialog);
    EXPECT_FALSE(m_services.calls.contains(QStringLiteral("ConnectRobot(0)")));
}

TEST_F(TarvixDlgTest, ConnectRobotAsksTheUserAndTurnsAutomaticReconnectionBackOn)
{
    auto dialog = Opened();
    m_services.robotInfo = QStringList{ QStringLiteral("FANUC robot connected") };
    dialog->MenuAction(CTarvixDlg::ID_COMMUNICATIONS_CONNECTROBOT)->trigger();
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("ConnectRobot(1)") }));
    EXPECT_EQ(dialog->RobotStatusText(), QStringLiteral("FANUC robot connected"));
    EXPECT_TRUE(dialog->IsAutoConnect());
}

TEST_F(TarvixDlgTest, ATickDuringAConnectWaitDoesNotStartASecondConnect)
{
    auto dialog = Opened();
    int nested = 0;
    m_services.duringConnect = [&] {
        if (nested++ > 0)
            return;
        // The driver's wait runs events: a queued tick and the menu command arrive inside it.
        Tick(*dialog);
        dialog->MenuAction(CTarvixDlg::ID_COMMUNICATIONS_CONNECTROBOT)->trigger();
    };
    dialog->OnCommunicationsConnectRobot();
    EXPECT_EQ(m_services.calls, (QStringList{ QStringLiteral("ConnectRobot(1)") }));
    EXPECT_TRUE(dialog->IsReconnectTimerArmed()) << "the tick is taken up again after the wait";
    EXPECT_TRUE(dialog->MenuAction(CTarvixDlg::ID_COMMUNICATIONS_CONNECTROBOT)->isEnabled());
}

TEST_F(TarvixDlgTest, EveryWayOutRunsTheExitSequenceOnce)
{
    enum Way { Exit, Close, Escape, Enter };
    for (Way way : { Exit, Close, Escape, Enter }) {
        m_services.calls.clear();
        auto dialog = Opened();
        dialog->show();
        if (way == Exit) {
            dialog->MenuAction(CTarvixDlg::ID_FILE_EXIT)->trigger();
        } else if (way == Close) {
            dialog->close();
        } else if (way == Escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog.get(), &key);
        } else {
            dialog->accept(); // what a default button would do on Enter
        }
        dialog->close();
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
    dialog->OnDiagnosticsShowhiddenfeatures();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(dialog->ShowHiddenFeatures());
}

TEST_F(TarvixDlgTest, CrashCommandWithoutTheSwitchOnlyExplains)
{
    auto dialog = Opened();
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
        auto dialog = Opened();
        ASSERT_TRUE(m_services.statusHandler);
        m_services.statusHandler(QStringLiteral("Connection to ABB robot terminated"));
        EXPECT_EQ(dialog->RobotStatusText(), QStringLiteral("Connection to ABB robot terminated"));
    }
    EXPECT_FALSE(m_services.statusHandler);
    EXPECT_EQ(m_services.mainWindow, nullptr);
}

} // namespace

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
    map.SetActiveCal(3);
    m_services.calDataMap = &map;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        DCalSel* selection = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<DCalSel*>(window); found && found->isVisible())
                selection = found;
        if (!selection)
            return;
        opened = true;
        EXPECT_EQ(selection->List().GetItemCount(), 2);
        selection->List().SetSingleSelection(7);
        selection->OnBnClickedOk();
    });
    item->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 7);
    m_services.calDataMap = nullptr;
}
