/*
 * Keeps one TCP link to a controller alive on a background thread and turns what arrives on it
 * into handler calls. Connect settles the address and starts Run, which loops over reaching the
 * host, serving the socket and pausing after a drop. Serve feeds received bytes to a frame reader,
 * passes records through m_rxMsg to the handler and writes m_txMsg back. The caller's side steers
 * that thread through the stop flag and an eventfd that each poll also watches, so Stop has to set
 * the flag, write the eventfd, join and only then close it.
 */
#include "components/halvrin/HalvrinInterface.h"

#include "components/halvrin/HalvrinWire.h"
#include "components/halvrin/ReconnectPause.h"
#include "components/halvrin/RobotList.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Halvrin {

namespace {

// How long one attempt to reach the controller may take.
constexpr int kConnectTimeoutMs = 2000;

// The text goes in as an argument, not as the format, so percent signs inside it are printed as
// they are.
void Log(const QString& text)
{
    std::fprintf(stderr, "FANUC link: %s\n", qPrintable(text));
}

// Splits at the last colon, so "[::1]:5000" gives host "::1" and port 5000. A missing colon, an
// empty host or an empty port is refused.
bool SplitPath(const QString& path, QString& host, quint16& port)
{
    const qsizetype colon = path.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint number = path.mid(colon + 1).toUInt(&ok);
    // The range is checked before the cast to 16 bits, where 70000 would otherwise wrap to 4464.
    if (!ok || number == 0 || number > 65535)
        return false;
    host = path.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    port = quint16(number);
    return !host.isEmpty();
}

// Waits for the socket's events or the wake; the socket's revents, 0 on a time-out, -1 when woken or on an error.
int WaitFor(int fd, short events, int wake, int timeoutMs)
{
    for (;;) {
        // The wake comes first in the array, so it can be polled alone: with fd -1 this is a plain
        // pause that a stop can cut short.
        pollfd p[2] = { { wake, POLLIN, 0 }, { fd, events, 0 } };
        const int r = ::poll(p, fd >= 0 ? 2 : 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        // The wake is tested before the socket, so a stop wins when both are ready. Nothing reads
        // the eventfd, so once written it makes each later wait return -1 at once.
        if (r < 0 || (p[0].revents & POLLIN))
            return -1;
        return r == 0 ? 0 : p[1].revents;
    }
}

// A connected, non-blocking socket, or -1.
int ConnectTo(const QString& host, quint16 port, int wake)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found)
        return -1;
    int connected = -1;
    // Tries the resolved addresses in order until one connects. The timeout applies to each
    // address separately, so two silent ones take about 4 seconds.
    for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        bool up = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        // A non-blocking connect normally reports EINPROGRESS. The socket then turns writable on
        // failure as well as on success, so SO_ERROR has to tell which it was.
        if (!up && errno == EINPROGRESS && WaitFor(fd, POLLOUT, wake, kConnectTimeoutMs) > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            up = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (up) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            connected = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

// Sends the whole buffer or returns false. If the kernel takes 100 of 180 bytes, the next pass
// sends the remaining 80 from offset 100.
bool SendAll(int fd, int wake, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed link into an error return; without it SIGPIPE
        // could end the process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full send buffer is waited out with no time limit, and a stop ends the wait.
        if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, wake, -1) > 0)
            continue;
        return false;
    }
    return true;
}

} // namespace

HalvrinInterface::HalvrinInterface()
    : m_dropLines(QStringLiteral("... %1 more links dropped"), Log),
      m_failureLines(QStringLiteral("... %1 more handler failures"), Log)
{
}

HalvrinInterface::~HalvrinInterface()
{
    // Both stores must come before Stop: they keep the exiting thread from raising its last
    // Disconnect or any other new event. A handler already running is waited for by the join.
    m_raiseOnStop.store(false);
    m_handler.store(nullptr);
    Stop();
}

template <class Call>
void HalvrinInterface::Raise(const char* what, Call call)
{
    // Loaded once, so the null check and the call use the same pointer even if SetEventHandler
    // runs in between.
    Tessomar::QorFanucEventHandler* handler = m_handler.load();
    if (!handler)
        return;
    // The link thread must outlive any handler's failure: a throwing handler is reported and the link goes on.
    try {
        call(*handler);
    } catch (const std::exception& e) {
        if (m_failureLines.Admit())
            Log(QStringLiteral("the %1 handler failed: %2")
                    .arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        if (m_failureLines.Admit())
            Log(QStringLiteral("the %1 handler failed").arg(QLatin1String(what)));
    }
}

void HalvrinInterface::Connect(QString& pathStr, QString& robotStr)
{
    if (pathStr.isEmpty() && robotStr.isEmpty())
        return;
    // A bare host means the controller's usual port, as in the robot list.
    if (!pathStr.isEmpty() && !pathStr.contains(QLatin1Char(':')))
        pathStr = RobotList::PathOf(pathStr);
    // The first matching entry fills whichever of the two is empty. When both were given, neither
    // test matches and they stay as they are.
    const QList<QorFanucRobot> robots = RobotList().Load();
    for (const QorFanucRobot& robot : robots) {
        if (pathStr.isEmpty() && robot.NameStr == robotStr) {
            pathStr = robot.PathStr;
            break;
        }
        if (robotStr.isEmpty() && robot.PathStr == pathStr) {
            robotStr = robot.NameStr;
            break;
        }
    }
    QString host;
    quint16 port = 0;
    if (pathStr.isEmpty())
        return;
    if (!SplitPath(pathStr, host, port)) {
        Log(QStringLiteral("\"%1\" is not a controller address host:port").arg(pathStr));
        return;
    }
    // Starting anew requires joining the old thread, which a thread cannot do to itself.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        Log(QStringLiteral("a new link cannot start from inside one of the link's own events"));
        return;
    }
    // Joins the old thread and closes its eventfd before m_wake is overwritten below.
    Stop();
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        Log(QStringLiteral("no wake-up event for the link thread: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Stop left the flag set, so it must be cleared before the thread starts or Run would leave at
    // once.
    m_stop.store(false);
    m_connecting.store(true);
    m_thread = std::thread([this, host, port, wake = m_wake] { Run(host, port, wake); });
}

void HalvrinInterface::Disconnect()
{
    Stop();
}

void HalvrinInterface::Stop()
{
    // The flag is set before the wake is written, so a thread that wakes up already sees it.
    m_stop.store(true);
    if (m_wake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    if (!m_thread.joinable())
        return;
    // From inside a handler the link thread cannot wait for itself: it ends once the handler returns, and the next
    // Connect or the destructor joins it.
    if (m_thread.get_id() == std::this_thread::get_id())
        return;
    // The join comes before the close, because the thread may still be polling this descriptor.
    m_thread.join();
    ::close(m_wake);
    m_wake = -1;
    m_connecting.store(false);
    m_connected.store(false);
}

// Each outer pass is one link and each inner pass one attempt to connect, so Connecting is raised
// once per search, not once per failed attempt.
void HalvrinInterface::Run(QString host, quint16 port, int wake)
{
    using Clock = std::chrono::steady_clock;
    ReconnectPause pause;
    while (!m_stop.load()) {
        m_connecting.store(true);
        Raise("Connecting", [](Tessomar::QorFanucEventHandler& h) { h.Connecting(); });
        int fd = -1;
        while (!m_stop.load()) {
            fd = ConnectTo(host, port, wake);
            if (fd >= 0)
                break;
            WaitFor(-1, 0, wake, int(pause.AfterFailedConnect().count()));
        }
        // The inner loop ends without a socket only when stopping.
        if (fd < 0)
            break;
        m_connecting.store(false);
        m_connected.store(true);
        Raise("Connect", [](Tessomar::QorFanucEventHandler& h) { h.Connect(); });
        const Clock::time_point up = Clock::now();
        Serve(fd, wake);
        ::close(fd);
        m_connected.store(false);
        // A stopped link leaves here, so its Disconnect is raised once, after the loop, and not a
        // second time below.
        if (m_stop.load())
            break;
        Raise("Disconnect", [](Tessomar::QorFanucEventHandler& h) { h.Disconnect(); });
        m_dropLines.BatchDone();
        m_failureLines.BatchDone();
        const auto lasted = std::chrono::duration_cast<ReconnectPause::Millis>(Clock::now() - up);
        WaitFor(-1, 0, wake, int(pause.AfterDrop(lasted).count()));
    }
    m_connecting.store(false);
    m_connected.store(false);
    if (m_raiseOnStop.load())
        Raise("Disconnect", [](Tessomar::QorFanucEventHandler& h) { h.Disconnect(); });
}

void HalvrinInterface::Serve(int fd, int wake)
{
    // A new reader for each link keeps half a frame from a dropped link out of the next stream.
    Wire::FrameReader reader;
    char buffer[4096];
    while (!m_stop.load()) {
        const int ready = WaitFor(fd, POLLIN, wake, -1);
        if (ready < 0)
            return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            if (m_dropLines.Admit())
                Log(n == 0 ? QStringLiteral("the controller closed the link")
                           : QStringLiteral("the link failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        reader.Append(buffer, std::size_t(n));
        // One read may hold several frames or part of one: 400 bytes of records yield two frames
        // of 180 and leave 40 waiting.
        for (;;) {
            Wire::Frame frame;
            QString error;
            const auto result = reader.Take(frame, error);
            if (result == Wire::FrameReader::Result::NeedMore)
                break;
            if (result == Wire::FrameReader::Result::Frame && frame.kind == Wire::kAlarmFrame) {
                const QString text = Wire::DecodeAlarm(frame.payload);
                Raise("AlarmEvent", [&text](Tessomar::QorFanucEventHandler& h) { h.AlarmEvent(text); });
                continue;
            }
            // Take returns only alarm and record frames, so a frame here is a record. A malformed
            // frame and a record that fails to decode both fall through to the drop below, with
            // error giving the reason.
            if (result == Wire::FrameReader::Result::Frame && Wire::DecodeRecord(frame.payload, m_rxMsg, error)) {
                Raise("PacketEvent", [](Tessomar::QorFanucEventHandler& h) { h.PacketEvent(); });
                // The reply goes out even if the handler threw or none is set. m_txMsg is not
                // reset between requests, so fields a handler leaves alone keep their earlier
                // values.
                if (!SendAll(fd, wake, Wire::EncodeRecord(m_txMsg))) {
                    if (m_dropLines.Admit())
                        Log(QStringLiteral("the reply could not be sent"));
                    return;
                }
                continue;
            }
            if (m_dropLines.Admit())
                Log(QStringLiteral("the controller sent %1; dropping the link").arg(error));
            return;
        }
    }
}

void HalvrinInterface::AddRealRobot(const QString& robotStr, const QString& ipStr)
{
    RobotList().Add(robotStr, ipStr);
}

void HalvrinInterface::RemoveRealRobot(const QString& robotStr)
{
    RobotList().Remove(robotStr);
}

void HalvrinInterface::ListRealRobots(QList<QorFanucRobot>& robots) const
{
    robots = RobotList().Load();
}

} // namespace Halvrin
