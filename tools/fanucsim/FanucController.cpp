/*
 * Plays the controller's end of the link as a TCP server: Listen opens the port, Connect accepts
 * the application, and each calibration step then sends one QorFanucMsg and blocks for its reply.
 * The steps go through Request and the waits for a measurement or solve through PollUntil; both
 * rest on Exchange, which numbers the message and checks that the reply echoes it. Close ends only
 * the accepted link, so Connect can take the next one on the same port. A failure leaves its
 * reason in m_lastError and reaches the caller as false or as a Reply with answered false.
 */
#include "tools/fanucsim/FanucController.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fanucsim {

namespace {

using Clock = std::chrono::steady_clock;
using Halvrin::QorFanucMsg;

// A pause between polls, so waiting for a long solve does not flood the application.
constexpr auto kPollPause = std::chrono::milliseconds(20);

// These numbers travel in the record and the reply must echo them, so they have to agree with the
// application's. kNoAction serves both the polls of PollUntil and Ping.
enum MsgType : std::int32_t {
    kNoAction = 2,
    kToolFrame = 17,
    kOpen = 22,
    kClear = 23,
    kSolve = 24,
    kClose = 25,
    kToolData = 27,
    kAddPoint = 28,
    kRefineTarget = 29,
    kBaseFrame = 30,
    kTcpFrame = 32,
    kFlangeFrame = 33,
};

// The record holds floats, so values lose digits on the way: near 1500 mm neighbouring floats lie
// about 0.00012 mm apart. Comparisons with what was sent need a tolerance.
void Put(float (&out)[6], const Six& values)
{
    for (std::size_t i = 0; i < 6; ++i)
        out[i] = float(values[i]);
}

Six Get(const float (&in)[6])
{
    Six values{};
    for (std::size_t i = 0; i < 6; ++i)
        values[i] = double(in[i]);
    return values;
}

// MsgCount is left alone here because Exchange assigns it at the moment of sending.
QorFanucMsg Message(std::int32_t type, int calId, int tool = 0)
{
    QorFanucMsg m;
    m.MsgType = type;
    m.CalId = calId;
    m.ToolId = tool;
    return m;
}

// The cast drops the fraction, so 1 is added to keep poll from waking before the deadline: 12.7 ms
// left gives 13. Below 1 ms the result is 0, and poll then only checks without waiting.
int LeftMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(left) + 1;
}

} // namespace

FanucController::~FanucController()
{
    Close();
    if (m_listen >= 0)
        ::close(m_listen);
}

// Returns false so that a caller can record the reason and leave in one statement. Success does
// not clear the text, so it means something only right after a failure.
bool FanucController::Fail(const std::string& what)
{
    m_lastError = what;
    return false;
}

bool FanucController::Listen(const std::string& address, std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return Fail("not an IPv4 address: " + address);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(std::string("socket: ") + std::strerror(errno));
    // Lets a restarted simulator bind its port again while connections of the previous run are
    // still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t size = sizeof local;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        // Taken before the close, which may overwrite errno.
        const std::string error = std::strerror(errno);
        ::close(fd);
        return Fail("listen on " + address + ":" + std::to_string(port) + ": " + error);
    }
    // The former listener is given up only now that the new one works, so a failed Listen leaves
    // the old one in place.
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = fd;
    // Port 0 lets the system pick a free port; the number read back by getsockname is the one to
    // tell the application.
    m_port = ntohs(local.sin_port);
    return true;
}

bool FanucController::Connect(Millis patience)
{
    if (m_fd >= 0)
        return true;
    if (m_listen < 0)
        return Fail("not listening");
    pollfd p{m_listen, POLLIN, 0};
    // Fixed once outside the loop, so interrupted polls and aborted connections do not extend the
    // patience.
    const auto deadline = Clock::now() + patience;
    for (;;) {
        const int r = ::poll(&p, 1, LeftMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Fail(std::string("poll: ") + std::strerror(errno));
        if (r == 0)
            return Fail("the application did not connect in time");
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // The application may give up between poll and accept; that is no failure of the
            // listener, so the wait goes on.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return Fail(std::string("accept: ") + std::strerror(errno));
        }
        // Requests are small and each waits for its answer, so they must leave at once rather than
        // be held back to be joined with later data.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_fd = fd;
        // A fresh reader drops any part of a frame left over from the former link, which would
        // otherwise be joined to the first reply on this one.
        m_reader = Halvrin::Wire::FrameReader();
        return true;
    }
}

void FanucController::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool FanucController::SendRaw(const QByteArray& bytes)
{
    if (m_fd < 0)
        return Fail("not connected");
    qsizetype sent = 0;
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a broken link into an error return instead of a SIGPIPE that would end
    // the process.
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(std::string("send: ") + std::strerror(errno));
        sent += n;
    }
    return true;
}

// Takes no message count and waits for no reply, unlike the requests that go through Exchange.
bool FanucController::SendAlarm(const std::string& text)
{
    return SendRaw(Halvrin::Wire::EncodeAlarm(QString::fromStdString(text)));
}

// Sends one request and waits for the reply with the same type and count. The count is what tells
// two successive polls apart, as both have type 2.
bool FanucController::Exchange(QorFanucMsg& request, QorFanucMsg& reply, Millis timeout)
{
    request.MsgCount = m_counter++;
    if (!SendRaw(Halvrin::Wire::EncodeRecord(request)))
        return false;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Halvrin::Wire::Frame frame;
        QString error;
        // The reader is asked before the socket, since an earlier read may already have brought a
        // whole frame. A read may also end inside a frame, in which case the loop returns here and
        // waits for the rest.
        const auto result = m_reader.Take(frame, error);
        if (result == Halvrin::Wire::FrameReader::Result::Malformed)
            return Fail("the application sent " + error.toStdString());
        if (result == Halvrin::Wire::FrameReader::Result::Frame) {
            if (frame.kind != Halvrin::Wire::kRecordFrame)
                return Fail("the application sent a frame that is not a record");
            if (!Halvrin::Wire::DecodeRecord(frame.payload, reply, error))
                return Fail("the application sent " + error.toStdString());
            if (reply.MsgType != request.MsgType || reply.MsgCount != request.MsgCount)
                return Fail("the reply echoes type " + std::to_string(reply.MsgType) + " count " +
                            std::to_string(reply.MsgCount) + " for type " + std::to_string(request.MsgType) +
                            " count " + std::to_string(request.MsgCount));
            return true;
        }
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, LeftMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return Fail("time-out waiting for the reply");
        char buffer[1024];
        // A failed poll is passed on as -1 so that one error path below serves both calls.
        const ssize_t n = r < 0 ? -1 : ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes mean that the application ended the link. Closing our end as well makes the
        // next Connect accept a new link instead of returning at once.
        if (n <= 0) {
            Close();
            return Fail(n == 0 ? "the application closed the link" : std::string("recv: ") + std::strerror(errno));
        }
        m_reader.Append(buffer, std::size_t(n));
    }
}

std::string FanucController::Describe(const QorFanucMsg& r)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "type %d #%d: error %d, cal %d, tool %d, measurement %d, solution %d, pos (%.3f, %.3f, %.3f, "
                  "%.3f, %.3f, %.3f), joints (%.3f, %.3f, %.3f, %.3f, %.3f, %.3f), real1 %.4f, real2 %.4f, int1 %d",
                  r.MsgType, r.MsgCount, r.ErrorCode, r.CalId, r.ToolId, r.Measurement, r.Solution,
                  double(r.PosData[0]), double(r.PosData[1]), double(r.PosData[2]), double(r.PosData[3]),
                  double(r.PosData[4]), double(r.PosData[5]), double(r.JointData[0]), double(r.JointData[1]),
                  double(r.JointData[2]), double(r.JointData[3]), double(r.JointData[4]), double(r.JointData[5]),
                  double(r.RealVal1), double(r.RealVal2), r.IntVal1);
    // The error text is appended outside the fixed buffer, so its length cannot cut off the
    // fields.
    std::string text = line;
    if (!r.ErrorStr.isEmpty())
        text += ", \"" + r.ErrorStr.toStdString() + "\"";
    return text;
}

// `answered` says only that a matching reply came; a refusal by the application still counts as
// answered and shows in errorCode. The step methods copy further fields from `reply` without
// looking at `answered`, so callers must check it before they use them.
Reply FanucController::Request(QorFanucMsg& request, QorFanucMsg& reply)
{
    Reply answer;
    if (!Exchange(request, reply, m_replyTimeout))
        return answer;
    answer.answered = true;
    answer.errorCode = reply.ErrorCode;
    answer.calId = reply.CalId;
    answer.text = Describe(reply);
    return answer;
}

Reply FanucController::OpenCalibration(int calId)
{
    QorFanucMsg request = Message(kOpen, calId), reply;
    return Request(request, reply);
}

Reply FanucController::ClearCalibration(int calId)
{
    QorFanucMsg request = Message(kClear, calId), reply;
    return Request(request, reply);
}

Reply FanucController::AddToolData(int calId, int tool, const Six& frame, double mass, const Three& centreOfMass,
                                   const Three& inertiaAxis)
{
    QorFanucMsg request = Message(kToolData, calId, tool), reply;
    Put(request.PosData, frame);
    request.RealVal1 = float(mass);
    // For this message JointData carries no joints: elements 0 to 2 are the centre of mass and 3
    // to 5 the inertia axis. GetToolFrame unpacks its reply the same way.
    for (std::size_t i = 0; i < 3; ++i) {
        request.JointData[i] = float(centreOfMass[i]);
        request.JointData[i + 3] = float(inertiaAxis[i]);
    }
    return Request(request, reply);
}

Reply FanucController::AddCalibrationPoint(int calId, int tool, int pointId, const Six& pose, const Six& joints)
{
    QorFanucMsg request = Message(kAddPoint, calId, tool), reply;
    request.IntVal1 = pointId;
    Put(request.PosData, pose);
    Put(request.JointData, joints);
    Reply answer = Request(request, reply);
    // Tells only whether the measurement was requested; its outcome comes later through
    // WaitMeasurement.
    answer.status = reply.Measurement;
    return answer;
}

// Repeats no-action messages until the chosen status leaves 0. A status of -1 ends the wait as
// well and counts as answered, whereas a failed exchange ends it at once with that exchange's
// reason in m_lastError.
Reply FanucController::PollUntil(bool solution, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        if (left.count() <= 0) {
            Fail(solution ? "time-out waiting for the solve's end" : "time-out waiting for the measurement");
            return Reply();
        }
        QorFanucMsg request = Message(kNoAction, 0), reply;
        // One poll never waits beyond the whole time-out: with 50 ms left, a longer reply time-out
        // is cut to 50 ms.
        if (!Exchange(request, reply, std::min(left, m_replyTimeout)))
            return Reply();
        const std::int32_t status = solution ? reply.Solution : reply.Measurement;
        if (status != 0) {
            Reply answer;
            answer.answered = true;
            answer.errorCode = reply.ErrorCode;
            answer.calId = reply.CalId;
            answer.status = status;
            answer.value1 = double(reply.RealVal1);
            answer.value2 = double(reply.RealVal2);
            answer.text = Describe(reply);
            return answer;
        }
        std::this_thread::sleep_for(kPollPause);
    }
}

Reply FanucController::WaitMeasurement(Millis timeout)
{
    Reply answer = PollUntil(false, timeout);
    // PollUntil copies both real values whatever it waits for, but they describe a solve, so they
    // are cleared for a measurement.
    answer.value1 = answer.value2 = 0.0;
    return answer;
}

Reply FanucController::SolveCalibration(int calId, int mode, const Six& base)
{
    QorFanucMsg request = Message(kSolve, calId), reply;
    // IntVal1 changes its meaning with the message: the mode here, the point's id in
    // AddCalibrationPoint, the closing status in CloseCalibration and the moment polarity in some
    // replies.
    request.IntVal1 = mode;
    Put(request.PosData, base);
    Reply answer = Request(request, reply);
    answer.status = reply.Solution;
    return answer;
}

Reply FanucController::WaitSolution(Millis timeout)
{
    return PollUntil(true, timeout);
}

Reply FanucController::CloseCalibration(int calId, int calStatus)
{
    QorFanucMsg request = Message(kClose, calId), reply;
    request.IntVal1 = calStatus;
    return Request(request, reply);
}

Reply FanucController::GetBaseFrame(int calId)
{
    QorFanucMsg request = Message(kBaseFrame, calId), reply;
    Reply answer = Request(request, reply);
    answer.pose = Get(reply.PosData);
    return answer;
}

Reply FanucController::GetToolFrame(int calId, int tool)
{
    QorFanucMsg request = Message(kToolFrame, calId, tool), reply;
    Reply answer = Request(request, reply);
    answer.pose = Get(reply.PosData);
    answer.value1 = double(reply.RealVal1);
    for (std::size_t i = 0; i < 3; ++i) {
        answer.centreOfMass[i] = double(reply.JointData[i]);
        answer.inertiaAxis[i] = double(reply.JointData[i + 3]);
    }
    return answer;
}

Reply FanucController::GetRefinedTcpFrame(int calId, int tool, const Six& joints)
{
    QorFanucMsg request = Message(kTcpFrame, calId, tool), reply;
    Put(request.JointData, joints);
    Reply answer = Request(request, reply);
    answer.pose = Get(reply.PosData);
    answer.momentPolarity = reply.IntVal1;
    return answer;
}

Reply FanucController::SetRefinedFlangeFrame(int calId, int tool, const Six& joints)
{
    QorFanucMsg request = Message(kFlangeFrame, calId, tool), reply;
    Put(request.JointData, joints);
    Reply answer = Request(request, reply);
    // Like GetRefinedTcpFrame this step sends joints and gets a pose back, but it leaves
    // momentPolarity at 0.
    answer.pose = Get(reply.PosData);
    return answer;
}

Reply FanucController::RefineTargetPoint(int calId, int tool, const Six& pose, const Six& startJoints)
{
    QorFanucMsg request = Message(kRefineTarget, calId, tool), reply;
    Put(request.PosData, pose);
    Put(request.JointData, startJoints);
    Reply answer = Request(request, reply);
    // JointData holds the start of the search on the way out and the refined joints on the way
    // back; the pose is not copied from the reply.
    answer.joints = Get(reply.JointData);
    answer.momentPolarity = reply.IntVal1;
    return answer;
}

// Sends the same message as a poll but ignores the statuses in the reply, so it returns after a
// single round trip. The caller's time-out applies here, not m_replyTimeout.
bool FanucController::Ping(Millis timeout)
{
    QorFanucMsg request = Message(kNoAction, 0), reply;
    return Exchange(request, reply, timeout);
}

} // namespace fanucsim
