/*
 * Serves a robot controller's requests: it owns the robot driver and the instrument link and works
 * on the active calibration of a shared map. ConnectRobot builds the driver for a robot type,
 * reads that type's settings file and then connects; disconnecting writes the file while the
 * driver still exists. Calibration work runs under m_calLock, which has to be re-entrant because
 * methods holding it call others that take it. Measurement and frame requests go to the
 * instrument, and a solve is started, after the lock is released. Their results come back through
 * the Complete methods, which save the context and then tell the driver.
 */
#include "tarvix/RobInterface.h"

#include "tarvix/RobInterfaceServices.h"
#include "tarvix/Robot.h"
#include "tarvix/RobotDrivers.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKCalibration.h"
#include "tarvix/ZKInstrument.h"
#include "tarvix/ZKToolData.h"

#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SixDOFVector.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/math/GenVec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <atomic>
#include <cmath>

IMPLEMENT_DYNAMIC(RobInterface, CObject)

namespace {

bool Verbose()
{
    return IsDevFlagSet(QStringLiteral("DEBUG_VERBOSE")) != 0;
}

// A controller pose: X, Y, Z and A about z, B about y, C about x.
Transform PoseTransform(double x, double y, double z, double A, double B, double C)
{
    // Transform takes the angles about x, y and z before the position, so the controller's angles
    // are passed in reverse: A = 90 with B = C = 0 becomes Transform(0, 0, 90, x, y, z).
    return Transform(C, B, A, x, y, z);
}

// Controller ids are 32-bit, the map's 16-bit: an id outside 0..65535 names nothing (-1 must not become 65535).
bool ToId(int value, WORD& id)
{
    // The check has to come before the cast, which keeps only the low 16 bits: 70000 would
    // otherwise turn into the valid-looking id 4464. On failure id is left as it was.
    if (value < 0 || value > 0xFFFF)
        return false;
    id = WORD(value);
    return true;
}

bool IsActiveId(const ZKCalibration& cal, int calId)
{
    // The comparison is made in int so that the controller's number is not narrowed: 65541 does
    // not pass for calibration 5.
    return int(cal.m_calibrationId) == calId;
}

bool FindTool(ZKCalibration& cal, int toolNo, ZKToolData& td)
{
    return toolNo >= 0 && toolNo <= 0xFFFF && cal.m_toolDataMap.GetToolData(toolNo, td);
}

// The counter of the "ABB_TEST" position checks, shared by every call in the process.
std::atomic<int> g_positionCheckCounter{ 0 };

} // namespace

// Gives every robot type a settings file of its own, since the file holds the driver's data. An
// unknown type yields an empty name, which LoadSettings and SaveSettings take as a sign to do
// nothing.
QString RobInterface::SettingsFileNameOf(int robotType)
{
    switch (robotType) {
    case Simulation: return QStringLiteral("ZKRobotInterface_Simulation.bin");
    case Abb: return QStringLiteral("ZKRobotInterface_ABB.bin");
    case Kuka: return QStringLiteral("ZKRobotInterface_Kuka.bin");
    case Fanuc: return QStringLiteral("ZKRobotInterface_Fanuc.bin");
    default: return QString();
    }
}

// Returns the type whose settings file was modified last, or -1 when none exists. It walks the
// types from Simulation to Fanuc as consecutive numbers, so a new type has to fall inside that
// range to be found. With equal times the lower type wins, because only a strictly later file
// replaces the choice.
int RobInterface::RobotTypeOfNewestSettings(const QString& dataFolder)
{
    int newest = -1;
    QDateTime newestTime;
    for (int type = Simulation; type <= Fanuc; ++type) {
        const QFileInfo info(dataFolder + SettingsFileNameOf(type));
        if (info.isFile() && (newest < 0 || info.lastModified() > newestTime)) {
            newest = type;
            newestTime = info.lastModified();
        }
    }
    return newest;
}

// The map and the lock are kept by address, not copied, so both have to outlive this object.
RobInterface::RobInterface(ZKCalDataMap& calDataMap, CriticalSectionWrapper& calLock, QString dataFolder,
                           RobInterfaceServices& services)
    : m_services(services), m_calDataMap(&calDataMap), m_calLock(&calLock), m_dataFolder(std::move(dataFolder))
{
    m_instrument = std::make_unique<ZKInstrument>(this, calDataMap, calLock, services);
}

// This form has no instrument, calibration map or lock. The null tests on m_instrument and
// m_calDataMap elsewhere let those methods run in such an object.
RobInterface::RobInterface(RobInterfaceServices& services) : m_services(services) {}

RobInterface::~RobInterface()
{
    // This comes first because saving the settings needs the driver, whose data is part of the
    // file.
    DisconnectRobot();
    // The driver goes first: its component's thread may still be inside a service that uses the instrument link.
    ReplaceDriver(nullptr);
    m_instrument.reset();
}

// Holds other threads off the instrument link for the lifetime of the object, so every way out of
// the scope reopens it. Without an instrument it does nothing.
RobInterface::OtherThreadsHeldOff::OtherThreadsHeldOff(const RobInterface& robInterface)
    : m_instrument(robInterface.m_instrument.get())
{
    if (m_instrument)
        m_instrument->CloseToOtherThreads();
}

RobInterface::OtherThreadsHeldOff::~OtherThreadsHeldOff()
{
    if (m_instrument)
        m_instrument->ReopenToOtherThreads();
}

// Swaps the driver while other threads are held off. The flag is false during the whole swap and
// becomes true only once a new driver is in place; passing null just removes the old one.
void RobInterface::ReplaceDriver(std::unique_ptr<Robot> driver)
{
    const OtherThreadsHeldOff heldOff(*this);
    m_hasDriver = false;
    // Resetting first means m_robot is already null while the old driver's destructor runs. A bare
    // move assignment would show the new driver to anything called from that destructor.
    m_robot.reset();
    m_robot = std::move(driver);
    m_hasDriver = m_robot != nullptr;
}

// Requires a driver; DisconnectRobot tests for one before calling.
void RobInterface::DisconnectDriver()
{
    const OtherThreadsHeldOff heldOff(*this);
    m_robot->DisconnectRobot();
}

void RobInterface::Serialize(CArchive& ar)
{
    // The driver's data precedes the version byte, and this order is the file format. Reading
    // therefore needs the same kind of driver in place as when the file was written, which is why
    // EstablishDriver runs before LoadSettings.
    if (m_robot)
        m_robot->Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

// ---- connection and settings ----

bool RobInterface::ConnectInstrument(QStringList& robotSysInfo)
{
    return m_instrument && m_instrument->ActivateVirtualLink(robotSysInfo);
}

void RobInterface::ClearPendingRequest()
{
    if (m_instrument)
        m_instrument->ClearMeasurementRequest();
}

bool RobInterface::IsMeasurementPending() const
{
    return m_instrument && m_instrument->IsRequestPending();
}

// Changes the robot type from outside a connect. ConnectRobot calls EstablishDriver directly,
// since its own m_connecting flag would make this method refuse.
bool RobInterface::SetRobotTypeAndEstablish(int rt)
{
    if (m_connecting) {
        m_services.Log().Warning(
            QStringLiteral("RobInterface::SetRobotTypeAndEstablish: a robot connect is in progress; type %d not set"),
            rt);
        return false;
    }
    return EstablishDriver(rt);
}

bool RobInterface::EstablishDriver(int rt)
{
    // A type outside the known range falls back to the simulation, so a value such as 99 still
    // gives a usable driver type.
    const int robotType = (rt < Simulation || rt > Fanuc) ? Simulation : rt;
    m_robotType = robotType;
    // The old driver's settings are saved here under the old file name, so m_settingsFileName may
    // change only after this call. The old driver is then destroyed before the new one is made,
    // and the two never exist side by side.
    DisconnectRobot();
    ReplaceDriver(nullptr);
    ReplaceDriver(MakeRobotDriver(robotType, this, m_services));
    m_settingsFileName = SettingsFileNameOf(robotType);
    return m_robot != nullptr;
}

// Establishes the driver, loads its settings and connects, in that order. A cancelled selection
// returns before the present driver is touched.
bool RobInterface::ConnectRobot(QStringList& robotSysInfo, bool promptUser)
{
    // A driver's connect lets events through while it waits for its controller; a second connect dispatched
    // meanwhile would delete the driver whose wait is still running.
    if (m_connecting) {
        m_services.Log().Warning(QStringLiteral("RobInterface::ConnectRobot: a robot connect is already in progress; "
                                                "this one is ignored"));
        return false;
    }
    // Clears the flag on every return path; a flag left set would block all later connects and
    // type changes.
    struct ConnectingScope
    {
        explicit ConnectingScope(bool& flag) : m_flag(flag) { m_flag = true; }
        ~ConnectingScope() { m_flag = false; }
        bool& m_flag;
    } scope(m_connecting);

    // The selection works on local copies, so m_robotType changes only in EstablishDriver, after
    // the user has confirmed.
    int robotType = m_robotType;
    bool resetConnection = false;
    if (promptUser && m_robotSelection) {
        if (!m_robotSelection(robotType, resetConnection))
            return false;
    }
    if (!EstablishDriver(robotType))
        return false;
    // The settings are read into the new driver before it connects, so that the connection uses
    // them.
    LoadSettings();
    ClearPendingRequest();
    return m_robot->ConnectRobot(robotSysInfo, resetConnection);
}

bool RobInterface::IsRobotLinkUp() const
{
    return m_robot && m_robot->IsLinkUp();
}

void RobInterface::DisconnectRobot()
{
    // Settings are saved before the driver is disconnected. A pending measurement request is
    // dropped even when there is no driver.
    if (m_robot) {
        SaveSettings();
        DisconnectDriver();
    }
    ClearPendingRequest();
}

QString RobInterface::SettingsPath() const
{
    // Folder and name are joined without a separator, so the data folder has to end with one.
    return QorFormat(QStringLiteral("%s%s"), m_dataFolder, m_settingsFileName);
}

void RobInterface::LoadSettings()
{
    if (m_settingsFileName.isEmpty())
        return;
    const QString path = SettingsPath();
    // The result decides what follows: 0 means defaults are in use, 1 means the file was read, and
    // anything else is treated as an incompatible file. The language is loaded in the first two
    // cases only, since the third ends the program.
    switch (QorSerialize::ReadUsingSerialize(path, this)) {
    case 0:
        QorPrompts::Instance().MessageBox(
            QorLang[QStringLiteral("Program defaults restored and settings file created.")], QString(),
            Prompt::MB_OK | Prompt::MB_ICONINFORMATION);
        QorLang.LoadLanguage();
        break;
    case 1: QorLang.LoadLanguage(); break;
    default: {
        // The unreadable file is moved to an unused name so that it is kept, and so that the next
        // start finds no settings file and falls back to defaults.
        QString renamed;
        QorSerialize::MakeUniquePath(path, renamed);
        if (!QFile::rename(path, renamed))
            m_services.Log().Error(QStringLiteral("RobInterface: could not rename the settings file %s to %s"), path,
                                   renamed);
        QorPrompts::Instance().MessageBox(
            QorFormat(QStringLiteral("Settings file not compatible with this version.  File renamed to:\n%s\nWhen "
                                     "you restart the program, default settings will be restored."),
                      renamed),
            QString(), Prompt::MB_OK | Prompt::MB_ICONERROR);
        // A quit handler set on this object takes precedence over the general one of the services.
        if (m_quitRequest)
            m_quitRequest();
        else
            m_services.RequestQuit();
        break;
    }
    }
}

void RobInterface::SaveSettings()
{
    if (m_settingsFileName.isEmpty())
        return;
    // Codes 0 and 2 are failures to open and to write, and each is reported to the user; other
    // results pass silently. The missing language entries are saved whatever the outcome.
    switch (QorSerialize::WriteUsingSerialize(SettingsPath(), *this)) {
    case 0:
        QorPrompts::Instance().MessageBox(QorLang[QStringLiteral("Could not open settings file for writing.")],
                                          QString(), Prompt::MB_OK);
        break;
    case 2:
        QorPrompts::Instance().MessageBox(QorLang[QStringLiteral("Error writing settings file.")], QString(),
                                          Prompt::MB_OK);
        break;
    default: break;
    }
    QorLang.SaveMissingIfNeeded();
}

// ---- opening, selecting, closing, clearing ----

void RobInterface::OpenCalibration(int calId)
{
    if (!HasDriver())
        return;
    CriticalSectionLock lock(*m_calLock);
    // The map gets the current robot type before the calibration is opened. An id the map refuses
    // is only logged, and the pending request is dropped in either case.
    m_calDataMap->m_robotType = m_robotType;
    if (!m_calDataMap->OpenCalibration(calId))
        m_services.Log().Warning(QStringLiteral("RobInterface::OpenCalibration: Calibration[%d] is not a valid id"),
                                 calId);
    ClearPendingRequest();
}

// Makes calId the active calibration, doing nothing if it already is. The validity test comes
// after the switch, so a false result for an invalid calibration still leaves that calibration
// active.
bool RobInterface::SelectCalibration(int calId, bool verifyCalValid)
{
    if (!HasDriver())
        return false;
    CriticalSectionLock lock(*m_calLock);
    if (!IsActiveId(m_calDataMap->ActiveCal(), calId)) {
        if (!m_calDataMap->SetActiveCal(calId)) {
            m_services.Log().Info(QStringLiteral("RobInterface::SelectCalibration: Calibration[%d] is not available"),
                                  calId);
            return false;
        }
    }
    if (verifyCalValid && !m_calDataMap->ActiveCal().IsValid()) {
        m_services.Log().Info(QStringLiteral("RobInterface::SelectCalibration: Calibration[%d] is not valid"), calId);
        return false;
    }
    return true;
}

void RobInterface::CloseCalibration(int calId, int calStatus)
{
    if (!HasDriver())
        return;
    {
        // The inner block ends the lock before the context is saved, so this method does not hold
        // it during the save.
        CriticalSectionLock lock(*m_calLock);
        m_calDataMap->CloseCalibration(calId, calStatus);
        ClearPendingRequest();
    }
    m_services.SaveContext();
}

void RobInterface::ClearCalibration(int calId)
{
    if (!HasDriver())
        return;
    CriticalSectionLock lock(*m_calLock);
    m_calDataMap->ClearCalibration(calId);
    ClearPendingRequest();
}

// ---- tools and solving ----

bool RobInterface::AddToolData(int calId, int toolNo, double x, double y, double z, double A, double B, double C,
                               double mass, double cx, double cy, double cz, double jx, double jy, double jz)
{
    WORD toolId = 0;
    if (!ToId(toolNo, toolId))
        return false;
    // Tools are added to the active calibration only; a request naming another one is refused and
    // does not switch to it.
    CriticalSectionLock lock(*m_calLock);
    ZKCalibration& cal = m_calDataMap->ActiveCal();
    if (!IsActiveId(cal, calId))
        return false;
    ZKToolData td;
    td.m_toolNo = toolId;
    td.m_transform = PoseTransform(x, y, z, A, B, C);
    td.m_mass = mass;
    td.m_cm = Vector(cx, cy, cz);
    td.m_j = Vector(jx, jy, jz);
    // The pose is stored a second time as segment values, because GetToolFrame reads the segment
    // while SolveCalibration reads m_transform; both have to describe the same tool. Rotation is
    // held in x, y, z order, hence C, B, A. The offsets start at zero, as nothing has been solved
    // for this tool yet.
    Segment6DOF& segment = *td.m_pToolSegment;
    segment.nominalValues.Translation = Vector(x, y, z);
    segment.nominalValues.Rotation = Vector(C, B, A);
    segment.offsetValues.Zero();
    segment.Name = QorFormat(QStringLiteral("[ Tool %d ]"), toolNo);
    cal.m_toolDataMap.AddToolData(td);
    return true;
}

void RobInterface::SolveCalibration(int calId, int calMode, double x, double y, double z, double A, double B, double C)
{
    (void)calId; // the active calibration is solved, whatever the controller names
    // The mode packs four hexadecimal digits: base in the lowest, then robot, tool and the offsets
    // to zero. For example 0x3121 gives base 1, robot 2, tool 1 and zeroing 3, which clears the
    // base and manipulator offsets.
    const int baseMode = calMode & 0xF;
    const int robotMode = (calMode >> 4) & 0xF;
    const int toolMode = (calMode >> 8) & 0xF;
    // A mode outside the known ones would give a solve without variables or with meaningless ones: it is refused
    // and the controller hears of a failed solve, with the model untouched.
    if (calMode < 0 || calMode > 0xFFFF || baseMode > 1 || robotMode > 3 || toolMode > 2) {
        m_services.Log().Warning(QStringLiteral("RobInterface::SolveCalibration: calibration mode 0x%04X is not valid; "
                                                "nothing is solved"),
                                 unsigned(calMode));
        m_services.PostToMainWindow(ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, 0, 0);
        return;
    }
    {
        CriticalSectionLock lock(*m_calLock);
        ZKCalibration& cal = m_calDataMap->ActiveCal();
        Manipulator& model = cal.Model();

        // The controller sends the base frame; the model keeps its inverse.
        SixDOFVector& base = model.GetBase().nominalValues;
        // The frame is built from the controller's values, inverted in place and split back into
        // six components. With no rotation, a base at (100, 0, 0) is stored as (-100, 0, 0).
        // GetBaseFrame undoes this.
        base.Translation = Vector(x, y, z);
        base.Rotation = Vector(C, B, A);
        Transform inverse;
        base.ComputeTransform(inverse);
        inverse.Invert(&inverse);
        base.Set(inverse);

        ZKToolData td;
        // Puts the calibration's own tool and its load into the model. The offsets are cleared
        // because after a solve the stored transform already includes them, and they would
        // otherwise count twice. Without a record the model keeps its present tool and load.
        if (cal.m_toolDataMap.GetToolData(cal.m_toolId, td)) {
            model.ToolLoad.Mass = td.m_mass;
            model.ToolLoad.CG = td.m_cm;
            Segment6DOF& tool = model.GetTool();
            tool.nominalValues.Set(td.m_transform);
            tool.offsetValues.Zero();
        }

        cal.baseCalMode = baseMode;
        cal.robotCalMode = robotMode;
        cal.toolCalMode = toolMode;

        // The range check above limits this to 0 to 15. Bit 8 stands for all three groups and
        // overrides the others, so 9 becomes 7 and clears base, manipulator and tool offsets.
        int zeroing = calMode >> 12;
        if (zeroing & 8)
            zeroing = 7;
        if (zeroing & 1)
            model.ZeroBaseOffsets();
        if (zeroing & 2)
            model.ZeroManipOffsets();
        if (zeroing & 4)
            model.ZeroToolOffsets();
    }
    // Started after the block has released the lock, so the solving thread can take it without
    // waiting for this method.
    m_services.StartSolveThread();
}

bool RobInterface::RequestMeasurement(int calId, int toolNo, int pointId, double x, double y, double z, double A,
                                      double B, double C, double a1, double a2, double a3, double a4, double a5,
                                      double a6, int tcpMode)
{
    const bool verbose = Verbose();
    if (verbose)
        m_services.Log().Info(QStringLiteral("RobInterface::RequestMeasurement -> start"));
    ZKRequestMeasurement request;
    request.m_calibrationId = calId;
    request.m_toolId = toolNo;
    request.m_poseIndex = pointId;
    request.m_jointValues.SetSize(6, 1);
    const double joints[6] = { a1, a2, a3, a4, a5, a6 };
    for (int i = 0; i < 6; ++i)
        request.m_jointValues[i] = joints[i];
    {
        CriticalSectionLock lock(*m_calLock);
        ZKCalibration& cal = m_calDataMap->ActiveCal();
        // The result becomes a pose of the active calibration; a request naming another one would file the
        // pose under the wrong calibration.
        if (!IsActiveId(cal, calId)) {
            m_services.Log().Warning(QStringLiteral("RobInterface::RequestMeasurement: Calibration[%d] is not the "
                                                    "active calibration (%d); no measurement requested"),
                                     calId, int(cal.m_calibrationId));
            return false;
        }
        // In mode 1 the target frame is computed from the six joint angles, which also leaves the
        // model at those joints. Any other mode takes the frame from x to C. The joint values
        // travel with the request either way.
        if (tcpMode == 1) {
            if (verbose)
                m_services.Log().Info(QStringLiteral("RobInterface::RequestMeasurement -> use angles"));
            Manipulator& model = cal.Model();
            model.SetJointValues(request.m_jointValues);
            model.ForwardKinematics();
            request.m_requestedFrame = model.ToolInPart;
        } else {
            if (verbose)
                m_services.Log().Info(QStringLiteral("RobInterface::RequestMeasurement -> use TCP"));
            request.m_requestedFrame = PoseTransform(x, y, z, A, B, C);
        }
    }
    if (verbose)
        m_services.Log().Info(QStringLiteral("RobInterface::RequestMeasurement -> done (call ZKInstrument)"));
    // Called after the lock is released. The result is false without an instrument, and otherwise
    // whatever the instrument answers.
    return m_instrument && m_instrument->RequestMeasurement(request);
}

// ---- completions ----

void RobInterface::CalibrationMeasurementComplete(bool success)
{
    // A measuring campaign takes hours: each pose is on disk before the controller moves on to the next one, so a
    // crash costs at most the pose being measured.
    if (success && m_calDataMap)
        m_services.SaveContext();
    if (m_robot)
        m_robot->CalibrationMeasurementComplete(success);
}

// Finishes a solve in three steps: record the solved tool under the lock, save the context, then
// inform the driver. After a failed solve the tool record stays untouched, but the figures held in
// the calibration are still passed on.
void RobInterface::SolutionComplete(bool success)
{
    double rms = 0.0;
    double robustness = 0.0;
    if (m_robot) {
        CriticalSectionLock lock(*m_calLock);
        ZKCalibration& cal = m_calDataMap->ActiveCal();
        if (success) {
            // The solved tool becomes the calibration's record of its tool.
            const Segment6DOF& tool = cal.Model().GetTool();
            // The solved pose is the sum of nominal and offset, component by component: a nominal
            // z of 200 with an offset of 0.5 is recorded as 200.5.
            const Vector t = tool.nominalValues.Translation + tool.offsetValues.Translation;
            const Vector r = tool.nominalValues.Rotation + tool.offsetValues.Rotation;
            ZKToolData td;
            // The existing record is fetched first so that its mass, centre of mass and inertia
            // survive; only the number, the transform and the segment are replaced.
            cal.m_toolDataMap.GetToolData(cal.m_toolId, td);
            td.m_toolNo = cal.m_toolId;
            td.m_transform = Transform(r.x, r.y, r.z, t.x, t.y, t.z);
            *td.m_pToolSegment = tool;
            cal.m_toolDataMap.AddToolData(td);
        }
        rms = cal.posRMS;
        robustness = cal.robustness;
    }
    // The solved calibration, as the controller is about to hear of it, is on disk first; so is a solve that no
    // controller asked for.
    if (m_calDataMap)
        m_services.SaveContext();
    if (m_robot)
        m_robot->SolutionComplete(success, rms, robustness);
}

// ---- frames ----

bool RobInterface::InstallTool(ZKCalibration& cal, int toolNo)
{
    return toolNo >= 0 && toolNo <= 0xFFFF && cal.ApplyToolToModel(toolNo);
}

// Gives the tool frame as nominal plus offset values. It neither switches calibrations nor asks
// for a valid one, so it also works before a solve. A tool without a record is answered with the
// tool now in the model.
bool RobInterface::GetToolFrame(int calId, int toolNo, ZKToolData& td, SixDOFVector& v)
{
    CriticalSectionLock lock(*m_calLock);
    ZKCalibration& cal = m_calDataMap->ActiveCal();
    if (!IsActiveId(cal, calId))
        return false;
    if (!FindTool(cal, toolNo, td))
        *td.m_pToolSegment = cal.Model().GetTool();
    v = td.m_pToolSegment->nominalValues;
    v += td.m_pToolSegment->offsetValues;
    return true;
}

bool RobInterface::GetBaseFrame(int calId, SixDOFVector& v)
{
    {
        CriticalSectionLock lock(*m_calLock);
        // SelectCalibration takes the same lock again on this thread. Holding it here as well
        // keeps the active calibration from changing between the selection and the reading of its
        // base.
        if (!SelectCalibration(calId, true))
            return false;
        const Segment6DOF& base = m_calDataMap->ActiveCal().Model().GetBase();
        v = base.nominalValues;
        v += base.offsetValues;
    }
    // The model keeps the inverse of the frame the controller gave: invert it back.
    Transform frame;
    v.ComputeTransform(frame);
    frame.Invert(&frame);
    v.Set(frame);
    return true;
}

// Common path of the tool and flange services: select the calibration, install the tool, set the
// joints and compute the model. It leaves the model at these joints, which SetRefinedFlangeFrame
// relies on. The outputs are written only when the calibration could be selected.
bool RobInterface::RefinedToolFrame(int calId, int toolNo, const double (&joints)[6], bool verifyCalValid, Vector& t,
                                    Vector& r, int& momentPolarity)
{
    CriticalSectionLock lock(*m_calLock);
    if (!SelectCalibration(calId, verifyCalValid))
        return false;
    ZKCalibration& cal = m_calDataMap->ActiveCal();
    InstallTool(cal, toolNo);
    Manipulator& model = cal.Model();
    GenVec values(6, 1);
    for (int i = 0; i < 6; ++i)
        values[i] = joints[i];
    model.SetJointValues(values);
    model.ForwardKinematics();
    model.ToolInPart.GetTranslationRotation(t, r);
    // Taken after the forward kinematics, so that the polarity is asked of the model in the
    // requested position.
    momentPolarity = GetMomentPolarityInJointDirection();
    return true;
}

bool RobInterface::GetRefinedTcpFrame(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5,
                                      double a6, Vector& t, Vector& r, int& momentPolarity)
{
    return RefinedToolFrame(calId, toolNo, { a1, a2, a3, a4, a5, a6 }, true, t, r, momentPolarity);
}

bool RobInterface::GetDeflectionData(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5,
                                     double a6, Vector& t, Vector& r, int& momentPolarity)
{
    const bool verbose = Verbose();
    if (verbose)
        m_services.Log().Info(QStringLiteral("GetDeflectionData -> start"));
    // Passing false admits a calibration that is not marked valid, which GetRefinedTcpFrame
    // refuses.
    const bool ok = RefinedToolFrame(calId, toolNo, { a1, a2, a3, a4, a5, a6 }, false, t, r, momentPolarity);
    if (verbose)
        m_services.Log().Info(ok ? QStringLiteral("GetDeflectionData -> done (true)")
                                 : QStringLiteral("GetDeflectionData -> done (false)"));
    return ok;
}

bool RobInterface::SetRefinedFlangeFrame(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5,
                                         double a6, Vector& t, Vector& r)
{
    ZKRequestFrame request;
    {
        // The lock spans both steps, since another thread could otherwise move the model between
        // computing it and reading the flange. The tool position first put into t and r is
        // overwritten by the flange's, and the polarity is not used.
        CriticalSectionLock lock(*m_calLock);
        int polarity = 0;
        if (!RefinedToolFrame(calId, toolNo, { a1, a2, a3, a4, a5, a6 }, true, t, r, polarity))
            return false;
        const Transform& flange = m_calDataMap->ActiveCal().Model().GetFlange().segmentToPart;
        flange.GetTranslationRotation(t, r);
        request.m_frame = flange;
    }
    // Not under the lock: from another thread the send waits for the link's thread, which may need the lock.
    // The host may be absent: the frame is only information for it, so the service succeeds regardless.
    if (m_instrument)
        m_instrument->RequestFrame(request);
    return true;
}

// ---- inverse kinematics ----

int RobInterface::RefineTargetPoint(int calId, int toolNo, double x, double y, double z, double A, double B, double C,
                                    GenVec& joints, int& momentPolarity)
{
    // Finds the joint angles that bring the tool to the given pose. On entry joints holds the
    // values the model starts from, on success the solution; the result code tells a missing
    // calibration, a missing tool and a failed solve apart.
    CriticalSectionLock lock(*m_calLock);
    if (!SelectCalibration(calId, true))
        return kNotAvailable;
    ZKCalibration& cal = m_calDataMap->ActiveCal();
    if (!InstallTool(cal, toolNo))
        return kToolNotFound;
    Manipulator& model = cal.Model();
    model.SetJointValues(joints);

    // A local copy, so whatever the solver does with its settings does not reach the calibration.
    ManipulatorInverseSolverParameters settings = cal.InverseSolverSettings();

    const Transform target = PoseTransform(x, y, z, A, B, C);
    CStringArray messages;
    const bool abbTest = IsDevFlagSet(QStringLiteral("ABB_TEST")) != 0;
    const auto logFrame = [this](const QString& label, const Transform& frame) {
        const Vector t = frame.GetTranslation();
        const Vector r = frame.GetRotation();
        m_services.Log().Info(QStringLiteral("    %s XYZ[%0.6lf, %0.6lf, %0.6lf], ABC[%0.6lf, %0.6lf, %0.6lf]"), label,
                              t.x, t.y, t.z, r.z, r.y, r.x);
    };
    const auto logJoints = [this](const GenVec& values) {
        // Starts with zeros, so a vector shorter than six is logged with zeros at the end and a
        // longer one is cut.
        double j[6] = { 0, 0, 0, 0, 0, 0 };
        for (int i = 0; i < 6 && i < values.GetSize(); ++i)
            j[i] = values[i];
        m_services.Log().Info(QStringLiteral("    Joints [%0.6lf, %0.6lf, %0.6lf, %0.6lf, %0.6lf, %0.6lf]"), j[0], j[1],
                              j[2], j[3], j[4], j[5]);
    };

    if (!model.InverseKinematics(target, settings, messages)) {
        m_services.Log().Info(QStringLiteral("OnRefineTargetPoint: Invalid kinematic solution"));
        if (abbTest) {
            model.GetJointValues(joints);
            logFrame(QStringLiteral("TcpTarget"), target);
            logJoints(joints);
        }
        for (qint64 i = 0; i < messages.GetSize(); ++i)
            m_services.Log().InfoF(messages.GetAt(i));
        return kNoSolution;
    }
    if (abbTest) {
        model.ForwardKinematics();
        // A height above 199 restarts the count: that point is logged as 0 and the next as 1,
        // because fetch_add returns the value before the increment.
        if (model.ToolInPart.GetTranslation().z > 199.0)
            g_positionCheckCounter = 0;
        m_services.Log().Info(QStringLiteral("OnRefineTargetPoint position check; Point[%d]"),
                              g_positionCheckCounter.fetch_add(1));
        GenVec solved;
        model.GetJointValues(solved);
        logJoints(solved);
        logFrame(QStringLiteral("TcpTarget"), target);
        logFrame(QStringLiteral("TcpInBase"), model.ToolInBase);
        logFrame(QStringLiteral("TcpInPart"), model.ToolInPart);
    }
    model.GetJointValues(joints);
    momentPolarity = GetMomentPolarityInJointDirection();
    return kSuccess;
}

bool RobInterface::SetJointRanges(double j1Minus, double j1Plus, double j2Minus, double j2Plus, double j3Minus,
                                  double j3Plus, double j4Minus, double j4Plus, double j5Minus, double j5Plus,
                                  double j6Minus, double j6Plus, double j7Minus, double j7Plus)
{
    // The method applies all limits or none: it collects the variable joints, checks their pairs
    // and only then writes. Only pairs that will be used are checked, so a six-joint robot is not
    // refused for an odd seventh pair.
    const double ranges[7][2] = { { j1Minus, j1Plus }, { j2Minus, j2Plus }, { j3Minus, j3Plus }, { j4Minus, j4Plus },
                                  { j5Minus, j5Plus }, { j6Minus, j6Plus }, { j7Minus, j7Plus } };
    CriticalSectionLock lock(*m_calLock);
    Manipulator& model = m_calDataMap->ActiveCal().Model();
    // The n-th variable joint takes the n-th pair; joints beyond the seventh keep their limits (the controller sends
    // seven pairs), and pairs beyond the last variable joint are not used.
    std::array<JointVariable*, 7> joints{};
    std::size_t count = 0;
    for (int i = 0; i < model.GetSegmentCount() && count < joints.size(); ++i) {
        JointVariable& joint = model.GetSegment(i).JointVar;
        if (joint.IsVariable())
            joints[count++] = &joint;
    }
    for (std::size_t n = 0; n < count; ++n) {
        const double minimum = ranges[n][0];
        const double maximum = ranges[n][1];
        // NaN needs the explicit test, since comparing it with anything is false and it would slip
        // through the order check. Equal limits are accepted.
        if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
            return false;
    }
    for (std::size_t n = 0; n < count; ++n) {
        joints[n]->encoderLimitMin = ranges[n][0];
        joints[n]->encoderLimitMax = ranges[n][1];
    }
    return true;
}

// Builds a bit mask with one bit per variable joint, set when the moment about that joint is
// positive in its encoder's direction. Positive moments on the first and third joints give 1 + 4 =
// 5. A moment of exactly zero leaves the bit clear.
int RobInterface::GetMomentPolarityInJointDirection()
{
    CriticalSectionLock lock(*m_calLock);
    const Manipulator& model = m_calDataMap->ActiveCal().Model();
    int mask = 0;
    int k = 0;
    for (int i = 0; i < model.GetSegmentCount(); ++i) {
        const Segment& segment = model.GetSegment(i);
        if (!segment.JointVar.IsVariable())
            continue;
        if (segment.JointVar.IsComponentTheta()) {
            Vector moment;
            segment.GetMomentInSegment(moment);
            double mz = moment.z;
            // A joint whose encoder counts backwards has the sign turned, so that the bit refers
            // to the encoder's direction and not the model's.
            if (segment.JointVar.IsEncoderMinus())
                mz = -mz;
            // The limit of 31 keeps the shift out of the sign bit of a 32-bit int.
            if (mz > 0.0 && k < 31)
                mask |= 1 << k;
        }
        // Counts each variable joint, including those that do not rotate about theta, so bit
        // numbers stay tied to joint order; such a joint's bit remains 0.
        ++k;
    }
    m_services.Log().Info(QStringLiteral("Moment polarity: %d"), mask);
    return mask;
}
