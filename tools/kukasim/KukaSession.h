#pragma once
// A simulated KUKA controller's side of the link to the calibration application's KUKA component. The controller
// is the TCP client: it connects to the application (which listens on its "Robot Port"), sends its position so the
// application sees the link alive, and then sends one request at a time and reads its acknowledgement.
//
// The wire (little-endian throughout). Every frame is
//     kind    uint16
//     length  uint16   the payload's length in bytes, fixed by the kind (anything else is a malformed stream)
//     payload
// with i32 = int32, f64 = IEEE-754 double, flag = one byte (0 false, anything else true).
//
// Controller to application (the component raises the event of the same name):
//   0x01 position update       x y z A B C (f64) Status Turn (i32) motionComplete (flag)             57 bytes
//   0x02 joints update         a1..a6 (f64) motionComplete (flag)                                    49
//   0x03 full position update  a1..a6 x y z A B C (f64) Status Turn (i32) motionComplete (flag)      105
//   0x04 forward kinematics    x y z A B C (f64) Status Turn (i32)                                   56
//   0x05 inverse kinematics    a1..a6 (f64)                                                          48
//   0x06 joint range info      j1Minus j1Plus ... j7Minus j7Plus (f64)                               112
//   0x07 error condition       errCode (i32)                                                         4
//   0x08 default action        -                                                                     0
//   0x09 open calibration      calId (i32)                                                           4
//   0x0A clear calibration     calId (i32)                                                           4
//   0x0B solve calibration     calId calMode (i32) x y z A B C (f64)                                 56
//   0x0C close calibration     calId calStatus (i32)                                                 8
//   0x0D select calibration    calId (i32)                                                           4
//   0x0E add tool data         calId toolNo (i32) x y z A B C mass cx cy cz jx jy jz (f64)           112
//   0x0F add calibration point calId toolNo pointId (i32) x y z A B C a1..a6 (f64) tcpMode (i32)     112
//   0x10 refine target point   calId toolNo (i32) x y z A B C a1..a6 (f64)                           104
//   0x11 check target point    as 0x0F                                                               112
//   0x12 get tool frame        calId toolNo (i32)                                                    8
//   0x13 get base frame        calId (i32)                                                           4
//   0x14 get refined TCP frame calId toolNo (i32) a1..a6 (f64)                                       56
//   0x15 set refined flange    as 0x14                                                               56
//   0x16 get deflection data   as 0x14                                                               56
// Updates (0x01-0x06) get no acknowledgement.
//
// Application to controller:
//   0x80|k acknowledgement of request k (0x07-0x16): errorCode (i32), then
//          0x90 refine target point: a1..a6 (f64) momentPolarity (i32)                               56
//          0x92 get tool frame: calId toolNo (i32) x y z rx ry rz mass cx cy cz jx jy jz (f64)       116
//          0x93 get base frame, 0x95 set refined flange: calId (i32) x y z rx ry rz (f64)            56
//          0x94 get refined TCP frame, 0x96 deflection: calId (i32) x y z rx ry rz (f64) polarity    60
//          every other acknowledgement: nothing more                                                 4
//          (frames: translation, then the rotations about x, y and z)
//   0xA0 measurement complete  success (flag)                                                        1
//   0xA1 solution complete     success (flag) rms robustness (f64)                                   17
//   0xAF abort program         - (the application ends the link)                                     0
// A completion may arrive before the acknowledgement of the request that started the work; the error code of an
// acknowledgement is the one the application set for that request (the component clears it after each).
#include "components/pormund/KukaWire.h"
#include "tools/controllersim/ControllerSession.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kukasim {

class KukaSession : public controllersim::ControllerSession
{
public:
    using Idle = std::function<void()>;
    using Millis = controllersim::Millis;
    using Six = controllersim::Six;
    using Three = controllersim::Three;
    using Reply = controllersim::Reply;

    // host: an IPv4 address. Requests wait at most replyTimeout for their acknowledgement.
    KukaSession(std::string host, std::uint16_t port, Millis replyTimeout = Millis(10000));
    ~KukaSession() override;
    KukaSession(const KukaSession&) = delete;
    KukaSession& operator=(const KukaSession&) = delete;

    // Called between short slices of every wait, so a test can run its own event loop on the waiting thread.
    void SetIdle(Idle idle) { m_idle = std::move(idle); }
    void SetPort(std::uint16_t port) { m_port = port; }

    // Connects, retrying while nobody listens, then sends a position update.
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
    // A default action request and its acknowledgement.
    bool Ping(Millis timeout) override;

    // Lower level, for tests: writes raw bytes; sends one frame and waits for its acknowledgement.
    bool SendBytes(const std::vector<std::uint8_t>& bytes);
    bool Exchange(const KukaWire::Writer& request, std::uint16_t requestKind, KukaWire::Frame& ack, Millis timeout);
    // Sends one update (no acknowledgement comes).
    bool SendPosition(const Six& pose, std::int32_t status = 0, std::int32_t turn = 0, bool motionComplete = true);
    // True once the application ended the link (an abort frame or a close).
    bool WaitForClose(Millis timeout);

private:
    using Deadline = std::chrono::steady_clock::time_point;
    // Waits for the acknowledgement of kind (older ones left over from a timed-out request are dropped).
    bool NextAck(std::uint16_t kind, KukaWire::Frame& frame, Deadline deadline);
    // Waits for a completion of kind.
    bool NextCompletion(std::uint16_t kind, KukaWire::Frame& frame, Deadline deadline);
    // Reads what arrives within a short slice and sorts the frames; false once the link is down.
    bool ReadSome(Deadline deadline);
    void DropCompletions(std::uint16_t kind);
    // Sends the request and reads its acknowledgement: the error code, then what readRest takes.
    using ReadRest = std::function<void(KukaWire::Reader&, Reply&)>;
    Reply Ask(const KukaWire::Writer& request, std::uint16_t kind, const ReadRest& readRest = {});
    Reply Fail(const std::string& why);

    std::string m_host;
    std::uint16_t m_port;
    Millis m_replyTimeout;
    int m_fd = -1;
    std::string m_lastError;
    Idle m_idle;
    KukaWire::Decoder m_decoder;
    std::deque<KukaWire::Frame> m_acks;        // acknowledgements not yet taken
    std::deque<KukaWire::Frame> m_completions; // completions waiting for WaitMeasurement / WaitSolution
};

} // namespace kukasim
