#pragma once
// A simulated FANUC controller's link to Tarvix. The controller listens; the application's FANUC link component
// connects to it as a TCP client (and reconnects by itself when the link drops). The controller then sends request
// records and reads one reply record for each.
//
// The wire, little-endian throughout (components/halvrin/HalvrinWire.h encodes and decodes it for both ends):
//
//   frame  = u32 kind, u32 length, then `length` payload bytes
//   kind 1 = a message record, controller to component as a request and back as its reply; length 172:
//              int32 MsgType, CalId, ToolId; float32 PosData[6], JointData[6]; float32 Velocity, Acceleration,
//              JointVel, JointAcc; int32 AtHome, AtStart, MsgCount, ErrorCode, Measurement, Solution, StatusOK;
//              float32 RealVal1..RealVal4; int32 IntVal1, IntVal2; ErrorStr as 44 bytes of Windows-1252 text,
//              zero-terminated and zero-filled
//   kind 2 = an alarm, controller to component; length 0..512, the alarm text in UTF-8
//
// A frame of another kind, or with a length its kind never has, makes the component drop the link and reconnect.
//
// Requests carry the message types of the calibration protocol: 22 open, 23 clear, 27 tool data, 28 add point,
// 24 solve, 25 close, 30 base frame, 17 tool frame, 32 TCP frame, 33 flange frame, 29 refine target, and 2 "no
// action" as the poll. Every request carries the next MsgCount; a reply must echo the type and the count. A
// measurement's or a solve's end reaches the controller in the reply to its next message, so the waits poll.
#include "components/halvrin/HalvrinTypes.h"
#include "components/halvrin/HalvrinWire.h"
#include "tools/controllersim/ControllerSession.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace fanucsim {

using controllersim::Millis;
using controllersim::Reply;
using controllersim::Six;
using controllersim::Three;

class FanucController : public controllersim::ControllerSession
{
public:
    FanucController() = default;
    ~FanucController() override;
    FanucController(const FanucController&) = delete;
    FanucController& operator=(const FanucController&) = delete;

    // Starts listening on the IPv4 address and port (0: any free port); false with LastError on failure.
    bool Listen(const std::string& address, std::uint16_t port);
    // The port listened on; 0 before Listen.
    std::uint16_t Port() const { return m_port; }
    // How long a request waits for its reply.
    void SetReplyTimeout(Millis timeout) { m_replyTimeout = timeout; }

    bool Connect(Millis patience) override;
    void Close() override;
    bool IsConnected() const override { return m_fd >= 0; }
    std::string LastError() const override { return m_lastError; }

    Reply OpenCalibration(int calId) override;
    Reply ClearCalibration(int calId) override;
    Reply AddToolData(int calId, int tool, const Six& frame, double mass, const Three& centreOfMass,
                      const Three& inertiaAxis) override;
    Reply AddCalibrationPoint(int calId, int tool, int pointId, const Six& pose, const Six& joints) override;
    Reply WaitMeasurement(Millis timeout) override;
    Reply SolveCalibration(int calId, int mode, const Six& base) override;
    Reply WaitSolution(Millis timeout) override;
    Reply CloseCalibration(int calId, int calStatus) override;
    Reply GetBaseFrame(int calId) override;
    Reply GetToolFrame(int calId, int tool) override;
    Reply GetRefinedTcpFrame(int calId, int tool, const Six& joints) override;
    Reply SetRefinedFlangeFrame(int calId, int tool, const Six& joints) override;
    Reply RefineTargetPoint(int calId, int tool, const Six& pose, const Six& startJoints) override;
    bool Ping(Millis timeout) override;

    // Raises an alarm in the application.
    bool SendAlarm(const std::string& text);
    // Sends bytes as they are, whatever they hold: a broken controller, for tests of the component.
    bool SendRaw(const QByteArray& bytes);
    // Sends the request with the next MsgCount and reads its reply; false (LastError says why) when none came or
    // it does not echo the request's type and count.
    bool Exchange(Halvrin::QorFanucMsg& request, Halvrin::QorFanucMsg& reply, Millis timeout);

    // One line describing a reply record.
    static std::string Describe(const Halvrin::QorFanucMsg& reply);

private:
    Reply Request(Halvrin::QorFanucMsg& request, Halvrin::QorFanucMsg& reply);
    Reply PollUntil(bool solution, Millis timeout);
    bool Fail(const std::string& what);

    int m_listen = -1;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::int32_t m_counter = 1;
    Millis m_replyTimeout{10000};
    Halvrin::Wire::FrameReader m_reader;
    std::string m_lastError;
};

} // namespace fanucsim
