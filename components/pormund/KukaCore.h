#pragma once
// KukaCore: the link component between the calibration application and a KUKA controller. It listens for the
// controller, raises one event per controller request on its own receive thread, and sends the application's
// acknowledgements and completions back. An event's handlers run one after the other on that thread; an
// acknowledgement, a completion or a property may be used from any thread.
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace KukaCoreInterface {

// A multicast event: handlers are added once and raised in the order they were added.
template <class Delegate>
class Event
{
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Event& operator+=(Delegate handler)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handlers.push_back(std::move(handler));
        return *this;
    }

    // Calls every handler with the arguments, outside the lock so a handler may add to any event.
    template <class... Args>
    void Raise(Args&&... args) const
    {
        std::vector<Delegate> handlers;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            handlers = m_handlers;
        }
        for (const Delegate& handler : handlers)
            if (handler)
                handler(args...);
    }

private:
    mutable std::mutex m_lock;
    std::vector<Delegate> m_handlers;
};

// Lengths in mm, angles and joints in degrees; A, B, C are rotations about z, y and x.
using UpdatePositionHandler = std::function<void(double x, double y, double z, double A, double B, double C,
                                                 qint32 Status, qint32 Turn, bool motionComplete)>;
using UpdateJointsHandler =
    std::function<void(double a1, double a2, double a3, double a4, double a5, double a6, bool motionComplete)>;
using UpdateFullPositionHandler =
    std::function<void(double a1, double a2, double a3, double a4, double a5, double a6, double x, double y, double z,
                       double A, double B, double C, qint32 Status, qint32 Turn, bool motionComplete)>;
using ConnectionStatusChangeHandler = std::function<void(bool connected)>;
using ForwardKinematicsHandler =
    std::function<void(double x, double y, double z, double A, double B, double C, qint32 Status, qint32 Turn)>;
using InverseKinematicsHandler = std::function<void(double a1, double a2, double a3, double a4, double a5, double a6)>;
using UpdateJointRangeInfoHandler = std::function<void(
    double j1Minus, double j1Plus, double j2Minus, double j2Plus, double j3Minus, double j3Plus, double j4Minus,
    double j4Plus, double j5Minus, double j5Plus, double j6Minus, double j6Plus, double j7Minus, double j7Plus)>;
using ErrorConditionHandler = std::function<void(qint32 errCode)>;
using DefaultActionHandler = std::function<void()>;
using OpenCalibrationHandler = std::function<void(qint32 calId)>;
using ClearCalibrationHandler = std::function<void(qint32 calId)>;
using SolveCalibrationHandler =
    std::function<void(qint32 calId, qint32 calMode, double x, double y, double z, double A, double B, double C)>;
using CloseCalibrationHandler = std::function<void(qint32 calId, qint32 calStatus)>;
using SelectCalibrationHandler = std::function<void(qint32 calId)>;
using AddToolDataHandler =
    std::function<void(qint32 calId, qint32 toolNo, double x, double y, double z, double A, double B, double C,
                       double mass, double cx, double cy, double cz, double jx, double jy, double jz)>;
using AddCalibrationPointHandler =
    std::function<void(qint32 calId, qint32 toolNo, qint32 pointId, double x, double y, double z, double A, double B,
                       double C, double a1, double a2, double a3, double a4, double a5, double a6, qint32 tcpMode)>;
using RefineTargetPointHandler =
    std::function<void(qint32 calId, qint32 toolNo, double x, double y, double z, double A, double B, double C,
                       double a1, double a2, double a3, double a4, double a5, double a6)>;
using CheckTargetPointHandler = AddCalibrationPointHandler;
using GetToolFrameHandler = std::function<void(qint32 calId, qint32 toolNo)>;
using GetBaseFrameHandler = std::function<void(qint32 calId)>;
using GetRefinedTcpFrameHandler =
    std::function<void(qint32 calId, qint32 toolNo, double a1, double a2, double a3, double a4, double a5, double a6)>;
using SetRefinedFlangeFrameHandler = GetRefinedTcpFrameHandler;
using GetDeflectionDataHandler = GetRefinedTcpFrameHandler;

class KukaLink; // the connection and its receive thread

class KukaCore
{
public:
    KukaCore();
    // Stops the link and joins its threads: no handler runs once this returns.
    ~KukaCore();
    KukaCore(const KukaCore&) = delete;
    KukaCore& operator=(const KukaCore&) = delete;

    // Properties.
    bool DebugVerbose() const;
    void SetDebugVerbose(bool verbose);
    // Set by the component when its receive thread gave up; set by the application to stop it.
    bool AbortRcvThread() const;
    void SetAbortRcvThread(bool abort);
    // The code the next acknowledgement carries; the component clears it once that acknowledgement went out, so a
    // failure is reported with its own request only.
    void SetAckErrorCode(qint32 errorCode);

    // Listens for the controller (address and port from the settings) and serves it on the receive thread; a
    // second call while listening or connected changes nothing.
    void ConnectAndListen();
    // Tells the controller's program to stop and ends the link.
    void AbortRobotProgram();
    // The port listened on (0 when not listening), so a controller on the same machine can find a free port.
    quint16 ListeningPort() const;

    // Completions, sent to the controller when they happen.
    void CalibrationMeasurementComplete(bool success);
    void SolutionComplete(bool success, double rms, double robustness);

    // Acknowledgements, one per request event.
    void ErrorConditionAck();
    void DefaultActionAck();
    void OpenCalibrationAck();
    void ClearCalibrationAck();
    void SolveCalibrationAck();
    void CloseCalibrationAck();
    void SelectCalibrationAck();
    void AddToolDataAck();
    void AddCalibrationPointAck();
    void RefineTargetPointAck(double a1, double a2, double a3, double a4, double a5, double a6, qint32 momentPolarity);
    void CheckTargetPointAck();
    void GetToolFrameAck(qint32 calId, qint32 toolNo, double x, double y, double z, double rx, double ry, double rz,
                         double mass, double cx, double cy, double cz, double jx, double jy, double jz);
    void GetBaseFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz);
    void GetRefinedTcpFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                               qint32 momentPolarity);
    void SetRefinedFlangeFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz);
    void GetDeflectionDataAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                              qint32 momentPolarity);

    // Events, raised on the receive thread.
    Event<UpdatePositionHandler> PositionUpdateCallback;
    Event<UpdateJointsHandler> JointsUpdateCallback;
    Event<UpdateFullPositionHandler> FullPositionUpdateCallback;
    Event<ConnectionStatusChangeHandler> ConnectionStatusCallback;
    Event<ForwardKinematicsHandler> ForwardKinematicsCallback;
    Event<InverseKinematicsHandler> InverseKinematicsCallback;
    Event<UpdateJointRangeInfoHandler> JointRangeInfoCallback;
    Event<ErrorConditionHandler> ErrorConditionCallback;
    Event<DefaultActionHandler> DefaultActionCallback;
    Event<OpenCalibrationHandler> OpenCalibrationCallback;
    Event<ClearCalibrationHandler> ClearCalibrationCallback;
    Event<SolveCalibrationHandler> SolveCalibrationCallback;
    Event<CloseCalibrationHandler> CloseCalibrationCallback;
    Event<SelectCalibrationHandler> SelectCalibrationCallback;
    Event<AddToolDataHandler> AddToolDataCallback;
    Event<AddCalibrationPointHandler> AddCalibrationPointCallback;
    Event<RefineTargetPointHandler> RefineTargetPointCallback;
    Event<CheckTargetPointHandler> CheckTargetPointCallback;
    Event<GetToolFrameHandler> GetToolFrameCallback;
    Event<GetBaseFrameHandler> GetBaseFrameCallback;
    Event<GetRefinedTcpFrameHandler> GetRefinedTcpFrameCallback;
    Event<SetRefinedFlangeFrameHandler> SetRefinedFlangeFrameCallback;
    Event<GetDeflectionDataHandler> GetDeflectionDataCallback;

private:
    std::unique_ptr<KukaLink> m_link;
};

} // namespace KukaCoreInterface
