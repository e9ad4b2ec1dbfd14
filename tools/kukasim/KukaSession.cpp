/*
 * Plays the controller's side of the KUKA link as a TCP client: it connects to the application,
 * sends binary request frames and turns the answers into Reply values. Most steps build a frame
 * and pass it to Ask, which sends it and waits for the acknowledgement of the same kind. ReadSome
 * alone reads the socket; it sorts frames into a queue of acknowledgements and a queue of
 * completions, which the waiting methods then search. Connect must succeed first, and a lost link,
 * an abort or a malformed frame closes the socket and leaves the reason in m_lastError. Nothing is
 * locked, so a session belongs to one thread at a time.
 */
#include "tools/kukasim/KukaSession.h"

#include <algorithm>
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

namespace kukasim {

using namespace KukaWire;
using Clock = std::chrono::steady_clock;

namespace {

// The longest single poll or retry sleep, so that the idle function gets its turn about every 20
// ms during a long wait.
constexpr int kSliceMs = 20;

// Writes six doubles with no count before them, so the order of calls is the frame's layout. It
// returns the writer so that calls can be chained or nested.
KukaWire::Writer& Put(KukaWire::Writer& w, const controllersim::Six& v)
{
    for (double d : v)
        w.F64(d);
    return w;
}

// Frames come in translation, then rotations about x, y and z; a reply's pose is X, Y, Z, A, B, C (A about z).
void ReadFrame(Reader& r, controllersim::Six& pose)
{
    for (int i = 0; i < 3; ++i)
        pose[std::size_t(i)] = r.F64();
    // The rotations are read in wire order first, then stored reversed: wire values 1, 2, 3, 4, 5,
    // 6 become the pose 1, 2, 3, 6, 5, 4. Requests go through Put, which does not reorder.
    const double rx = r.F64();
    const double ry = r.F64();
    const double rz = r.F64();
    pose[3] = rz;
    pose[4] = ry;
    pose[5] = rx;
}

// One line: the acknowledgement's kind, size and error, then (when it carries more than the error) the values it
// carried, as they were read.
std::string Describe(const Frame& frame, const controllersim::Reply& reply)
{
    char text[384];
    int n = std::snprintf(text, sizeof text, "ack 0x%02x (%d bytes) error %d", unsigned(frame.kind), int(frame.size),
                          int(reply.errorCode));
    // Four bytes are the error code alone. The checks on n keep the remaining size from wrapping
    // round when the first part failed or was cut short.
    if (frame.size > 4 && n > 0 && std::size_t(n) < sizeof text) {
        const auto& p = reply.pose;
        const auto& j = reply.joints;
        std::snprintf(text + n, sizeof text - std::size_t(n),
                      " cal %d | XYZ %.4f %.4f %.4f ABC %.4f %.4f %.4f | J %.4f %.4f %.4f %.4f %.4f %.4f | "
                      "v1 %.6g polarity %d",
                      int(reply.calId), p[0], p[1], p[2], p[3], p[4], p[5], j[0], j[1], j[2], j[3], j[4], j[5],
                      reply.value1, int(reply.momentPolarity));
    }
    return text;
}

} // namespace

KukaSession::KukaSession(std::string host, std::uint16_t port, Millis replyTimeout)
    : m_host(std::move(host)), m_port(port), m_replyTimeout(replyTimeout)
{}

KukaSession::~KukaSession()
{
    Close();
}

// Replaces any existing link. The deadline is checked only after a failed attempt, so even a
// patience of zero tries once. True means that the first position update was sent too.
bool KukaSession::Connect(Millis patience)
{
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    // inet_pton takes only dotted numbers; a name such as localhost fails here at once, without
    // retries.
    if (::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr) != 1) {
        m_lastError = "not an IPv4 address: " + m_host;
        return false;
    }
    const Deadline deadline = Clock::now() + patience;
    for (;;) {
        // Each attempt gets a new socket, because the state of one whose connect failed is not
        // specified.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_lastError = "cannot make a socket";
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Requests are small and each waits for its answer, so they should leave at once and
            // not be held back to be merged with later data.
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            m_fd = fd;
            break;
        }
        // Saved before close, which may change errno.
        const int error = errno;
        ::close(fd);
        if (Clock::now() >= deadline) {
            m_lastError = std::string("cannot connect: ") + std::strerror(error);
            return false;
        }
        // Nobody listens yet: try again after a slice (letting the idle function run).
        if (m_idle)
            m_idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    // Close leaves the decoder and both queues as they were. Without this, half a frame or an old
    // answer from the previous link would be taken for part of the new one.
    m_decoder.Reset();
    m_acks.clear();
    m_completions.clear();
    m_lastError.clear();
    return SendPosition(Six{ 0, 0, 0, 0, 0, 0 });
}

// Can be called repeatedly; -1 is the mark for no link that the other methods test.
void KukaSession::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool KukaSession::SendBytes(const std::vector<std::uint8_t>& bytes)
{
    if (m_fd < 0) {
        m_lastError = "not connected";
        return false;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the data: if 60 of 100 bytes go, the next round starts at
        // byte 60 with 40 left. MSG_NOSIGNAL turns a write to a closed link into an error, where
        // SIGPIPE would end the process by default.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_lastError = "the application closed the link";
            Close();
            return false;
        }
        sent += std::size_t(n);
    }
    return true;
}

// Position updates are sent without waiting for an acknowledgement.
bool KukaSession::SendPosition(const Six& pose, std::int32_t status, std::int32_t turn, bool motionComplete)
{
    Writer w(PositionUpdate);
    Put(w, pose).I32(status).I32(turn).Flag(motionComplete);
    return SendBytes(w.Bytes());
}

// One step of waiting. True means only that the caller should look at the queues again, not that a
// frame came; false means the deadline has passed or the link cannot be read.
bool KukaSession::ReadSome(Deadline deadline)
{
    if (m_fd < 0)
        return false;
    // The cast drops fractions, so less than one millisecond left counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        m_lastError = "no answer in time";
        return false;
    }
    if (m_idle)
        m_idle();
    pollfd in = { m_fd, POLLIN, 0 };
    // With 5000 ms left this waits at most 20, with 7 left at most 7.
    const int ready = ::poll(&in, 1, int(std::min<long long>(left, kSliceMs)));
    // An empty slice or an interrupted poll is no failure; the next call checks the deadline.
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    // Zero bytes mean that the other side closed the link in an orderly way.
    if (n <= 0) {
        if (n < 0 && errno == EINTR)
            return true;
        m_lastError = "the application closed the link";
        Close();
        return false;
    }
    bool aborted = false;
    const bool ok = m_decoder.Feed(buffer, std::size_t(n), [&](const Frame& frame) {
        // Completions arrive when the work ends, possibly while an acknowledgement is awaited.
        // They need their own queue because NextAck throws away what does not match.
        if (frame.kind == MeasurementComplete || frame.kind == SolutionComplete)
            m_completions.push_back(frame);
        else if (frame.kind == AbortProgram)
            aborted = true;
        else if (!IsFromController(frame.kind))
            m_acks.push_back(frame);
        return !aborted;
    });
    // Tested before ok, because the handler itself stops the feed on an abort, and that should not
    // be reported as a malformed frame.
    if (aborted) {
        m_lastError = "the application aborted the program";
        Close();
        return false;
    }
    if (!ok) {
        m_lastError = "malformed frame from the application";
        Close();
        return false;
    }
    return true;
}

// Discards acknowledgements of other kinds, such as a late one for a ping that had timed out. The
// queue is searched before the deadline is looked at, so a frame that is already here is returned
// even when time is up.
bool KukaSession::NextAck(std::uint16_t kind, Frame& frame, Deadline deadline)
{
    for (;;) {
        while (!m_acks.empty()) {
            frame = m_acks.front();
            m_acks.pop_front();
            if (frame.kind == kind)
                return true;
        }
        if (!ReadSome(deadline))
            return false;
    }
}

// Unlike NextAck it leaves other kinds queued, so waiting for a measurement does not lose a
// solution. A completion that came in with an earlier read is returned at once.
bool KukaSession::NextCompletion(std::uint16_t kind, Frame& frame, Deadline deadline)
{
    for (;;) {
        for (auto it = m_completions.begin(); it != m_completions.end(); ++it) {
            if (it->kind == kind) {
                frame = *it;
                m_completions.erase(it);
                return true;
            }
        }
        if (!ReadSome(deadline))
            return false;
    }
}

// Has to run before the request is sent; afterwards a match may already be the new request's own
// completion.
void KukaSession::DropCompletions(std::uint16_t kind)
{
    std::erase_if(m_completions, [kind](const Frame& f) { return f.kind == kind; });
}

bool KukaSession::Exchange(const Writer& request, std::uint16_t requestKind, Frame& ack, Millis timeout)
{
    // The timeout starts after the send, since the right-hand side is evaluated only once
    // SendBytes has succeeded.
    return SendBytes(request.Bytes()) && NextAck(std::uint16_t(kAck | requestKind), ack, Clock::now() + timeout);
}

// Keeps a more exact reason if one is already recorded, giving for example "no acknowledgement: no
// answer in time". The reply goes back without answered being set.
KukaSession::Reply KukaSession::Fail(const std::string& why)
{
    if (m_lastError.empty())
        m_lastError = why;
    Reply reply;
    reply.text = why + ": " + m_lastError;
    return reply;
}

// An acknowledgement starts with the error code, and readRest takes what follows it. A non-zero
// code still counts as answered, so callers must check both. The text is made last because it
// prints the values readRest stored.
KukaSession::Reply KukaSession::Ask(const Writer& request, std::uint16_t kind, const ReadRest& readRest)
{
    Frame ack;
    if (!Exchange(request, kind, ack, m_replyTimeout))
        return Fail("no acknowledgement");
    Reader r(ack);
    Reply reply;
    reply.answered = true;
    reply.errorCode = r.I32();
    if (readRest)
        readRest(r, reply);
    reply.text = Describe(ack, reply);
    return reply;
}

namespace {

// The acknowledgements that carry a calibration and a frame, with or without the moment polarity.
void ReadCalFrame(Reader& r, controllersim::Reply& reply)
{
    reply.calId = r.I32();
    ReadFrame(r, reply.pose);
}

void ReadCalFramePolarity(Reader& r, controllersim::Reply& reply)
{
    ReadCalFrame(r, reply);
    reply.momentPolarity = r.I32();
}

} // namespace

KukaSession::Reply KukaSession::OpenCalibration(int calId)
{
    return Ask(Writer(KukaWire::OpenCalibration).I32(calId), KukaWire::OpenCalibration);
}

KukaSession::Reply KukaSession::ClearCalibration(int calId)
{
    return Ask(Writer(KukaWire::ClearCalibration).I32(calId), KukaWire::ClearCalibration);
}

KukaSession::Reply KukaSession::AddToolData(int calId, int tool, const Six& frame, double mass,
                                            const Three& centreOfMass, const Three& inertiaAxis)
{
    Writer w(KukaWire::AddToolData);
    // The layout is ids, frame, mass, centre of mass, inertia axis; GetToolFrame reads its reply's
    // values in the same order.
    Put(w.I32(calId).I32(tool), frame).F64(mass);
    for (double v : centreOfMass)
        w.F64(v);
    for (double v : inertiaAxis)
        w.F64(v);
    return Ask(w, KukaWire::AddToolData);
}

KukaSession::Reply KukaSession::AddCalibrationPoint(int calId, int tool, int pointId, const Six& pose,
                                                    const Six& joints)
{
    // A completion still queued belongs to an earlier point.
    DropCompletions(MeasurementComplete);
    Writer w(KukaWire::AddCalibrationPoint);
    // The inner Put runs first, so the pose precedes the joints.
    Put(Put(w.I32(calId).I32(tool).I32(pointId), pose), joints).I32(0);
    Reply reply = Ask(w, KukaWire::AddCalibrationPoint);
    // A request the application could not send is reported by a failed completion ahead of the acknowledgement.
    Frame early;
    for (const Frame& f : m_completions)
        if (f.kind == MeasurementComplete)
            early = f;
    // Only a failure is taken here: status becomes -1 and the completion is removed. A success
    // that came early stays queued for WaitMeasurement. The kind test doubles as the check that
    // the loop found one.
    if (reply.answered && early.kind == MeasurementComplete && !Reader(early).Flag()) {
        DropCompletions(MeasurementComplete);
        reply.status = -1;
    }
    return reply;
}

// A failed measurement is still an answer, with status -1; answered stays unset only when no
// completion came.
KukaSession::Reply KukaSession::WaitMeasurement(Millis timeout)
{
    Frame done;
    if (!NextCompletion(MeasurementComplete, done, Clock::now() + timeout))
        return Fail("no measurement completion");
    Reply reply;
    reply.answered = true;
    reply.status = Reader(done).Flag() ? 1 : -1;
    reply.text = reply.status == 1 ? "measurement complete" : "measurement failed";
    return reply;
}

// The reply only acknowledges the request; the result comes from WaitSolution. An old solution is
// dropped first so that it cannot end that wait.
KukaSession::Reply KukaSession::SolveCalibration(int calId, int mode, const Six& base)
{
    DropCompletions(KukaWire::SolutionComplete);
    Writer w(KukaWire::SolveCalibration);
    Put(w.I32(calId).I32(mode), base);
    return Ask(w, KukaWire::SolveCalibration);
}

KukaSession::Reply KukaSession::WaitSolution(Millis timeout)
{
    Frame done;
    if (!NextCompletion(KukaWire::SolutionComplete, done, Clock::now() + timeout))
        return Fail("no solution completion");
    Reader r(done);
    Reply reply;
    reply.answered = true;
    reply.status = r.Flag() ? 1 : -1;
    reply.value1 = r.F64();
    reply.value2 = r.F64();
    char text[96];
    std::snprintf(text, sizeof text, "solution %s rms %.6g robustness %.6g", reply.status == 1 ? "done" : "failed",
                  reply.value1, reply.value2);
    reply.text = text;
    return reply;
}

KukaSession::Reply KukaSession::CloseCalibration(int calId, int calStatus)
{
    return Ask(Writer(KukaWire::CloseCalibration).I32(calId).I32(calStatus), KukaWire::CloseCalibration);
}

KukaSession::Reply KukaSession::GetBaseFrame(int calId)
{
    return Ask(Writer(KukaWire::GetBaseFrame).I32(calId), KukaWire::GetBaseFrame, &ReadCalFrame);
}

KukaSession::Reply KukaSession::GetToolFrame(int calId, int tool)
{
    const Writer request = Writer(KukaWire::GetToolFrame).I32(calId).I32(tool);
    return Ask(request, KukaWire::GetToolFrame, [](Reader& r, Reply& reply) {
        reply.calId = r.I32();
        // Fields are read strictly in sequence, so this one must be consumed although unused;
        // otherwise the frame would start four bytes early.
        r.I32(); // the tool number asked for
        ReadFrame(r, reply.pose);
        reply.value1 = r.F64();
        for (double& v : reply.centreOfMass)
            v = r.F64();
        for (double& v : reply.inertiaAxis)
            v = r.F64();
    });
}

KukaSession::Reply KukaSession::GetRefinedTcpFrame(int calId, int tool, const Six& joints)
{
    Writer w(KukaWire::GetRefinedTcpFrame);
    Put(w.I32(calId).I32(tool), joints);
    return Ask(w, KukaWire::GetRefinedTcpFrame, &ReadCalFramePolarity);
}

KukaSession::Reply KukaSession::SetRefinedFlangeFrame(int calId, int tool, const Six& joints)
{
    Writer w(KukaWire::SetRefinedFlangeFrame);
    Put(w.I32(calId).I32(tool), joints);
    return Ask(w, KukaWire::SetRefinedFlangeFrame, &ReadCalFrame);
}

KukaSession::Reply KukaSession::RefineTargetPoint(int calId, int tool, const Six& pose, const Six& startJoints)
{
    Writer w(KukaWire::RefineTargetPoint);
    Put(Put(w.I32(calId).I32(tool), pose), startJoints);
    Reply reply = Ask(w, KukaWire::RefineTargetPoint, [](Reader& r, Reply& answer) {
        for (double& j : answer.joints)
            j = r.F64();
        answer.momentPolarity = r.I32();
    });
    // This acknowledgement carries joints and polarity but no calibration id, so the id comes from
    // the argument.
    reply.calId = calId;
    return reply;
}

// Any acknowledgement of the right kind will do; its error code is not read. The caller's timeout
// replaces the session's reply timeout.
bool KukaSession::Ping(Millis timeout)
{
    Frame ack;
    return Exchange(Writer(DefaultAction), DefaultAction, ack, timeout);
}

// True as soon as there is no link, whatever ended it, and at once if there was none. Frames that
// arrive meanwhile are queued as usual.
bool KukaSession::WaitForClose(Millis timeout)
{
    const Deadline deadline = Clock::now() + timeout;
    while (m_fd >= 0) {
        // False can mean either an expired deadline or a closed link, and m_fd tells them apart.
        if (!ReadSome(deadline))
            return m_fd < 0;
    }
    return true;
}

} // namespace kukasim
