/*
 * Builds the main dialog and turns menu choices, posted messages and timer ticks into calls on the
 * services object. The constructor makes the controls before it registers the window with the
 * services, and DoModal performs the opening steps before it enters the dialog's loop. Robot
 * connects start from the menu or from the timer and share one flag that keeps them from
 * overlapping. Menu, message and closing paths run inside Guarded, and the closing paths meet in
 * one exit sequence that does its work only once.
 */
#include "tarvix/TarvixDlg.h"

#include "brontal/ManipulatorCalibration.h"
#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/CrashTest.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/QorDataExchange.h"
#include "tarvix/TarvixDlgServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

namespace {

// The build's release date (27 June 2014); the title shows it, not the current date.
const QDate kReleaseDate(2014, 6, 27);
constexpr const char* kCaption = "Tarvix";

QIcon ApplicationIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}

} // namespace

// CallHandler gets the log, a function that builds the label and the body itself; "menu" gives the
// label "CTarvixDlg::menu". Callers may go on after a failed body, and OnInitDialog and
// RunExitSequence depend on that to reach their later steps.
template <typename F>
void CTarvixDlg::Guarded(const char* what, F&& body)
{
    const HandlerFailureLog log([this](const QString& line) { m_services.LogInfo(line); });
    CallHandler(
        log, [what] { return QStringLiteral("CTarvixDlg::%1").arg(QLatin1String(what)); }, std::forward<F>(body));
}

CTarvixDlg::CTarvixDlg(TarvixDlgServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_hIcon(ApplicationIcon()), m_messages(QStringLiteral("CTarvixDlg"))
{
    // The controls come first: BuildMenu hangs its bar on the layout made here, and the robot
    // status handler set below writes to a label made here.
    BuildControls();
    BuildMenu();
    // The handler is in place before the services learn of the message window, so a message posted
    // right after SetMainWindow already finds its receiver.
    m_messages.SetHandler(
        [this](unsigned message, quint64 wParam, qint64 lParam) { OnMessage(message, wParam, lParam); });
    m_services.SetMainWindow(&m_messages);
    m_services.SetRobotStatusHandler([this](const QString& text) { m_robotStatus->setText(text); });
}

CTarvixDlg::~CTarvixDlg()
{
    // Nothing may reach this window once it is gone.
    m_services.SetRobotStatusHandler({});
    // The services hold a pointer to m_messages, a member that is destroyed just after this body,
    // so the pointer is withdrawn while it is still valid.
    m_services.SetMainWindow(nullptr);
    m_messages.SetHandler({});
}

void CTarvixDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_hostStatus = new QLabel(QString::fromLatin1(kNoHostText), this);
    m_robotStatus = new QLabel(QString::fromLatin1(kNoRobotText), this);
    QorDataExchange::SetControlId(*m_hostStatus, IDC_HOST_STATUS);
    QorDataExchange::SetControlId(*m_robotStatus, IDC_ROBOT_STATUS);
    layout->addWidget(m_hostStatus);
    layout->addWidget(m_robotStatus);
    // The stretch takes the spare height, so both status lines stay together at the top.
    layout->addStretch(1);
    // 236 x 87 dialog units of an 8 point font.
    resize(354, 141);
}

// Files the action under its id, where MenuAction finds it, and returns it so the caller can set
// more on it, as is done with setCheckable. Ids must be unique: a second item with the same id
// would replace the first in the map while both stayed in the menu. A null handler gives an item
// that does nothing when chosen.
QAction* CTarvixDlg::AddItem(QMenu& popup, int id, const char* text, bool enabled, void (CTarvixDlg::*handler)())
{
    QAction* action = popup.addAction(QString::fromLatin1(text));
    action->setData(id);
    action->setEnabled(enabled);
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { Guarded("menu", [&] { (this->*handler)(); }); });
    m_actions[id] = action;
    return action;
}

void CTarvixDlg::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    layout()->setMenuBar(m_menuBar);

    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    AddItem(*file, ID_FILE_LOADMODEL, "Load Model", true, &CTarvixDlg::OnFileLoadmodel);
    AddItem(*file, ID_FILE_SAVEMODEL, "Save Model", true, &CTarvixDlg::OnFileSavemodel);
    AddItem(*file, ID_FILE_SAVECONTEXT, "Save Context As ...", true, &CTarvixDlg::OnFileSavecontext);
    AddItem(*file, ID_FILE_LOADCONTEXT, "Load Context", true, &CTarvixDlg::OnFileLoadcontext);
    AddItem(*file, ID_FILE_SAVECALIBRATION, "Save Calibration", true, &CTarvixDlg::OnFileSavecalibration);
    AddItem(*file, ID_FILE_LOADCALIBRATION, "Load Calibration", true, &CTarvixDlg::OnFileLoadcalibration);
    AddItem(*file, ID_FILE_IMPORTWEIGHTEDPOSES, "Import Weighted Poses", true, &CTarvixDlg::OnFileImportweightedposes);
    AddItem(*file, ID_FILE_EXPORTWEIGHTEDPOSES, "Export Weighted Poses", true, &CTarvixDlg::OnFileExportweightedposes);
    AddItem(*file, ID_FILE_EXIT, "Exit", true, &CTarvixDlg::OnFileExit);

    QMenu* communications = m_menuBar->addMenu(QStringLiteral("Communications"));
    AddItem(*communications, ID_COMMUNICATIONS_CONNECTROBOT, "Connect Robot", true,
            &CTarvixDlg::OnCommunicationsConnectRobot);

    QMenu* calibration = m_menuBar->addMenu(QStringLiteral("Calibration"));
    AddItem(*calibration, ID_CALIBRATION_CALIBRATE, "Calibrate", true, &CTarvixDlg::OnCalibrationCalibrate);
    AddItem(*calibration, ID_CALIBRATION_SELECTCALIBRATION, "Select Calibration", true,
            &CTarvixDlg::OnCalibrationSelectcalibration);

    QMenu* diagnostics = m_menuBar->addMenu(QStringLiteral("Diagnostics"));
    AddItem(*diagnostics, ID_DIAGNOSTICS_DUMPMODEL, "Dump Model", true, &CTarvixDlg::OnDiagnosticsDumpmodel);
    AddItem(*diagnostics, ID_DIAGNOSTICS_SHOWHIDDENFEATURES, "Show Hidden Features", true,
            &CTarvixDlg::OnDiagnosticsShowhiddenfeatures)
        ->setCheckable(true);
    AddItem(*diagnostics, ID_DIAGNOSTICS_TESTMOMENTS, "Test Moments", true, &CTarvixDlg::OnDiagnosticsTestmoments);
    AddItem(*diagnostics, ID_DIAGNOSTICS_STARTSOLVETHREAD, "Start Solve Thread", true,
            &CTarvixDlg::OnDiagnosticsStartsolvethread);
    AddItem(*diagnostics, ID_DIAGNOSTICS_EXPORTKVFORMATTEDDATA, "Export KV Formatted Data", true,
            &CTarvixDlg::OnDiagnosticsExportKvFormattedData);
    AddItem(*diagnostics, ID_DIAGNOSTICS_RUNTRAJECTORY, "Run Simulated Trajectory", true,
            &CTarvixDlg::OnDiagnosticsRunTrajectory);
    // Enabled at opening only with the developer switch.
    AddItem(*diagnostics, ID_DIAGNOSTICS_GENERATECRASHDUMP, "Generate Crash Dump", false,
            &CTarvixDlg::OnDiagnosticsGeneratecrashdump);

    // The window menu (a right click on the dialog): About and Close.
    m_systemMenu = new QMenu(this);
    // Close is the only entry until OnInitDialog puts About and a separator in front of it.
    QAction* close = m_systemMenu->addAction(QStringLiteral("&Close"));
    connect(close, &QAction::triggered, this, [this] { Guarded("close", [&] { RunExitSequence(); }); });
}

// Gives null for an id that BuildMenu did not add, such as ID_COMMUNICATIONS_CONNECTINSTRUMENT.
// The callers in this class use the result untested, so the items they ask for must stay in the
// menu.
QAction* CTarvixDlg::MenuAction(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QString CTarvixDlg::HostStatusText() const
{
    return m_hostStatus->text();
}

QString CTarvixDlg::RobotStatusText() const
{
    return m_robotStatus->text();
}

QString CTarvixDlg::TitleText()
{
    // In Qt's date format "MM" is the month and "mm" would be minutes, so the capitals matter.
    return QStringLiteral("Tarvix (%1)").arg(kReleaseDate.toString(QStringLiteral("yyyy-MM-dd")));
}

int CTarvixDlg::DoModal()
{
    OnInitDialog();
    // The opening can show a prompt and run events, so the exit sequence may already be over here.
    // Entering exec then would leave a dialog that nothing could end, because RunExitSequence
    // returns at once on its second call. result() is the Accepted that done() stored.
    if (m_exited)
        return result();
    return exec();
}

bool CTarvixDlg::OnInitDialog()
{
    const QString aboutText = QStringLiteral("&About Tarvix...");
    if (!aboutText.isEmpty()) {
        // Both insertions go before the entry that is first at that moment: the separator before
        // Close, then About before the separator, giving About, separator, Close. Each run adds
        // these entries again, so the opening belongs once to each dialog.
        m_systemMenu->insertSeparator(m_systemMenu->actions().value(0));
        QAction* about = new QAction(aboutText, m_systemMenu);
        about->setData(IDM_ABOUTBOX);
        m_systemMenu->insertAction(m_systemMenu->actions().value(0), about);
        connect(about, &QAction::triggered, this, [this] { Guarded("about", [&] { OnAbout(); }); });
    }
    setWindowIcon(m_hIcon);
    setWindowTitle(TitleText());

    if (m_services.IsDevFlagSet(QStringLiteral("ZK_SIM")))
        QorPrompts::Instance().MessageBox(QString::fromLatin1(kSimulatedText), QString::fromLatin1(kCaption),
                                          Prompt::MB_OK);
    if (m_services.IsDevFlagSet(QStringLiteral("CRASH_TEST")))
        MenuAction(ID_DIAGNOSTICS_GENERATECRASHDUMP)->setEnabled(true);

    // Set whether or not the context loads, so a robot link that is opened by hand and then lost
    // still arms the timer.
    m_autoConnect = true;
    // A context that cannot be read leaves the session without a robot reconnect, but the instrument link
    // still starts: the host can reach the program and the operator can connect the robot by hand.
    bool loaded = false;
    // If LoadContext throws, the assignment is never reached and loaded stays false, the same as a
    // plain failure.
    Guarded("OnInitDialog", [&] { loaded = m_services.LoadContext(); });
    // The first connect also goes through the timer: it starts about a second later from the
    // message handler, and OnTimer makes it without prompting.
    if (loaded)
        ArmReconnectTimer();
    Guarded("OnInitDialog", [&] { OnCommunicationsConnectInstrument(); });
    return true;
}

void CTarvixDlg::OnMessage(unsigned message, quint64 wParam, qint64)
{
    // One guard covers the whole switch, so a failure is logged as "OnMessage" whichever message
    // caused it. Unknown messages are ignored.
    Guarded("OnMessage", [&] {
        switch (message) {
        case ManipulatorCalibration::MANIPULATOR_CALIBRATION_RUN: OnManipulatorCalibrationRun(); break;
        case ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE: OnManipulatorCalibrationDone(wParam); break;
        case ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE: OnManipulatorMeasurementDone(wParam); break;
        case UwmRobotConnectionClosed: OnRobotConnectionClosed(); break;
        case WM_TIMER: OnTimer(wParam); break;
        default: break;
        }
    });
}

void CTarvixDlg::OnManipulatorCalibrationRun()
{
    m_calDialogResult = m_services.RunCalibration();
    // The outcome goes on as a posted message, with 1 for success and 0 for failure, so
    // SolutionComplete is called from the DONE handler and not from inside this one. If
    // RunCalibration throws, nothing is posted.
    m_messages.PostMessage(ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, m_calDialogResult ? 1 : 0);
}

void CTarvixDlg::OnManipulatorCalibrationDone(quint64 wParam)
{
    // The result is taken from wParam, not from the member, so the handler works whoever posted
    // the message.
    m_calDialogResult = wParam != 0;
    m_services.SolutionComplete(m_calDialogResult);
}

void CTarvixDlg::OnManipulatorMeasurementDone(quint64 wParam)
{
    // Read once, so the start and end lines are written as a pair even if the switch changes in
    // between.
    const bool verbose = m_services.IsDevFlagSet(QStringLiteral("DEBUG_VERBOSE"));
    if (verbose)
        m_services.LogInfo(QStringLiteral("CTarvixDlg::OnManipulatorMeasurementDone -> start"));
    if (m_services.IsDevFlagSet(QStringLiteral("ZK_SIM")))
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the simulated instrument's pace
    m_services.CalibrationMeasurementComplete(wParam != 0);
    if (verbose)
        m_services.LogInfo(QStringLiteral("CTarvixDlg::OnManipulatorMeasurementDone -> end"));
}

void CTarvixDlg::OnRobotConnectionClosed()
{
    if (m_autoConnect)
        ArmReconnectTimer();
}

void CTarvixDlg::ArmReconnectTimer()
{
    // Keeps what SetTimer reported, which is what IsReconnectTimerArmed returns.
    m_reconnectArmed = m_messages.SetTimer(kReconnectTimer, kReconnectMs);
}

void CTarvixDlg::OnTimer(quint64 id)
{
    if (id != kReconnectTimer)
        return;
    // The timer is killed before anything else, which makes it one-shot: another tick comes only
    // if a path below, or a closed link, arms it again.
    m_messages.KillTimer(kReconnectTimer);
    m_reconnectArmed = false;
    // Covers a tick that arrives after automatic reconnection has been turned off.
    if (!m_autoConnect)
        return;
    if (m_connecting) {
        // A connect is already waiting for its controller: try again once it is over rather than delete the
        // driver it is waiting in.
        ArmReconnectTimer();
        return;
    }
    // A link that is up serves a controller that came back before the tick (a quick restart, or the real one
    // after a stray connection), or will serve the next one; a connect would rebuild the driver and abort the
    // program of whichever controller it serves by then.
    if (m_services.IsRobotLinkUp())
        return;
    ConnectRobot(false);
}

void CTarvixDlg::ConnectRobot(bool promptUser)
{
    // A connect can run nested events while it waits, so a second request may come in during the
    // first; it is dropped here. The menu item is disabled for the same period.
    if (m_connecting)
        return;
    m_connecting = true;
    QAction* connectItem = MenuAction(ID_COMMUNICATIONS_CONNECTROBOT);
    connectItem->setEnabled(false);
    QStringList robotSysInfo;
    // Restores the flag and the menu item on every way out, including an exception from the
    // service. If the flag stayed set, later menu connects would return at once and each tick
    // would only arm the timer again.
    struct Reset
    {
        CTarvixDlg& dialog;
        QAction* item;
        ~Reset()
        {
            dialog.m_connecting = false;
            item->setEnabled(true);
        }
    } reset{ *this, connectItem };
    m_services.ConnectRobot(robotSysInfo, promptUser);
    // Only the first entry is shown; an empty list leaves the label as it was.
    if (!robotSysInfo.isEmpty())
        m_robotStatus->setText(robotSysInfo.first());
}

void CTarvixDlg::OnCommunicationsConnectRobot()
{
    // A connect by hand also turns automatic reconnection on, even when ConnectRobot then returns
    // because another connect is under way.
    m_autoConnect = true;
    ConnectRobot(true);
}

void CTarvixDlg::OnCommunicationsConnectInstrument()
{
    QStringList robotSysInfo;
    // Success without any text leaves the label unchanged, so after opening it would still show
    // kNoHostText.
    if (!m_services.ConnectInstrument(robotSysInfo))
        m_hostStatus->setText(QString::fromLatin1(kNoInstrumentText));
    else if (!robotSysInfo.isEmpty())
        m_hostStatus->setText(robotSysInfo.first());
}

void CTarvixDlg::OnDiagnosticsShowhiddenfeatures()
{
    // Choosing the item from the menu has already toggled its mark; the mark follows the flag in either case.
    m_showHiddenFeatures = !m_showHiddenFeatures;
    // setChecked does not emit triggered, so this cannot call the handler again. The calibration
    // dialog receives the flag when it is created, so a change shows the next time it is opened.
    MenuAction(ID_DIAGNOSTICS_SHOWHIDDENFEATURES)->setChecked(m_showHiddenFeatures);
}

void CTarvixDlg::OnDiagnosticsStartsolvethread()
{
    m_services.StartSolveThreadFromZeroOffsets();
}

void CTarvixDlg::OnDiagnosticsGeneratecrashdump()
{
    // The switch is read again here because the handler is public and can be called without the
    // menu item, whose enabled state was settled at opening.
    CrashTest::GenerateCrashDump(m_services.IsDevFlagSet(QStringLiteral("CRASH_TEST")), QStringLiteral("Tarvix"));
}

void CTarvixDlg::OnAbout()
{
    CAboutDlg about(this);
    DlgFontCode::PreModalWithFont(about, CAboutDlg::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    about.exec();
}

void CTarvixDlg::OnFileExit()
{
    RunExitSequence();
}

void CTarvixDlg::RunExitSequence()
{
    if (m_exited)
        return;
    // Set before the slow steps, so a second request to close that arrives while the robot is
    // disconnecting returns at once.
    m_exited = true;
    // First, so that a robot link closing from here on does not arm the reconnect timer again.
    m_autoConnect = false;
    m_messages.KillTimer(kReconnectTimer);
    m_reconnectArmed = false;
    // Disconnecting and saving are guarded separately: a failed disconnect still lets the context
    // be saved, and a failed save still lets the dialog end.
    Guarded("exit", [&] { m_services.DisconnectRobot(); });
    Guarded("exit", [&] { m_services.SaveContext(); });
    // The base done() is called directly. Calling accept() would lead back to this method, which
    // would return at once because m_exited is set, and the dialog would stay open.
    QDialog::done(QDialog::Accepted);
}

// QDialog::reject is not called, so Escape ends the dialog with Accepted, as the other ways out
// do.
void CTarvixDlg::reject()
{
    Guarded("reject", [&] { RunExitSequence(); });
}

void CTarvixDlg::accept()
{
    Guarded("accept", [&] { RunExitSequence(); });
}

void CTarvixDlg::closeEvent(QCloseEvent* event)
{
    Guarded("close", [&] { RunExitSequence(); });
    // Accepted even when the exit sequence had already run, so the window can always close.
    event->accept();
}

void CTarvixDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns without waiting for a choice; the chosen entry arrives through its triggered
    // signal.
    m_systemMenu->popup(event->globalPos());
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tarvix"));
    auto* layout = new QVBoxLayout(this);
    // Made without a parent; addLayout below hands it to the outer layout, which then owns it.
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("Tarvix Version 1.0"), this), 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
