#pragma once
// The application's main window: two status lines (measuring-host link, robot link), the menu of file,
// communication, calibration and diagnostics commands, and the receiver of the hand-offs from other threads
// (messages 1124-1127) and of the one-shot reconnect timer. Opening loads the context and starts both links;
// every way of leaving (Exit, closing the window, Escape, Enter) runs the exit sequence, which turns automatic
// reconnection off, disconnects the robot and saves the context before the dialog ends.
#include "platform/MessageWindow.h"

#include <QDateTime>
#include <QDialog>
#include <QIcon>
#include <QString>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class TarvixDlgServices;

class CTarvixDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 102;
    static constexpr int IDC_HOST_STATUS = 1007;
    static constexpr int IDC_ROBOT_STATUS = 1008;
    static constexpr unsigned IDM_ABOUTBOX = 16;

    // Menu 151.
    enum MenuId : int {
        ID_FILE_LOADMODEL = 32777, ID_FILE_SAVEMODEL = 32793, ID_FILE_SAVECONTEXT = 32790,
        ID_FILE_LOADCONTEXT = 32791, ID_FILE_SAVECALIBRATION = 32779, ID_FILE_LOADCALIBRATION = 32778,
        ID_FILE_IMPORTWEIGHTEDPOSES = 32804, ID_FILE_EXPORTWEIGHTEDPOSES = 32803, ID_FILE_EXIT = 32771,
        ID_COMMUNICATIONS_CONNECTROBOT = 32784,
        ID_CALIBRATION_CALIBRATE = 32773, ID_CALIBRATION_SELECTCALIBRATION = 32787,
        ID_DIAGNOSTICS_DUMPMODEL = 32774, ID_DIAGNOSTICS_SHOWHIDDENFEATURES = 32789,
        ID_DIAGNOSTICS_TESTMOMENTS = 32798, ID_DIAGNOSTICS_STARTSOLVETHREAD = 32799,
        ID_DIAGNOSTICS_EXPORTKVFORMATTEDDATA = 32800, ID_DIAGNOSTICS_RUNTRAJECTORY = 32801,
        ID_DIAGNOSTICS_GENERATECRASHDUMP = 32797,
        ID_COMMUNICATIONS_CONNECTINSTRUMENT = 32783,
    };

    // Posted messages and the reconnect timer.
    static constexpr unsigned UwmRobotConnectionClosed = WM_USER + 103; // 1127
    static constexpr quint64 kReconnectTimer = 1;
    static constexpr unsigned kReconnectMs = 1000;

    static constexpr const char* kNoHostText = "No Connection to KV";
    static constexpr const char* kNoRobotText = "No Robot Connected";
    static constexpr const char* kNoInstrumentText = "Could not open instrument connection.";
    static constexpr const char* kSimulatedText = "Simulated measurements activated";
    static constexpr const char* kDumpFileName = "Robot data file.txt";
    static constexpr const char* kTrajectoryFileName = "Export Frames.csv";

    explicit CTarvixDlg(TarvixDlgServices& services, QWidget* parent = nullptr);
    ~CTarvixDlg() override;

    // The modal run: the opening (OnInitDialog), then the dialog's loop until the exit sequence ends it.
    int DoModal();
    bool OnInitDialog();

    // "Tarvix (2014-06-27)": the release date of this build, whatever today's date.
    static QString TitleText();

    // Handlers of the menu and of the messages; public so a headless runner can drive them.
    void OnFileExit();
    void OnCommunicationsConnectRobot();
    void OnCommunicationsConnectInstrument();
    void OnCalibrationSelectcalibration();
    // Opens the manual calibration dialog on the active calibration; the context is saved after Apply.
    void OnCalibrationCalibrate();
    void OnDiagnosticsShowhiddenfeatures();
    void OnDiagnosticsStartsolvethread();
    void OnDiagnosticsGeneratecrashdump();
    void OnDiagnosticsDumpmodel();
    void OnDiagnosticsRunTrajectory();
    // Opens the joint moments test modally (TarvixDlgTestMoments.cpp).
    void OnDiagnosticsTestmoments();
    void OnAbout();

    // File commands and the export (TarvixDlgFileCommands.cpp).
    void OnFileLoadmodel();
    void OnFileSavemodel();
    void OnFileSavecontext();
    void OnFileLoadcontext();
    void OnFileSavecalibration();
    void OnFileLoadcalibration();
    void OnFileExportweightedposes();
    void OnFileImportweightedposes();
    void OnDiagnosticsExportKvFormattedData();
    // Writes the active calibration's stored form to path; the write's result is not reported.
    void ExportKV_Calibration(const QString& path);
    // The time-stamped name of a KV export: the chosen path cut at its last ".", then
    // "_yyyy-mm-dd_h -mm-ss.RobotCal" (the hour left-aligned in two places). Empty when the path holds no ".".
    static QString KvExportPath(const QString& chosen, const QDateTime& now);

    MessageWindow& Messages() { return m_messages; }
    QAction* MenuAction(int id) const;
    QMenuBar* MenuBar() const { return m_menuBar; }
    QMenu* SystemMenu() const { return m_systemMenu; }
    QString HostStatusText() const;
    QString RobotStatusText() const;
    bool IsAutoConnect() const { return m_autoConnect; }
    bool CalDialogResult() const { return m_calDialogResult; }
    bool ShowHiddenFeatures() const { return m_showHiddenFeatures; }
    bool IsReconnectTimerArmed() const { return m_reconnectArmed; }
    bool HasExited() const { return m_exited; }

    // Escape and Enter end the dialog through the exit sequence.
    void reject() override;
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    QAction* AddItem(QMenu& popup, int id, const char* text, bool enabled, void (CTarvixDlg::*handler)());
    void OnMessage(unsigned message, quint64 wParam, qint64 lParam);
    void OnManipulatorCalibrationRun();
    void OnManipulatorCalibrationDone(quint64 wParam);
    void OnManipulatorMeasurementDone(quint64 wParam);
    void OnRobotConnectionClosed();
    void OnTimer(quint64 id);
    void ArmReconnectTimer();
    void ConnectRobot(bool promptUser);
    void RunExitSequence();
    // Runs a handler so that nothing it throws reaches Qt's event loop.
    template <typename F>
    void Guarded(const char* what, F&& body);

    TarvixDlgServices& m_services;
    QLabel* m_hostStatus = nullptr;
    QLabel* m_robotStatus = nullptr;
    bool m_autoConnect = false;
    bool m_calDialogResult = false;
    bool m_showHiddenFeatures = false;
    QIcon m_hIcon;

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_systemMenu = nullptr;
    std::map<int, QAction*> m_actions;
    MessageWindow m_messages;
    bool m_reconnectArmed = false;
    bool m_connecting = false; // a robot connect is under way; its wait may run nested events
    bool m_exited = false;
};

// The About box: icon, "Tarvix Version 1.0" and an OK button.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 100;
    explicit CAboutDlg(QWidget* parent = nullptr);
};
