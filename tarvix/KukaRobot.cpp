/*
 * Connects a KUKA controller to the robot interface: events of the KukaCore component run static
 * callbacks, which find the driver through one shared pointer, call a service and answer with the
 * matching acknowledgement. The constructor publishes that pointer before it registers the
 * callbacks, and the destructor ends the component before it withdraws the pointer. Reported
 * positions and kinematics results are kept in m_state under the callbacks' lock, and LastReported
 * copies them out. A failing service first sets the error code and then acknowledges, so the order
 * of the two calls matters. Measurement and solve outcomes travel separately, through the two
 * completion methods.
 */
#include "tarvix/KukaRobot.h"

#include "brontal/SixDOFVector.h"
#include "platform/CArchive.h"
#include "platform/MessageWindow.h"
#include "qorcore/foundation/DevFlags.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Vector.h"
#include "tarvix/KukaRobotDefault.h"
#include "tarvix/RobInterface.h"
#include "tarvix/RobInterfaceServices.h"
#include "tarvix/ZKToolData.h"

#include <chrono>
#include <memory>

IMPLEMENT_DYNAMIC(KukaRobot, Robot)

using KukaCoreInterface::KukaCore;

// The callbacks are plain static functions without a driver argument, so this is how they find
// one. Null means that there is nobody to serve. It is atomic because the component's thread reads
// it while a constructor or destructor may be writing it.
std::atomic<KukaRobot*> KUKACallbacks::pKuka{ nullptr };
// Guards m_state, which the position and kinematics callbacks write and LastReported reads. It is
// not held while a service or an acknowledgement runs.
CriticalSectionWrapper KUKACallbacks::lock;

namespace {

// Posted to the main dialog when the controller link ended; it re-arms its reconnect timer.
constexpr unsigned kKukaConnectionClosed = WM_USER + 103;
constexpr int kKukaPollMs = 50;

// Wraps a plain function in its handler type and adds it to the event. The lambda owns a share of
// the handler, so it can be copied and each copy keeps the same handler alive; a reference to the
// local variable would dangle as soon as this function returned.
template <class Handler, class Delegate>
void AddKukaHandler(KukaCoreInterface::Event<Delegate>& event, typename Handler::Function function)
{
    auto handler = std::make_shared<const Handler>(function);
    event += Delegate([handler](auto... args) { handler->Callback(args...); });
}

// Taking the array by reference with its size makes the compiler refuse a target of any other
// length. The targets are members of m_state, so the caller must already hold the callbacks' lock.
void CopySix(double (&to)[6], double a, double b, double c, double d, double e, double f)
{
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
    to[4] = e;
    to[5] = f;
}

} // namespace

// The line counter captures services by reference, so the services object must outlive the driver.
KukaRobot::KukaRobot(RobInterface* owner, RobInterfaceServices& services)
    : Robot(owner, services), m_errorLines(QStringLiteral("KukaRobot: ... %1 more error conditions"),
                                           [&services](const QString& text) { services.Log().InfoF(text); }),
      m_core(std::make_unique<KukaCore>())
{
    if (IsDevFlagSet(QStringLiteral("DEBUG_VERBOSE")))
        m_core->SetDebugVerbose(true);
    // Published before the handlers are added, so that an event arriving early already finds this
    // driver. If another driver still exists, this one takes over its place.
    KUKACallbacks::pKuka = this;

    // Handlers are tied to the events of m_core and are never removed one by one; they go when the
    // destructor resets the component.
    PosUpdateCallBack(&KUKACallbacks::OnPosUpdate);
    JointsUpdateCallBack(&KUKACallbacks::OnJointsUpdate);
    FullPosUpdateCallBack(&KUKACallbacks::OnFullPosUpdate);
    ConnectionStatusCallBack(&KUKACallbacks::OnConnectionStatusUpdate);
    FwdKinCallback(&KUKACallbacks::OnFwdKinematicsUpdate);
    InvKinCallback(&KUKACallbacks::OnInvKinemateicsUpdate);
    JointRangeCallback(&KUKACallbacks::OnJointRanges);
    ErrorConditionCallBack(&KUKACallbacks::OnErrorCondition);
    DefaultActionCallBack(&KUKACallbacks::OnDefaultAction);
    OpenCalibrationCallBack(&KUKACallbacks::OnOpenCalibration);
    ClearCalibrationCallBack(&KUKACallbacks::OnClearCalibration);
    SolveCalibrationCallBack(&KUKACallbacks::OnSolveCalibration);
    CloseCalibrationCallBack(&KUKACallbacks::OnCloseCalibration);
    SelectCalibrationCallBack(&KUKACallbacks::OnSelectCalibration);
    AddToolDataCallBack(&KUKACallbacks::OnAddToolData);
    AddCalibrationPointCallBack(&KUKACallbacks::OnAddCalibrationPoint);
    RefineTargetPointCallBack(&KUKACallbacks::OnRefineTargetPoint);
    CheckTargetPointCallBack(&KUKACallbacks::OnCheckTargetPoint);
    GetToolFrameCallBack(&KUKACallbacks::OnGetToolFrame);
    GetBaseFrameCallBack(&KUKACallbacks::OnGetBaseFrame);
    GetRefinedTcpFrameCallBack(&KUKACallbacks::OnGetRefinedTcpFrame);
    SetRefinedFlangeFrameCallback(&KUKACallbacks::OnSetRefinedFlangeFrame);
    GetDeflectionDataCallback(&KUKACallbacks::OnGetDeflectionData);
}

KukaRobot::~KukaRobot()
{
    // This order goes through the component, so it has to come before the component is destroyed.
    m_core->AbortRobotProgram();
    // The component joins its thread: no event runs once it is gone, so the callbacks can be pointed away from
    // this driver safely.
    m_core.reset();
    // The slot is cleared only if it still names this driver. A newer driver may have taken it
    // over, and storing null regardless would cut that one off from its events. The exchange needs
    // a variable it can write to, hence the local copy.
    KukaRobot* self = this;
    KUKACallbacks::pKuka.compare_exchange_strong(self, nullptr);
}

void KukaRobot::Serialize(CArchive& ar)
{
    Robot::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading reads this byte back without using its value; it still has to be consumed so
        // that the archive stays in step.
        ar << BYTE(2);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

bool KukaRobot::ConnectRobot(QStringList& robotSysInfo, bool resetConnection)
{
    (void)resetConnection;
    // Lines of an earlier attempt are dropped, so the caller finds only the outcome of this one.
    robotSysInfo.clear();
    m_core->ConnectAndListen();

    QorProgress progress;
    progress.Start(QorLang[QStringLiteral("Connecting to KUKA Robot...")]);
    progress.SetMsg(QorLang[QStringLiteral("Waiting for Connection to KUKA Robot ...")]);
    progress.StepBar(1);

    // Position reports call SetCommunication, so a link counts as made once the controller has
    // told where it stands, not when it has merely connected. If the flag is already up, the loop
    // is skipped and the call succeeds at once.
    while (!m_communication.load()) {
        // A turn that reports the application quitting ends the wait like a cancel: a program that is ending must
        // not wait for a controller.
        const bool quitting = !RunWaitTurn(kKukaPollMs);
        // Asked again after the turn and before the reasons to give up: a controller that reported
        // during the very turn in which the user pressed cancel still counts as connected.
        if (m_communication.load())
            break;
        if (quitting || progress.WasCancelPressed() || m_core->AbortRcvThread()) {
            // Raised on each way out of the wait, so that the component gives up along with this
            // loop. A quitting program, a cancel and a disconnect from elsewhere all report the
            // same text.
            m_core->SetAbortRcvThread(true);
            robotSysInfo.append(QorLang[QStringLiteral("KUKA robot connection aborted by user")]);
            return false;
        }
    }
    robotSysInfo.append(QStringLiteral("KUKA robot connected"));
    return true;
}

bool KukaRobot::DisconnectRobot()
{
    // The abort order goes out first, while the link may still be there to carry it.
    m_core->AbortRobotProgram();
    // The link ended on request, so no event reports it.
    m_connected = false;
    // A connect waiting for a controller must learn of it too: the exit sequence disconnects from inside that
    // wait, which would otherwise go on waiting for a controller nobody serves any more.
    m_core->SetAbortRcvThread(true);
    // The abort flag is raised before the turn is ended, so the waiting loop finds it at its next
    // test.
    EndWaitTurn();
    return true;
}

bool KukaRobot::IsLinkUp() const
{
    // A component still listening for its controller counts as up as well. With port 0 or the
    // abort flag raised, only an existing connection does.
    return IsConnected() || (m_core->ListeningPort() != 0 && !m_core->AbortRcvThread());
}

// Passes the outcome straight to the component. Besides the end of a real measurement, it also
// serves KUKACallbacks::RequestMeasurement, for a request that could not be sent and for the
// ZK_SIM switch.
void KukaRobot::CalibrationMeasurementComplete(bool success)
{
    m_core->CalibrationMeasurementComplete(success);
}

void KukaRobot::SolutionComplete(bool success, double rms, double robustness)
{
    m_core->SolutionComplete(success, rms, robustness);
}

// The code has to be in place before the acknowledgement it belongs to, which is why the callbacks
// set it first and acknowledge last.
void KukaRobot::SetAckErrorCode(qint32 errorCode)
{
    m_core->SetAckErrorCode(errorCode);
}

void KukaRobot::ClearAckErrorCode()
{
    m_core->SetAckErrorCode(0);
}

// This and the following Ack methods name one KukaCore method each and leave the call to
// Acknowledge, so whatever holds for acknowledgements in general belongs there and not in the
// single methods.
void KukaRobot::ErrorConditionAck()
{
    Acknowledge(&KukaCore::ErrorConditionAck);
}

void KukaRobot::DefaultActionAck()
{
    Acknowledge(&KukaCore::DefaultActionAck);
}

void KukaRobot::OpenCalibrationAck()
{
    Acknowledge(&KukaCore::OpenCalibrationAck);
}

void KukaRobot::ClearCalibrationAck()
{
    Acknowledge(&KukaCore::ClearCalibrationAck);
}

void KukaRobot::SolveCalibrationAck()
{
    Acknowledge(&KukaCore::SolveCalibrationAck);
}

void KukaRobot::CloseCalibrationAck()
{
    Acknowledge(&KukaCore::CloseCalibrationAck);
}

void KukaRobot::SelectCalibrationAck()
{
    Acknowledge(&KukaCore::SelectCalibrationAck);
}

void KukaRobot::AddToolDataAck()
{
    Acknowledge(&KukaCore::AddToolDataAck);
}

void KukaRobot::AddCalibrationPointAck()
{
    Acknowledge(&KukaCore::AddCalibrationPointAck);
}

// The six joints are the refined ones. After a refusal they are what the service left in its
// vector, and the error code set beforehand tells the two apart.
void KukaRobot::RefineTargetPointAck(double a1, double a2, double a3, double a4, double a5, double a6,
                                     qint32 momentPolarity)
{
    Acknowledge(&KukaCore::RefineTargetPointAck, a1, a2, a3, a4, a5, a6, momentPolarity);
}

void KukaRobot::CheckTargetPointAck()
{
    Acknowledge(&KukaCore::CheckTargetPointAck);
}

// Thirteen of the fifteen values are doubles, so the compiler would not notice two of them
// swapped. The order is the ids, the frame, the mass, then the m_cm and m_j values of the tool.
void KukaRobot::GetToolFrameAck(qint32 calId, qint32 toolNo, double x, double y, double z, double rx, double ry,
                                double rz, double mass, double cx, double cy, double cz, double jx, double jy,
                                double jz)
{
    Acknowledge(&KukaCore::GetToolFrameAck, calId, toolNo, x, y, z, rx, ry, rz, mass, cx, cy, cz, jx, jy, jz);
}

void KukaRobot::GetBaseFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz)
{
    Acknowledge(&KukaCore::GetBaseFrameAck, calId, x, y, z, rx, ry, rz);
}

void KukaRobot::GetRefinedTcpFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                                      qint32 momentPolarity)
{
    Acknowledge(&KukaCore::GetRefinedTcpFrameAck, calId, x, y, z, rx, ry, rz, momentPolarity);
}

void KukaRobot::SetRefinedFlangeFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz)
{
    Acknowledge(&KukaCore::SetRefinedFlangeFrameAck, calId, x, y, z, rx, ry, rz);
}

void KukaRobot::GetDeflectionDataAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                                     qint32 momentPolarity)
{
    Acknowledge(&KukaCore::GetDeflectionDataAck, calId, x, y, z, rx, ry, rz, momentPolarity);
}

// Reached from the component's connection event. Both directions set the flag and the text; only a
// lost link goes on to the clean-up below.
void KukaRobot::UpdateConnectionStatusIndicator(bool connected)
{
    m_connected = connected;
    Services().SetRobotStatusText(connected ? QorLang[QStringLiteral("Connection to KUKA robot activated")]
                                            : QorLang[QStringLiteral("Connection to KUKA robot terminated")]);
    if (connected)
        return;
    // The measurement of a controller that left answers nobody: the next controller's first point is taken, and a
    // late answer from the host is not filed as that point's pose.
    if (m_robInterface)
        m_robInterface->ClearPendingRequest();
    // Posted, not called directly, so this thread does not wait for the dialog. The destructor
    // waits for the component's thread to end, and the two could otherwise block each other.
    Services().PostToMainWindow(kKukaConnectionClosed, 0, 0);
}

bool KukaRobot::BuildDefault(Manipulator& manip, const QString& programFolder, Qorcore::Log& log)
{
    return KukaRobotDefault::BuildDefault(manip, programFolder, log);
}

// The copy is made under the lock, so no report is seen half written. Pose and joints may still
// come from different reports, because OnPosUpdate and OnJointsUpdate each refresh only their own
// part.
KukaReportedState KukaRobot::LastReported() const
{
    CriticalSectionLock guard(KUKACallbacks::lock);
    return m_state;
}

// This and the following registration methods pair a handler type with its event. The handler type
// must be spelled out, because the compiler cannot deduce it from a nested Function type, and each
// must match the parameters of the event it is added to.
void KukaRobot::PosUpdateCallBack(CPosUpdateEventHandler::Function function)
{
    AddKukaHandler<CPosUpdateEventHandler>(m_core->PositionUpdateCallback, function);
}

void KukaRobot::JointsUpdateCallBack(CJointsUpdateEventHandler::Function function)
{
    AddKukaHandler<CJointsUpdateEventHandler>(m_core->JointsUpdateCallback, function);
}

void KukaRobot::FullPosUpdateCallBack(CFullPosUpdateEventHandler::Function function)
{
    AddKukaHandler<CFullPosUpdateEventHandler>(m_core->FullPositionUpdateCallback, function);
}

void KukaRobot::ConnectionStatusCallBack(CConnectionStatusEventHandler::Function function)
{
    AddKukaHandler<CConnectionStatusEventHandler>(m_core->ConnectionStatusCallback, function);
}

void KukaRobot::FwdKinCallback(CForwardKinematicsUpdateEventHandler::Function function)
{
    AddKukaHandler<CForwardKinematicsUpdateEventHandler>(m_core->ForwardKinematicsCallback, function);
}

void KukaRobot::InvKinCallback(CInverseKinematicsUpdateEventHandler::Function function)
{
    AddKukaHandler<CInverseKinematicsUpdateEventHandler>(m_core->InverseKinematicsCallback, function);
}

void KukaRobot::JointRangeCallback(CJointRangeEventHandler::Function function)
{
    AddKukaHandler<CJointRangeEventHandler>(m_core->JointRangeInfoCallback, function);
}

// The event answered by this callback expects an acknowledgement, as do those registered after it;
// the position, kinematics and joint range events above get none.
void KukaRobot::ErrorConditionCallBack(CErrorConditionEventHandler::Function function)
{
    AddKukaHandler<CErrorConditionEventHandler>(m_core->ErrorConditionCallback, function);
}

void KukaRobot::DefaultActionCallBack(CDefaultActionEventHandler::Function function)
{
    AddKukaHandler<CDefaultActionEventHandler>(m_core->DefaultActionCallback, function);
}

void KukaRobot::OpenCalibrationCallBack(COpenCalibrationEventHandler::Function function)
{
    AddKukaHandler<COpenCalibrationEventHandler>(m_core->OpenCalibrationCallback, function);
}

void KukaRobot::ClearCalibrationCallBack(CClearCalibrationEventHandler::Function function)
{
    AddKukaHandler<CClearCalibrationEventHandler>(m_core->ClearCalibrationCallback, function);
}

void KukaRobot::SolveCalibrationCallBack(CSolveCalibrationEventHandler::Function function)
{
    AddKukaHandler<CSolveCalibrationEventHandler>(m_core->SolveCalibrationCallback, function);
}

void KukaRobot::CloseCalibrationCallBack(CCloseCalibrationEventHandler::Function function)
{
    AddKukaHandler<CCloseCalibrationEventHandler>(m_core->CloseCalibrationCallback, function);
}

void KukaRobot::SelectCalibrationCallBack(CSelectCalibrationEventHandler::Function function)
{
    AddKukaHandler<CSelectCalibrationEventHandler>(m_core->SelectCalibrationCallback, function);
}

void KukaRobot::AddToolDataCallBack(CAddToolDataEventHandler::Function function)
{
    AddKukaHandler<CAddToolDataEventHandler>(m_core->AddToolDataCallback, function);
}

void KukaRobot::AddCalibrationPointCallBack(CAddCalibrationPointEventHandler::Function function)
{
    AddKukaHandler<CAddCalibrationPointEventHandler>(m_core->AddCalibrationPointCallback, function);
}

void KukaRobot::RefineTargetPointCallBack(CRefineTargetPointEventHandler::Function function)
{
    AddKukaHandler<CRefineTargetPointEventHandler>(m_core->RefineTargetPointCallback, function);
}

void KukaRobot::CheckTargetPointCallBack(CCheckTargetPointEventHandler::Function function)
{
    AddKukaHandler<CCheckTargetPointEventHandler>(m_core->CheckTargetPointCallback, function);
}

void KukaRobot::GetToolFrameCallBack(CGetToolFrameEventHandler::Function function)
{
    AddKukaHandler<CGetToolFrameEventHandler>(m_core->GetToolFrameCallback, function);
}

void KukaRobot::GetBaseFrameCallBack(CGetBaseFrameEventHandler::Function function)
{
    AddKukaHandler<CGetBaseFrameEventHandler>(m_core->GetBaseFrameCallback, function);
}

// The three frame registrations from here on serve questions asked with joint values, whereas the
// tool and base frame questions above carry only ids.
void KukaRobot::GetRefinedTcpFrameCallBack(CGetRefinedTcpFrameEventHandler::Function function)
{
    AddKukaHandler<CGetRefinedTcpFrameEventHandler>(m_core->GetRefinedTcpFrameCallback, function);
}

void KukaRobot::SetRefinedFlangeFrameCallback(CSetRefinedFlangeFrameEventHandler::Function function)
{
    AddKukaHandler<CSetRefinedFlangeFrameEventHandler>(m_core->SetRefinedFlangeFrameCallback, function);
}

void KukaRobot::GetDeflectionDataCallback(CGetDeflectionDataEventHandler::Function function)
{
    AddKukaHandler<CGetDeflectionDataEventHandler>(m_core->GetDeflectionDataCallback, function);
}

// ---- KUKACallbacks ----

void KUKACallbacks::OnPosUpdate(double x, double y, double z, double A, double B, double C, qint32 Status, qint32 Turn,
                                bool motionComplete)
{
    // The pointer is loaded once into a local, so the test and the later uses speak of the same
    // driver even if the slot changes in between.
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    // This is the sign of life that ends the wait in ConnectRobot.
    kuka->SetCommunication();
    CriticalSectionLock guard(lock);
    CopySix(kuka->m_state.pose, x, y, z, A, B, C);
    kuka->m_state.status = Status;
    kuka->m_state.turn = Turn;
    kuka->m_state.motionComplete = motionComplete;
}

// Joints alone do not count as communication, so this report does not end a connect wait.
void KUKACallbacks::OnJointsUpdate(double a1, double a2, double a3, double a4, double a5, double a6,
                                   bool motionComplete)
{
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    CriticalSectionLock guard(lock);
    CopySix(kuka->m_state.joints, a1, a2, a3, a4, a5, a6);
    // The position, joint and full reports share this flag, and the latest of them decides its
    // value.
    kuka->m_state.motionComplete = motionComplete;
}

void KUKACallbacks::OnFullPosUpdate(double a1, double a2, double a3, double a4, double a5, double a6, double x,
                                    double y, double z, double A, double B, double C, qint32 Status, qint32 Turn,
                                    bool motionComplete)
{
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    // Joints and pose are stored under one hold of the lock, so a reader gets both from the same
    // report.
    CriticalSectionLock guard(lock);
    kuka->SetCommunication();
    CopySix(kuka->m_state.joints, a1, a2, a3, a4, a5, a6);
    CopySix(kuka->m_state.pose, x, y, z, A, B, C);
    kuka->m_state.status = Status;
    kuka->m_state.turn = Turn;
    kuka->m_state.motionComplete = motionComplete;
}

void KUKACallbacks::OnConnectionStatusUpdate(bool connected)
{
    if (KukaRobot* const kuka = pKuka.load())
        kuka->UpdateConnectionStatusIndicator(connected);
}

void KUKACallbacks::OnFwdKinematicsUpdate(double x, double y, double z, double A, double B, double C, qint32 Status,
                                          qint32 Turn)
{
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    CriticalSectionLock guard(lock);
    // Computed results have fields of their own. Writing them into pose would make a calculated
    // position look like the place where the robot stands.
    CopySix(kuka->m_state.fwdKinPose, x, y, z, A, B, C);
    kuka->m_state.fwdKinStatus = Status;
    kuka->m_state.fwdKinTurn = Turn;
}

void KUKACallbacks::OnInvKinemateicsUpdate(double a1, double a2, double a3, double a4, double a5, double a6)
{
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    CriticalSectionLock guard(lock);
    // Kept apart from the reported joints for the same reason; the result has no status or turn to
    // store.
    CopySix(kuka->m_state.invKinJoints, a1, a2, a3, a4, a5, a6);
}

void KUKACallbacks::OnTCPInFlangeFrameUpdate(double x, double y, double z, double A, double B, double C, double a1,
                                             double a2, double a3, double a4, double a5, double a6)
{
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    CriticalSectionLock guard(lock);
    CopySix(kuka->m_state.tcpInFlange, x, y, z, A, B, C);
    CopySix(kuka->m_state.tcpInFlangeJoints, a1, a2, a3, a4, a5, a6);
}

void KUKACallbacks::OnJointRanges(double j1Minus, double j1Plus, double j2Minus, double j2Plus, double j3Minus,
                                  double j3Plus, double j4Minus, double j4Plus, double j5Minus, double j5Plus,
                                  double j6Minus, double j6Plus, double j7Minus, double j7Plus)
{
    KukaRobot* const kuka = pKuka.load();
    // The component acknowledges nothing here: a refused message only leaves the limits as they were.
    if (kuka && kuka->m_robInterface)
        (void)kuka->m_robInterface->SetJointRanges(j1Minus, j1Plus, j2Minus, j2Plus, j3Minus, j3Plus, j4Minus, j4Plus,
                                                   j5Minus, j5Plus, j6Minus, j6Plus, j7Minus, j7Plus);
}

void KUKACallbacks::OnErrorCondition(qint32 errCode)
{
    KukaRobot* const kuka = pKuka.load();
    if (!kuka)
        return;
    // The steady clock counts from an arbitrary start, so the value serves to compare the spacing
    // of two log entries and is not a time of day.
    const auto ticks =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (kuka->m_errorLines.Admit())
        kuka->Services().Log().Info(QStringLiteral("OnErrorCondition:\n Tick count: %8d\n Error %d"), int(ticks),
                                    int(errCode));
    // Acknowledged even when the log line was withheld: the limit concerns the log alone, and the
    // controller gets its answer each time.
    kuka->ErrorConditionAck();
}

void KUKACallbacks::OnDefaultAction()
{
    // No service is involved, so this is answered as soon as a driver exists, even without a robot
    // interface.
    if (KukaRobot* const kuka = pKuka.load())
        kuka->DefaultActionAck();
}

// Fills kuka for the later acknowledgement and returns the interface to call. The result is null
// when either the driver or its interface is missing, so a non-null result guarantees a non-null
// kuka, and callers test only the one.
RobInterface* KUKACallbacks::Serving(KukaRobot*& kuka)
{
    kuka = pKuka.load();
    return kuka ? kuka->m_robInterface : nullptr;
}

void KUKACallbacks::OnOpenCalibration(qint32 calId)
{
    KukaRobot* kuka = nullptr;
    // The service runs first and the acknowledgement follows, so the controller goes on only after
    // the call has returned. With nobody to serve, no acknowledgement is sent at all.
    if (RobInterface* ri = Serving(kuka)) {
        ri->OpenCalibration(calId);
        kuka->OpenCalibrationAck();
    }
}

void KUKACallbacks::OnClearCalibration(qint32 calId)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka)) {
        ri->ClearCalibration(calId);
        kuka->ClearCalibrationAck();
    }
}

void KUKACallbacks::OnSolveCalibration(qint32 calId, qint32 calMode, double x, double y, double z, double A, double B,
                                       double C)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka)) {
        // The acknowledgement confirms only that the solve was asked for. Success, rms and
        // robustness follow through SolutionComplete.
        ri->SolveCalibration(calId, calMode, x, y, z, A, B, C);
        kuka->SolveCalibrationAck();
    }
}

void KUKACallbacks::OnCloseCalibration(qint32 calId, qint32 calStatus)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka)) {
        ri->CloseCalibration(calId, calStatus);
        kuka->CloseCalibrationAck();
    }
}

void KUKACallbacks::OnSelectCalibration(qint32 calId)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka)) {
        // A refusal does not suppress the acknowledgement: the controller gets its answer in
        // either case and reads the failure from the code.
        if (!ri->SelectCalibration(calId, true))
            kuka->SetAckErrorCode(RobInterface::kNotAvailable);
        kuka->SelectCalibrationAck();
    }
}

void KUKACallbacks::OnAddToolData(qint32 calId, qint32 toolNo, double x, double y, double z, double A, double B,
                                  double C, double mass, double cx, double cy, double cz, double jx, double jy,
                                  double jz)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka)) {
        // The tool's frame, mass, m_cm and m_j values arrive as one message and are stored by one
        // call, so the controller gets a single verdict on all of them.
        if (!ri->AddToolData(calId, toolNo, x, y, z, A, B, C, mass, cx, cy, cz, jx, jy, jz))
            kuka->SetAckErrorCode(RobInterface::kNotAvailable);
        kuka->AddToolDataAck();
    }
}

// Common path of calibration points and target checks; ack is the acknowledgement of the message
// being served, and both references were obtained through Serving. The controller sees one of
// three sequences: busy gives a failed completion and an acknowledgement with the failure code, an
// unsent request gives a failed completion and then the acknowledgement, and an accepted one gives
// the acknowledgement with the completion to follow.
void KUKACallbacks::RequestMeasurement(KukaRobot& kuka, RobInterface& ri, void (KukaRobot::*ack)(), qint32 calId,
                                       qint32 toolNo, qint32 pointId, double x, double y, double z, double A, double B,
                                       double C, double a1, double a2, double a3, double a4, double a5, double a6,
                                       qint32 tcpMode)
{
    // One measurement at a time. A point asked for while another is awaited is refused as busy, answered as a
    // failed request (a failed completion, then the acknowledgement) with the failure code: a controller that
    // floods points costs the host and this thread nothing but an answer each, and cannot queue work that would
    // keep the port from the next controller. What is awaited is the robot interface's pending request, so
    // whatever gives that up (an answer, opening, closing or clearing a calibration, the link's end) frees the
    // next point too.
    if (ri.IsMeasurementPending()) {
        kuka.m_core->CalibrationMeasurementComplete(false);
        kuka.SetAckErrorCode(RobInterface::kNotAvailable);
        (kuka.*ack)();
        return;
    }
    // A request that could not be sent will never complete: the controller hears so before the acknowledgement,
    // and the request is given up rather than kept for the host's next log-on, where its answer would come after
    // the failure the controller was told of.
    if (!ri.RequestMeasurement(calId, toolNo, pointId, x, y, z, A, B, C, a1, a2, a3, a4, a5, a6, tcpMode)) {
        ri.ClearPendingRequest();
        // Unlike the busy case, the error code is left alone here; the failed completion by itself
        // carries the news.
        kuka.CalibrationMeasurementComplete(false);
    }
    (kuka.*ack)();
    // Without a measuring host the developer switch lets a controller run through its points.
    if (IsDevFlagSet(QStringLiteral("ZK_SIM")))
        kuka.CalibrationMeasurementComplete(true);
}

void KUKACallbacks::OnAddCalibrationPoint(qint32 calId, qint32 toolNo, qint32 pointId, double x, double y, double z,
                                          double A, double B, double C, double a1, double a2, double a3, double a4,
                                          double a5, double a6, qint32 tcpMode)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka))
        RequestMeasurement(*kuka, *ri, &KukaRobot::AddCalibrationPointAck, calId, toolNo, pointId, x, y, z, A, B, C, a1,
                           a2, a3, a4, a5, a6, tcpMode);
}

// The controller's own point id and tcpMode are passed on, whereas the FANUC driver requests its
// target checks with 0 for both.
void KUKACallbacks::OnCheckTargetPoint(qint32 calId, qint32 toolNo, qint32 pointId, double x, double y, double z,
                                       double A, double B, double C, double a1, double a2, double a3, double a4,
                                       double a5, double a6, qint32 tcpMode)
{
    KukaRobot* kuka = nullptr;
    if (RobInterface* ri = Serving(kuka))
        RequestMeasurement(*kuka, *ri, &KukaRobot::CheckTargetPointAck, calId, toolNo, pointId, x, y, z, A, B, C, a1,
                           a2, a3, a4, a5, a6, tcpMode);
}

void KUKACallbacks::OnRefineTargetPoint(qint32 calId, qint32 toolNo, double x, double y, double z, double A, double B,
                                        double C, double a1, double a2, double a3, double a4, double a5, double a6)
{
    KukaRobot* kuka = nullptr;
    RobInterface* const ri = Serving(kuka);
    if (!ri)
        return;
    // The service takes its start values from this vector and returns the refined joints in it, so
    // it has to be filled before the call.
    GenVec joints(6, 1);
    const double start[6] = { a1, a2, a3, a4, a5, a6 };
    for (int i = 0; i < 6; ++i)
        joints[i] = start[i];
    int momentPolarity = 0;
    const int result = ri->RefineTargetPoint(calId, toolNo, x, y, z, A, B, C, joints, momentPolarity);
    // The service's own code is passed on in place of the general one, so the controller learns
    // which refusal it was.
    if (result != RobInterface::kSuccess)
        kuka->SetAckErrorCode(result);
    // The service keeps the vector's six elements; read defensively all the same.
    double refined[6] = { a1, a2, a3, a4, a5, a6 };
    // The result starts as a copy of the received joints. If the vector came back with four
    // elements, a1 to a4 would be the refined values and a5 and a6 would go out as they came in.
    for (int i = 0; i < 6 && i < joints.GetSize(); ++i)
        refined[i] = joints[i];
    kuka->RefineTargetPointAck(refined[0], refined[1], refined[2], refined[3], refined[4], refined[5], momentPolarity);
}

void KUKACallbacks::OnGetToolFrame(qint32 calId, qint32 toolNo)
{
    KukaRobot* kuka = nullptr;
    RobInterface* const ri = Serving(kuka);
    if (!ri)
        return;
    ZKToolData td;
    SixDOFVector v;
    if (!ri->GetToolFrame(calId, toolNo, td, v)) {
        // The parameter is reused for the answer: -1 takes the place of the id, while the tool
        // number is still echoed.
        calId = -1;
        kuka->SetAckErrorCode(RobInterface::kNotAvailable);
    }
    // The rotation is handed over in x, y, z order. The FANUC driver reverses it for its own
    // records, so the two calls must not be made alike.
    kuka->GetToolFrameAck(calId, toolNo, v.Translation.x, v.Translation.y, v.Translation.z, v.Rotation.x, v.Rotation.y,
                          v.Rotation.z, td.m_mass, td.m_cm.x, td.m_cm.y, td.m_cm.z, td.m_j.x, td.m_j.y, td.m_j.z);
}

void KUKACallbacks::OnGetBaseFrame(qint32 calId)
{
    KukaRobot* kuka = nullptr;
    RobInterface* const ri = Serving(kuka);
    if (!ri)
        return;
    SixDOFVector v;
    if (ri->GetBaseFrame(calId, v)) {
        kuka->GetBaseFrameAck(calId, v.Translation.x, v.Translation.y, v.Translation.z, v.Rotation.x, v.Rotation.y,
                              v.Rotation.z);
    } else {
        // The code is set before the acknowledgement on the next line, which would otherwise go
        // out without it.
        kuka->SetAckErrorCode(RobInterface::kNotAvailable);
        // Both the id of -1 and the zero frame mark the answer as empty, so the zeros are not
        // mistaken for a base frame at the origin.
        kuka->GetBaseFrameAck(-1, 0, 0, 0, 0, 0, 0);
    }
}

// Serves the two frame questions whose answer includes a moment polarity. Service and
// acknowledgement come as two separate pointers of fixed types, so a mismatched pair would
// compile; each caller has to name the two that belong together.
void KUKACallbacks::FrameWithPolarity(PolarityService service, PolarityAck ack, qint32 calId, qint32 toolNo, double a1,
                                      double a2, double a3, double a4, double a5, double a6)
{
    KukaRobot* kuka = nullptr;
    RobInterface* const ri = Serving(kuka);
    if (!ri)
        return;
    Vector t, r;
    int momentPolarity = 0;
    if ((ri->*service)(calId, toolNo, a1, a2, a3, a4, a5, a6, t, r, momentPolarity)) {
        (kuka->*ack)(calId, t.x, t.y, t.z, r.x, r.y, r.z, momentPolarity);
    } else {
        // A failure echoes the real calibration id here, unlike the tool and base frame answers,
        // so the code is what tells a refused request from a frame of zeros.
        kuka->SetAckErrorCode(RobInterface::kNotAvailable);
        (kuka->*ack)(calId, 0, 0, 0, 0, 0, 0, 0);
    }
}

void KUKACallbacks::OnGetRefinedTcpFrame(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4,
                                         double a5, double a6)
{
    FrameWithPolarity(&RobInterface::GetRefinedTcpFrame, &KukaRobot::GetRefinedTcpFrameAck, calId, toolNo, a1, a2, a3,
                      a4, a5, a6);
}

// Has a body of its own because SetRefinedFlangeFrame returns no moment polarity and so does not
// fit the PolarityService type. Apart from that it follows FrameWithPolarity step by step, and a
// change to the failure answer there belongs here too.
void KUKACallbacks::OnSetRefinedFlangeFrame(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4,
                                            double a5, double a6)
{
    KukaRobot* kuka = nullptr;
    RobInterface* const ri = Serving(kuka);
    if (!ri)
        return;
    Vector t, r;
    if (ri->SetRefinedFlangeFrame(calId, toolNo, a1, a2, a3, a4, a5, a6, t, r)) {
        kuka->SetRefinedFlangeFrameAck(calId, t.x, t.y, t.z, r.x, r.y, r.z);
    } else {
        kuka->SetAckErrorCode(RobInterface::kNotAvailable);
        kuka->SetRefinedFlangeFrameAck(calId, 0, 0, 0, 0, 0, 0);
    }
}

// Takes the same path as OnGetRefinedTcpFrame, with the same request values; only the service
// asked and the acknowledgement sent differ.
void KUKACallbacks::OnGetDeflectionData(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4,
                                        double a5, double a6)
{
    FrameWithPolarity(&RobInterface::GetDeflectionData, &KukaRobot::GetDeflectionDataAck, calId, toolNo, a1, a2, a3, a4,
                      a5, a6);
}
