/*
 * Forwards the main dialog's requests to the application object, which owns the robot interface,
 * the calibration map and the lock. Robot and instrument calls are passed on only while a robot
 * interface exists; otherwise they return false or do nothing. Calls that run a calibration, zero
 * its offsets or save the context hold the calibration lock while they touch the map.
 */
#include "tarvix/TarvixAppServices.h"

#include "qorcore/foundation/FreeHelpers.h"
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKCalibration.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void TarvixAppServices::SetMainWindow(MessageWindow* window)
{
    m_app.SetMainWindow(window);
}

void TarvixAppServices::SetRobotStatusHandler(std::function<void(const QString&)> handler)
{
    m_app.SetRobotStatusHandler(std::move(handler));
}

bool TarvixAppServices::LoadContext()
{
    return m_app.LoadContext();
}

bool TarvixAppServices::SaveContext()
{
    // Held until the write has returned, so no other holder of the lock can change the map halfway
    // through the save.
    CriticalSectionLock lock(m_app.CalLock());
    return m_app.SaveContext();
}

bool TarvixAppServices::ConnectRobot(QStringList& robotSysInfo, bool promptUser)
{
    // The null test comes first: before CreateRobInterface and after CleanUp the result is false
    // and robotSysInfo stays as the caller passed it.
    return m_app.GetRobInterface() && m_app.GetRobInterface()->ConnectRobot(robotSysInfo, promptUser);
}

bool TarvixAppServices::IsRobotLinkUp()
{
    return m_app.GetRobInterface() && m_app.GetRobInterface()->IsRobotLinkUp();
}

void TarvixAppServices::DisconnectRobot()
{
    if (m_app.GetRobInterface())
        m_app.GetRobInterface()->DisconnectRobot();
}

bool TarvixAppServices::ConnectInstrument(QStringList& robotSysInfo)
{
    return m_app.GetRobInterface() && m_app.GetRobInterface()->ConnectInstrument(robotSysInfo);
}

void TarvixAppServices::SolutionComplete(bool success)
{
    if (m_app.GetRobInterface())
        m_app.GetRobInterface()->SolutionComplete(success);
}

void TarvixAppServices::CalibrationMeasurementComplete(bool success)
{
    if (m_app.GetRobInterface())
        m_app.GetRobInterface()->CalibrationMeasurementComplete(success);
}

bool TarvixAppServices::RunCalibration()
{
    // Unlike StartSolveThread, this runs on the calling thread and keeps the lock until the
    // calibration returns.
    CriticalSectionLock lock(m_app.CalLock());
    if (!m_app.CalDataMap())
        return false;
    return m_app.CalDataMap()->ActiveCal().RunCalibration(false, false);
}

void TarvixAppServices::StartSolveThreadFromZeroOffsets()
{
    {
        // The inner block frees the lock before the solve is started, since the worker takes it
        // itself. Without a map, nothing is zeroed and no solve starts.
        CriticalSectionLock lock(m_app.CalLock());
        if (!m_app.CalDataMap())
            return;
        m_app.CalDataMap()->ActiveCal().Model().ZeroAllOffsets();
    }
    m_app.StartSolveThread();
}

bool TarvixAppServices::WithActiveCal(const std::function<void(ZKCalibration&)>& body)
{
    return WithCalDataMap([&](ZKCalDataMap& map) { body(map.ActiveCal()); });
}

RobInterface* TarvixAppServices::RobotInterface()
{
    return m_app.GetRobInterface();
}

void TarvixAppServices::OpenDocument(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString TarvixAppServices::DataFolder()
{
    return m_app.DataFolder();
}

bool TarvixAppServices::LoadContextFrom(const QString& path)
{
    // A file the user chose that is missing or damaged leaves the context in use as it is: no default and no backup
    // stands in for it, and the file is not moved.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return m_app.LoadChosenContext(path);
}

bool TarvixAppServices::SaveContextAs(const QString& path)
{
    CriticalSectionLock lock(m_app.CalLock());
    // An empty path is refused here because the application reads it as the default context file,
    // which would then be overwritten.
    return !path.isEmpty() && m_app.SaveContext(path);
}

ZKCalDataMap* TarvixAppServices::CalDataMap()
{
    // Returned without locking: callers hold CalLock while they use the map, and must expect null
    // after CleanUp.
    return m_app.CalDataMap();
}

CriticalSectionWrapper& TarvixAppServices::CalLock()
{
    return m_app.CalLock();
}

bool TarvixAppServices::IsDevFlagSet(const QString& name)
{
    // The leading :: picks the global function; without it this method would call itself
    // endlessly.
    return ::IsDevFlagSet(name) != 0;
}

void TarvixAppServices::LogInfo(const QString& text)
{
    m_app.Log().InfoF(text);
}
