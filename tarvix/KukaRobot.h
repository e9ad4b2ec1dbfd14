#pragma once
// The driver of KUKA controllers (robot type 2, the default type). It receives no messages of its own: the KUKA
// link component (KukaCore) talks to the controller and raises one event per controller request on its receive
// thread; the driver registers one handler per event, and the static functions of KUKACallbacks turn each event
// into a call of the robot interface's services and an acknowledgement back to the component.
//
// The callbacks run on the component's thread. The completions and ConnectRobot run on the user-interface thread
// and call into the component directly, which serialises its writes.
#include "components/pormund/KukaCore.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/RepeatedLines.h"
#include "tarvix/Robot.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class Manipulator;
class Vector;
namespace Qorcore {
class Log;
}

// The object an event's handler is: it holds one KUKACallbacks function and calls it with the event's arguments
// unchanged.
template <class Delegate>
class KukaEventHandler;

template <class... Args>
class KukaEventHandler<std::function<void(Args...)>>
{
public:
    using Function = void (*)(Args...);
    explicit KukaEventHandler(Function function) : m_function(function) {}
    void Callback(Args... args) const { m_function(args...); }

private:
    Function m_function;
};

using CPosUpdateEventHandler = KukaEventHandler<KukaCoreInterface::UpdatePositionHandler>;
using CJointsUpdateEventHandler = KukaEventHandler<KukaCoreInterface::UpdateJointsHandler>;
using CFullPosUpdateEventHandler = KukaEventHandler<KukaCoreInterface::UpdateFullPositionHandler>;
using CConnectionStatusEventHandler = KukaEventHandler<KukaCoreInterface::ConnectionStatusChangeHandler>;
using CForwardKinematicsUpdateEventHandler = KukaEventHandler<KukaCoreInterface::ForwardKinematicsHandler>;
using CInverseKinematicsUpdateEventHandler = KukaEventHandler<KukaCoreInterface::InverseKinematicsHandler>;
using CJointRangeEventHandler = KukaEventHandler<KukaCoreInterface::UpdateJointRangeInfoHandler>;
using CErrorConditionEventHandler = KukaEventHandler<KukaCoreInterface::ErrorConditionHandler>;
using CDefaultActionEventHandler = KukaEventHandler<KukaCoreInterface::DefaultActionHandler>;
using COpenCalibrationEventHandler = KukaEventHandler<KukaCoreInterface::OpenCalibrationHandler>;
using CClearCalibrationEventHandler = KukaEventHandler<KukaCoreInterface::ClearCalibrationHandler>;
using CSolveCalibrationEventHandler = KukaEventHandler<KukaCoreInterface::SolveCalibrationHandler>;
using CCloseCalibrationEventHandler = KukaEventHandler<KukaCoreInterface::CloseCalibrationHandler>;
using CSelectCalibrationEventHandler = KukaEventHandler<KukaCoreInterface::SelectCalibrationHandler>;
using CAddToolDataEventHandler = KukaEventHandler<KukaCoreInterface::AddToolDataHandler>;
using CAddCalibrationPointEventHandler = KukaEventHandler<KukaCoreInterface::AddCalibrationPointHandler>;
using CRefineTargetPointEventHandler = KukaEventHandler<KukaCoreInterface::RefineTargetPointHandler>;
using CCheckTargetPointEventHandler = KukaEventHandler<KukaCoreInterface::CheckTargetPointHandler>;
using CGetToolFrameEventHandler = KukaEventHandler<KukaCoreInterface::GetToolFrameHandler>;
using CGetBaseFrameEventHandler = KukaEventHandler<KukaCoreInterface::GetBaseFrameHandler>;
using CGetRefinedTcpFrameEventHandler = KukaEventHandler<KukaCoreInterface::GetRefinedTcpFrameHandler>;
using CSetRefinedFlangeFrameEventHandler = KukaEventHandler<KukaCoreInterface::SetRefinedFlangeFrameHandler>;
using CGetDeflectionDataEventHandler = KukaEventHandler<KukaCoreInterface::GetDeflectionDataHandler>;

// What the controller last reported, kept by the driver.
struct KukaReportedState
{
    double pose[6] = {}; // x, y, z, A, B, C
    qint32 status = 0;
    qint32 turn = 0;
    double joints[6] = {};
    double fwdKinPose[6] = {};
    qint32 fwdKinStatus = 0;
    qint32 fwdKinTurn = 0;
    double invKinJoints[6] = {};
    double tcpInFlange[6] = {};
    double tcpInFlangeJoints[6] = {};
    bool motionComplete = false;
};

class KukaRobot : public Robot
{
    DECLARE_DYNAMIC(KukaRobot)
public:
    // Creates the component and registers the handlers of its 23 events: events may arrive from then on.
    KukaRobot(RobInterface* owner, RobInterfaceServices& services);
    // Aborts the controller's program and releases the component (which joins its thread), then forgets this
    // driver in KUKACallbacks: no callback reaches a destroyed driver.
    ~KukaRobot() override;

    // The Robot part, then one version byte (2); on loading the byte is read and ignored.
    void Serialize(CArchive& ar) override;

    // Listens and waits (cancellable, in turns that also end when the application quits or the driver is
    // disconnected) until the link shows life; once it has, a later call returns at once.
    bool ConnectRobot(QStringList& robotSysInfo, bool resetConnection) override;
    // Aborts the controller's program, ends the link and ends a connect that is waiting.
    bool DisconnectRobot() override;
    // The component listens (a controller that leaves is followed by the next one on the same link) or serves a
    // controller.
    bool IsLinkUp() const override;

    void CalibrationMeasurementComplete(bool success) override;
    void SolutionComplete(bool success, double rms, double robustness) override;

    // Acknowledgements: each sets the communication flag and passes its arguments to the component.
    virtual void SetAckErrorCode(qint32 errorCode);
    virtual void ClearAckErrorCode();
    virtual void ErrorConditionAck();
    virtual void DefaultActionAck();
    virtual void OpenCalibrationAck();
    virtual void ClearCalibrationAck();
    virtual void SolveCalibrationAck();
    virtual void CloseCalibrationAck();
    virtual void SelectCalibrationAck();
    virtual void AddToolDataAck();
    virtual void AddCalibrationPointAck();
    virtual void RefineTargetPointAck(double a1, double a2, double a3, double a4, double a5, double a6,
                                      qint32 momentPolarity);
    virtual void CheckTargetPointAck();
    virtual void GetToolFrameAck(qint32 calId, qint32 toolNo, double x, double y, double z, double rx, double ry,
                                 double rz, double mass, double cx, double cy, double cz, double jx, double jy,
                                 double jz);
    virtual void GetBaseFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz);
    virtual void GetRefinedTcpFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                                       qint32 momentPolarity);
    virtual void SetRefinedFlangeFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz);
    virtual void GetDeflectionDataAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                                      qint32 momentPolarity);

    // Records whether the link is up and sets the main dialog's robot status text; when the link ended, also gives
    // up the measurement request of the controller that left and asks the main dialog to reconnect.
    void UpdateConnectionStatusIndicator(bool connected);

    // The default KUKA model (the KR 5 model file of the program folder with its limits and flags).
    static bool BuildDefault(Manipulator& manip, const QString& programFolder, Qorcore::Log& log);

    // One registration per event, each given the function its handler calls.
    void PosUpdateCallBack(CPosUpdateEventHandler::Function function);
    void JointsUpdateCallBack(CJointsUpdateEventHandler::Function function);
    void FullPosUpdateCallBack(CFullPosUpdateEventHandler::Function function);
    void ConnectionStatusCallBack(CConnectionStatusEventHandler::Function function);
    void FwdKinCallback(CForwardKinematicsUpdateEventHandler::Function function);
    void InvKinCallback(CInverseKinematicsUpdateEventHandler::Function function);
    void JointRangeCallback(CJointRangeEventHandler::Function function);
    void ErrorConditionCallBack(CErrorConditionEventHandler::Function function);
    void DefaultActionCallBack(CDefaultActionEventHandler::Function function);
    void OpenCalibrationCallBack(COpenCalibrationEventHandler::Function function);
    void ClearCalibrationCallBack(CClearCalibrationEventHandler::Function function);
    void SolveCalibrationCallBack(CSolveCalibrationEventHandler::Function function);
    void CloseCalibrationCallBack(CCloseCalibrationEventHandler::Function function);
    void SelectCalibrationCallBack(CSelectCalibrationEventHandler::Function function);
    void AddToolDataCallBack(CAddToolDataEventHandler::Function function);
    void AddCalibrationPointCallBack(CAddCalibrationPointEventHandler::Function function);
    void RefineTargetPointCallBack(CRefineTargetPointEventHandler::Function function);
    void CheckTargetPointCallBack(CCheckTargetPointEventHandler::Function function);
    void GetToolFrameCallBack(CGetToolFrameEventHandler::Function function);
    void GetBaseFrameCallBack(CGetBaseFrameEventHandler::Function function);
    void GetRefinedTcpFrameCallBack(CGetRefinedTcpFrameEventHandler::Function function);
    void SetRefinedFlangeFrameCallback(CSetRefinedFlangeFrameEventHandler::Function function);
    void GetDeflectionDataCallback(CGetDeflectionDataEventHandler::Function function);

    // The component, for a controller on this machine (its listening port) and for tests.
    KukaCoreInterface::KukaCore& Core() const { return *m_core; }
    bool CommunicationSeen() const { return m_communication.load(); }
    // A copy of what the controller last reported.
    KukaReportedState LastReported() const;

private:
    friend class KUKACallbacks;
    void SetCommunication() { m_communication = true; }
    // An acknowledgement shows the link alive, then goes to the component unchanged.
    template <class... Params, class... Args>
    void Acknowledge(void (KukaCoreInterface::KukaCore::*ack)(Params...), Args... args)
    {
        SetCommunication();
        (m_core.get()->*ack)(args...);
    }

    // A controller reporting error after error must not write a line for each. Declared before the component, so
    // it outlives the component's thread.
    RepeatedLines m_errorLines;
    std::unique_ptr<KukaCoreInterface::KukaCore> m_core;
    // Set by every position update and every acknowledgement; never cleared: once the link was seen alive a
    // later connect does not wait.
    std::atomic<bool> m_communication{ false };
    KukaReportedState m_state; // under KUKACallbacks::lock
};

// The functions the component's events end in. They run on the component's thread and reach the calibration
// through the driver's robot interface; with no driver (none made yet, or it was destroyed) they do nothing.
class KUKACallbacks
{
public:
    // The one KUKA driver: set by its constructor, cleared by its destructor once its component is gone.
    static std::atomic<KukaRobot*> pKuka;
    // Guards the driver's record of what the controller last reported.
    static CriticalSectionWrapper lock;

    static void OnPosUpdate(double x, double y, double z, double A, double B, double C, qint32 Status, qint32 Turn,
                            bool motionComplete);
    static void OnJointsUpdate(double a1, double a2, double a3, double a4, double a5, double a6, bool motionComplete);
    static void OnFullPosUpdate(double a1, double a2, double a3, double a4, double a5, double a6, double x, double y,
                                double z, double A, double B, double C, qint32 Status, qint32 Turn,
                                bool motionComplete);
    static void OnConnectionStatusUpdate(bool connected);
    static void OnFwdKinematicsUpdate(double x, double y, double z, double A, double B, double C, qint32 Status,
                                      qint32 Turn);
    static void OnInvKinemateicsUpdate(double a1, double a2, double a3, double a4, double a5, double a6);
    static void OnJointRanges(double j1Minus, double j1Plus, double j2Minus, double j2Plus, double j3Minus,
                              double j3Plus, double j4Minus, double j4Plus, double j5Minus, double j5Plus,
                              double j6Minus, double j6Plus, double j7Minus, double j7Plus);
    static void OnTCPInFlangeFrameUpdate(double x, double y, double z, double A, double B, double C, double a1,
                                         double a2, double a3, double a4, double a5, double a6);
    static void OnErrorCondition(qint32 errCode);
    static void OnDefaultAction();
    static void OnOpenCalibration(qint32 calId);
    static void OnClearCalibration(qint32 calId);
    static void OnSolveCalibration(qint32 calId, qint32 calMode, double x, double y, double z, double A, double B,
                                   double C);
    static void OnCloseCalibration(qint32 calId, qint32 calStatus);
    static void OnSelectCalibration(qint32 calId);
    static void OnAddToolData(qint32 calId, qint32 toolNo, double x, double y, double z, double A, double B, double C,
                              double mass, double cx, double cy, double cz, double jx, double jy, double jz);
    static void OnAddCalibrationPoint(qint32 calId, qint32 toolNo, qint32 pointId, double x, double y, double z,
                                      double A, double B, double C, double a1, double a2, double a3, double a4,
                                      double a5, double a6, qint32 tcpMode);
    static void OnRefineTargetPoint(qint32 calId, qint32 toolNo, double x, double y, double z, double A, double B,
                                    double C, double a1, double a2, double a3, double a4, double a5, double a6);
    static void OnCheckTargetPoint(qint32 calId, qint32 toolNo, qint32 pointId, double x, double y, double z, double A,
                                   double B, double C, double a1, double a2, double a3, double a4, double a5, double a6,
                                   qint32 tcpMode);
    static void OnGetToolFrame(qint32 calId, qint32 toolNo);
    static void OnGetBaseFrame(qint32 calId);
    static void OnGetRefinedTcpFrame(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4, double a5,
                                     double a6);
    static void OnSetRefinedFlangeFrame(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4,
                                        double a5, double a6);
    static void OnGetDeflectionData(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4, double a5,
                                    double a6);

private:
    // The driver a request is served by and its robot interface; null (nothing is done or acknowledged: nothing
    // could answer) when either is missing.
    static RobInterface* Serving(KukaRobot*& kuka);
    // The refined TCP frame and the deflection data: the same question, answered in the same form.
    using PolarityService = bool (RobInterface::*)(int, int, double, double, double, double, double, double, Vector&,
                                                   Vector&, int&);
    using PolarityAck = void (KukaRobot::*)(qint32, double, double, double, double, double, double, qint32);
    static void FrameWithPolarity(PolarityService service, PolarityAck ack, qint32 calId, qint32 toolNo, double a1,
                                  double a2, double a3, double a4, double a5, double a6);
    // The measurement request of an add-point or check-point event, then its acknowledgement; while another
    // measurement is in flight the request is refused as busy instead.
    static void RequestMeasurement(KukaRobot& kuka, RobInterface& ri, void (KukaRobot::*ack)(), qint32 calId,
                                   qint32 toolNo, qint32 pointId, double x, double y, double z, double A, double B,
                                   double C, double a1, double a2, double a3, double a4, double a5, double a6,
                                   qint32 tcpMode);
};
