#pragma once
// What the main dialog asks of the rest of the application: the context file, the robot and instrument links,
// the completions it hands back to the robot interface, the calibration run and the solve thread, the developer
// switches and the log. The program passes the application object's services (TarvixAppServices); tests pass a
// recording stand-in, so the dialog's logic runs without a robot or a host.
#include <QString>
#include <QStringList>
#include <functional>

class CriticalSectionWrapper;
class MessageWindow;
class RobInterface;
class ZKCalibration;
class ZKCalDataMap;

class TarvixDlgServices
{
public:
    virtual ~TarvixDlgServices() = default;

    // The receiver of the posted messages 1124-1127 and the robot status line (null / empty when the dialog goes).
    virtual void SetMainWindow(MessageWindow* window) = 0;
    virtual void SetRobotStatusHandler(std::function<void(const QString&)> handler) = 0;

    // The default context file; the save takes the calibration lock.
    virtual bool LoadContext() = 0;
    virtual bool SaveContext() = 0;

    virtual bool ConnectRobot(QStringList& robotSysInfo, bool promptUser) = 0;
    virtual void DisconnectRobot() = 0;
    // Whether the robot link is up: serving a controller or ready for the next one.
    virtual bool IsRobotLinkUp() = 0;
    virtual bool ConnectInstrument(QStringList& robotSysInfo) = 0;
    virtual void SolutionComplete(bool success) = 0;
    virtual void CalibrationMeasurementComplete(bool success) = 0;

    // RunCalibration (no direct search, no largest residual) on the active calibration under the lock.
    virtual bool RunCalibration() = 0;
    // Zeroes every offset of the active model under the lock, then starts the solve thread.
    virtual void StartSolveThreadFromZeroOffsets() = 0;

    // Runs the body with the active calibration under the calibration lock; false (the body not run) when the
    // application has no calibration map.
    virtual bool WithActiveCal(const std::function<void(ZKCalibration&)>& body) = 0;
    // Opens a file the user is meant to read the way the desktop opens that kind of file.
    virtual void OpenDocument(const QString& path) = 0;
    // Where the program writes the reports the user asks for.
    virtual QString DataFolder() = 0;
    // A context file the user chose, read or written under the calibration lock.
    virtual bool LoadContextFrom(const QString& path) = 0;
    virtual bool SaveContextAs(const QString& path) = 0;
    // The calibration map (null once the application has freed it) and the lock that guards it.
    virtual ZKCalDataMap* CalDataMap() = 0;
    virtual CriticalSectionWrapper& CalLock() = 0;
    // Runs the body on the calibration map under the calibration lock; false (the body not run) when the map is gone.
    bool WithCalDataMap(const std::function<void(ZKCalDataMap&)>& body);

    // The application's robot interface, for the diagnostics that ask it what a controller would; null when the
    // application has none.
    virtual RobInterface* RobotInterface() { return nullptr; }

    virtual bool IsDevFlagSet(const QString& name) = 0;
    virtual void LogInfo(const QString& text) = 0;
};
