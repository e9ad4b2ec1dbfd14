#pragma once
// The application object: owns, for the whole run, the calibration lock, the calibration map, the robot interface,
// the folders and the application log; prepares them at start-up, runs the main window and frees them at exit.
// Other objects reach it through theApp().
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorLog.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class MessageWindow;
class RobInterface;
class ZKCalDataMap;

class CTarvixApp
{
public:
    CTarvixApp();
    ~CTarvixApp();
    CTarvixApp(const CTarvixApp&) = delete;
    CTarvixApp& operator=(const CTarvixApp&) = delete;

    // Start-up up to the main window: crash hooks, folders, log, purge of old logs. False when the program must
    // end (the socket layer could not start). dataRoot: where "Quorvane/Tarvix/Data/" is made (the per-user data
    // location unless given).
    bool Startup(const QString& programPath, const QString& dataRoot = {});
    // Stops and joins the solve threads, then deletes the robot interface and the map under the calibration lock.
    void CleanUp();
    void PurgeLogFiles(int saveCount);
    void PurgeCalFiles(int saveCount);
    bool LoadContext(const QString& fileName = {});
    bool SaveContext(const QString& fileName = {});
    void StartSolveThread();
    void ArchiveCalibration();

    // The main window's receiver of posted messages (1124-1127) and its robot and host status lines; set by the
    // main dialog (or a headless runner). Posting without a main window is dropped.
    void SetMainWindow(MessageWindow* window) { m_mainWindow = window; }
    bool PostToMainWindow(unsigned message, quint64 wParam = 0, qint64 lParam = 0);
    void SetRobotStatusHandler(std::function<void(const QString&)> handler);
    void SetRobotStatusText(const QString& text);

    CriticalSectionWrapper m_calLock;
    std::unique_ptr<ZKCalDataMap> m_pCalDataMap;
    std::unique_ptr<RobInterface> m_pRobInterface;
    QString m_programFolder;
    QString m_reportFolder;
    QString m_contextFile;
    QString m_dataFolder;
    Qorcore::Log m_log;

private:
    void SolveThread();
    MessageWindow* m_mainWindow = nullptr;
    std::function<void(const QString&)> m_robotStatusHandler;
    std::vector<std::thread> m_solveThreads;
};

// The single application object of the process (set while one exists).
CTarvixApp& theApp();
