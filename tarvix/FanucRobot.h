#pragma once
// The driver of FANUC controllers (robot type 3). It has no socket of its own: the bridge (IOrlith) and the link
// component behind it talk to the controller and raise their events on the component's own thread. Each message
// the component receives runs one handler there, which calls a service of the robot interface and fills the reply
// record; the bridge sends the reply as soon as the handler returns. Work that ends later (a measurement, a solve)
// reports on the user-interface thread and only updates the reply record, so the controller learns the outcome
// from the status fields of the reply to its next message.
#include "orlith/IOrlith.h"
#include "qorcore/foundation/RepeatedLines.h"
#include "tarvix/Robot.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FanucRobot;
class Manipulator;
class Vector;

// Carries the bridge's events into the driver, on the thread that raises them.
class CFanucEvents : public IQorFanucEvents
{
public:
    explicit CFanucEvents(FanucRobot* robot) : fanucRobot(robot) {}

    void Connect() override;
    void Disconnect() override;
    void Connecting() override;
    void PacketEvent() override;
    void AlarmEvent(QString text) override;

    FanucRobot* fanucRobot; // not owned
};

class FanucRobot : public Robot
{
    DECLARE_DYNAMIC(FanucRobot)
public:
    // How the driver gets its bridge and gives it back. The program uses the bridge library's own pair; driver
    // tests hand in a bridge of their own.
    struct BridgeMaker
    {
        std::function<IOrlith*()> create;
        std::function<void(IOrlith*)> destroy;
    };
    static BridgeMaker LinkedBridge();

    FanucRobot(RobInterface* owner, RobInterfaceServices& services, BridgeMaker bridge = LinkedBridge());
    // Destroys the bridge (which ends the component's threads) and then the event sink, without disconnecting.
    ~FanucRobot() override;

    // The Robot part, then one version byte (0); on loading the byte is read and ignored.
    void Serialize(CArchive& ar) override;

    // Starts the bridge's connection to the robot named in the profile (or chosen in the robot list when
    // resetConnection) and waits, with a cancellable progress window and the event loop running, until the
    // component has connected or given up. Failure and cancel messages are appended to robotSysInfo.
    bool ConnectRobot(QStringList& robotSysInfo, bool resetConnection) override;
    bool DisconnectRobot() override;

    // Bridge events, on the component's thread.
    void OnConnect() override;
    void OnReceive() override;
    void OnDisconnect();
    void OnConnecting();
    void OnAlarmEvent(const QString& str);

    void DispositionMessage() override;
    void OnJointRangeInfo() override;        // 14
    void OnGetToolFrame() override;          // 17
    void OnOpenCalibration() override;       // 22
    void OnClearCalibration() override;      // 23
    void OnSolveCalibration() override;      // 24
    void OnCloseCalibration() override;      // 25
    void OnSelectCalibration() override;     // 26
    void OnAddToolData() override;           // 27
    void OnAddCalibrationPoint() override;   // 28
    void OnRefineTargetPoint() override;     // 29
    void OnGetBaseFrame() override;          // 30
    void OnCheckTargetPoint() override;      // 31
    void OnGetRefinedTcpFrame() override;    // 32
    void OnSetRefinedFlangeFrame() override; // 33
    void OnGetDeflectionData() override;     // 34
    // Writes nothing: the reply keeps what earlier handlers and completions put there.
    void OnDefaultResponse() override {}

    // On the user-interface thread. Measurement status 1 or -1.
    void CalibrationMeasurementComplete(bool success) override;
    // Solution status 1 with RealVal1 = rms and RealVal2 = robustness, or -1 with both 0.
    void SolutionComplete(bool success, double rms, double robustness) override;

    // The main dialog's robot status text for a link that came up or went down.
    void UpdateConnectionStatusIndicator(bool connected);
    // The controller keeps its own model: nothing is built here.
    void BuildDefault(Manipulator& manip) { (void)manip; }

private:
    // Types 32 and 34 differ only in the service asked: both answer the tool frame at the received joints.
    using ToolFrameService = bool (RobInterface::*)(int, int, double, double, double, double, double, double, Vector&,
                                                    Vector&, int&);
    void ServeToolFrame(ToolFrameService service);
    void RequestMeasurementFor(int pointId);
    // Writes the reply record under its lock; the writer only assigns fields, it calls no service.
    template <typename Writer>
    void WriteReply(Writer&& writer)
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        writer(*m_pTx);
    }
    // Runs under the reply lock: the outcomes that arrived while a message was handled, once its reply is sent.
    void ApplyLateCompletions();

    struct SolveOutcome
    {
        bool success;
        double rms;
        double robustness;
    };

    BridgeMaker m_bridgeMaker;
    IOrlith* m_pFanuc = nullptr;
    std::unique_ptr<CFanucEvents> m_pEvents;
    IQorFanucMsg* m_pRx = nullptr; // the bridge's records
    IQorFanucMsg* m_pTx = nullptr;

    // The reply record is written by the handlers on the component's thread and by the completions on the
    // user-interface thread. Every access takes m_replyLock, which is never held across a service call (a service
    // may wait for the user-interface thread or for the calibration lock). A completion that comes while a message
    // is handled is kept here and laid over the record right after that message's reply went out: the handler's
    // own status write (type 28's "request accepted") can neither hide it nor be hidden by it, and the controller
    // sees it in the reply to its next message.
    std::mutex m_replyLock;
    bool m_handling = false;                 // under m_replyLock
    std::optional<bool> m_lateMeasurement;   // under m_replyLock
    std::optional<SolveOutcome> m_lateSolve; // under m_replyLock

    // Set before the bridge goes: events still raised during its destruction serve nothing.
    std::atomic<bool> m_closing{ false };
    // A controller repeating a message that fails, raising alarm after alarm or sending point after point must
    // not write a line for each.
    RepeatedLines m_failureLines;
    RepeatedLines m_alarmLines;
    RepeatedLines m_pointLines;
};
