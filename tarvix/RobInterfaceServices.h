#pragma once
// What the robot interface, the drivers and the instrument link ask of the rest of the application: the log, the
// context save after each pose and solve, the solve thread, the main window's posted messages and robot status
// line, and the quit state. The program passes the application object's services; driver tests pass a small
// stand-in, so a driver runs without a whole application behind it.
#include <QString>
#include <QtGlobal>

namespace Qorcore {
class Log;
}

// The drivers of some controllers call these from their link components' threads: every one is safe from any thread.
class RobInterfaceServices
{
public:
    virtual ~RobInterfaceServices() = default;

    // Writes a line whole, whatever thread it comes from.
    virtual Qorcore::Log& Log() = 0;
    // Writes the default context file under the calibration lock; false when it could not be written (the old one
    // is kept). Shows nothing, so it may run off the user-interface thread.
    virtual bool SaveContext() = 0;
    // Starts a solve of the active calibration on a worker thread and returns at once.
    virtual void StartSolveThread() = 0;
    // Posts one of the main window's messages (1124-1127); dropped when no main window is set.
    virtual bool PostToMainWindow(unsigned message, quint64 wParam, qint64 lParam) = 0;
    // The robot status line; a text set on another thread is shown on the main window's thread, in the order the
    // texts were set.
    virtual void SetRobotStatusText(const QString& text) = 0;
    // Asks the program to end; from then on IsQuitting holds and every wait for a controller ends at once.
    virtual void RequestQuit() = 0;
    // A quit was asked for or the application is shutting down.
    virtual bool IsQuitting() const = 0;
};
