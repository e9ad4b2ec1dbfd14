#pragma once
// The application object: owns, for the whole run, the calibration lock, the calibration map, the robot interface,
// the folders and the application log; prepares them at start-up, runs the main window and frees them at exit.
// The robot interface, its drivers and the instrument link are handed it as their services; the main dialog gets
// TarvixAppServices on it.
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorLog.h"
#include "tarvix/RobInterfaceServices.h"

#include "platform/TextRelay.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class MessageWindow;
class RobInterface;
class ZKCalDataMap;

class CTarvixApp : public RobInterfaceServices
{
public:
    // Solve archives kept in the data folder, counting the one about to be written; log files kept at start-up,
    // by count and by their bytes together (the newest, the one being written, is always kept), and as many of the
    // archives of full logs. The log being written is capped while the program runs: once it has grown past
    // kLogFileBytes it is moved into an archive in "archived logs" beside it and a new file starts.
    static constexpr int kSavedCalFiles = 200;
    static constexpr int kSavedLogFiles = 20;
    static constexpr qint64 kSavedLogBytes = qint64(100) << 20;
    static constexpr std::uint64_t kLogFileBytes = std::uint64_t(10) << 20;

    CTarvixApp();
    ~CTarvixApp() override;
    CTarvixApp(const CTarvixApp&) = delete;
    CTarvixApp& operator=(const CTarvixApp&) = delete;

    // Start-up up to the main window: crash hooks, folders, log, purge of old logs. False when the program must
    // end. dataRoot: where "Quorvane/Tarvix/Data/" is made (the per-user data location unless given).
    bool Startup(const QString& programPath, const QString& dataRoot = {});
    // Builds the robot interface (and with it the instrument link) on the data folder; the program calls it after
    // Startup and before the main window opens. Kept apart from Startup so that code and tests that need no
    // robot link do not open one.
    void CreateRobInterface();
    // Stops the solve threads (a solve still waiting for the lock is dropped, a running one finishes) and joins
    // them, then deletes the robot interface and the map under the calibration lock.
    void CleanUp();
    void PurgeLogFiles(int saveCount, qint64 saveBytes = kSavedLogBytes);
    void PurgeCalFiles(int saveCount);
    // Reads the context file (the default one unless given) into the map. A file that cannot be read whole falls
    // back to its backup (".bak" beside it, the file as it was before its last save). A missing file without a
    // backup gives the default KUKA context and false. A damaged file is renamed aside (".damaged" and a serial)
    // and the error is logged, shown and returned in error; then, when the backup can be read, it is loaded and the
    // result is true. Otherwise the map in use is kept (or, when it is empty, the defaults of a missing file are
    // used, with the robot type of the robot settings file written last), and the result is false. Never throws.
    bool LoadContext(const QString& fileName = {}, QString* error = nullptr);
    // A context file the user chose: it replaces the context in use only when it is read whole. A damaged one is
    // reported (logged, shown, returned in error) and changes nothing: the file stays where it is and no backup
    // stands in for it. Never throws.
    bool LoadChosenContext(const QString& fileName, QString* error = nullptr);
    // Writes the context through a temporary file that replaces the old one only once complete; the old one
    // becomes the backup. False, with the old file untouched, when it cannot be written; the error is logged and
    // returned in error. Never throws.
    bool SaveContext(const QString& fileName, QString* error = nullptr);
    // The default context file.
    bool SaveContext() override { return SaveContext(QString()); }
    // Starts a solve of the active calibration on a worker thread and returns at once (nothing is started once
    // CleanUp began).
    void StartSolveThread() override;
    // True once CleanUp began: no solve starts any more, and objects that outlive the exit should drop their work.
    bool IsShuttingDown() const { return m_shuttingDown; }
    // Asks the program to end: the main window's loop ends as soon as events run, and from now on every wait for
    // a controller ends at once (it could otherwise hold the program until some controller happened to connect).
    void RequestQuit() override;
    // A quit was asked for or CleanUp began. Safe from any thread.
    bool IsQuitting() const override { return m_quitRequested || m_shuttingDown; }
    // Writes the active calibration to a new archive in the data folder; callers hold the calibration lock.
    void ArchiveCalibration();

    // The main window's receiver of posted messages (1124-1127) and its robot and host status lines; set by the
    // main dialog (or a headless runner), and cleared by it before it goes. Posting without a main window is
    // dropped. Safe from any thread: a status text set on another thread reaches the handler on the thread that
    // installed it, in the order the texts were set.
    void SetMainWindow(MessageWindow* window);
    bool PostToMainWindow(unsigned message, quint64 wParam = 0, qint64 lParam = 0) override;
    void SetRobotStatusHandler(std::function<void(const QString&)> handler);
    void SetRobotStatusText(const QString& text) override;

    // The calibration lock guards the map and everything the robot interface does to it.
    CriticalSectionWrapper& CalLock() { return m_calLock; }
    // Null once CleanUp has run.
    ZKCalDataMap* CalDataMap() const { return m_pCalDataMap.get(); }
    // Null before CreateRobInterface and after CleanUp.
    RobInterface* GetRobInterface() const { return m_pRobInterface.get(); }
    // Folders end with '/'.
    const QString& ProgramFolder() const { return m_programFolder; }
    const QString& ReportFolder() const { return m_reportFolder; }
    const QString& DataFolder() const { return m_dataFolder; }
    // The default context file.
    const QString& ContextFile() const { return m_contextFile; }
    Qorcore::Log& Log() override { return m_log; }

private:
    struct SolveWorker
    {
        std::thread thread;
        std::atomic<bool> finished{ false };
    };

    void SolveThread(SolveWorker& worker);
    // The solve itself, under the calibration lock; true when it succeeded.
    bool Solve();
    void JoinFinishedSolveThreads();
    // Names matching the pattern in the data folder (or in a folder inside it, "folder/pattern"), full paths in
    // ascending name order.
    QStringList DataFilesInNameOrder(const QString& pattern) const;
    // Removes the oldest files of the pattern until saveCount are left and, beyond the newest, their sizes add up
    // to no more than saveBytes.
    void PurgeFiles(const QString& pattern, int saveCount, qint64 saveBytes);
    // The defaults of a missing context file.
    void UseDefaultContext();
    // Takes the calibrations of a context read whole; the robot interface takes its robot type.
    void UseLoadedContext(ZKCalDataMap& loaded);
    void ReportContextError(const QString& text, QString* error);

    CriticalSectionWrapper m_calLock;
    std::unique_ptr<ZKCalDataMap> m_pCalDataMap;
    std::unique_ptr<RobInterface> m_pRobInterface;
    QString m_programFolder;
    QString m_reportFolder;
    QString m_contextFile;
    QString m_dataFolder;
    Qorcore::Log m_log;

    std::mutex m_mainWindowLock;
    MessageWindow* m_mainWindow = nullptr;
    TextRelay m_robotStatus;
    std::mutex m_solveThreadsLock;
    std::list<SolveWorker> m_solveThreads;
    std::atomic<bool> m_shuttingDown{ false };
    std::atomic<bool> m_quitRequested{ false };
};
