#include "components/pormund/KukaLink.h"

#include "components/pormund/KukaCore.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace KukaCoreInterface {

namespace {

// How long a write may wait for a controller that does not read before the connection is given up: an
// acknowledgement or a completion must not hold its thread (the user interface's, for a completion) for long.
constexpr int kWriteWaitMs = 1000;

void WriteLine(const QString& text)
{
    std::fprintf(stderr, "KukaCore: %s\n", qPrintable(text));
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

KukaLink::KukaLink(KukaCore& core)
    : m_core(core), m_refusedLines(QStringLiteral("... %1 more connections refused"), WriteLine),
      m_failureLines(QStringLiteral("... %1 more handler failures"), WriteLine)
{
}

KukaLink::~KukaLink()
{
    Stop();
}

bool KukaLink::Start(const RobotListenSettings& settings)
{
    if (m_running.load() && !m_stop.load())
        return true;
    // A thread asked to stop may still be on its way out: it is joined before a new one starts.
    JoinFinished();

    sockaddr_storage address{};
    socklen_t length = 0;
    if (settings.address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(settings.port);
        const Q_IPV6ADDR a = settings.address.toIPv6Address();
        std::copy(std::begin(a.c), std::end(a.c), in6->sin6_addr.s6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(settings.port);
        in4->sin_addr.s_addr = htonl(settings.address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 2) != 0) {
        CloseFd(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const std::uint16_t port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                           : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        CloseFd(fd);
        return false;
    }
    m_settings = settings;
    m_listenFd = fd;
    m_port = port;
    m_stop = false;
    m_running = true;
    m_decoder.Reset();
    m_thread = std::thread([this] { Run(); });
    return true;
}

void KukaLink::Wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
}

void KukaLink::RequestStop()
{
    m_stop = true;
    Wake();
}

void KukaLink::Stop()
{
    RequestStop();
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return; // a handler asked: the thread ends once it returns, and a later Start or the destructor joins it
    JoinFinished();
}

void KukaLink::JoinFinished()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
}

void KukaLink::Run()
{
    while (!m_stop.load()) {
        pollfd fds[3] = { { m_wake[0], POLLIN, 0 }, { m_listenFd, POLLIN, 0 }, { m_clientFd, POLLIN, 0 } };
        const nfds_t count = m_clientFd >= 0 ? 3 : 2;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            m_properties.abortRcvThread = true; // the thread gives up; the application sees it in the property
            break;
        }
        if (fds[0].revents != 0) {
            char drain[16];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {}
            continue;
        }
        if (count == 3 && fds[2].revents != 0 && !Receive()) {
            CloseClient();
            m_core.ConnectionStatusCallback.Raise(false);
        }
        if (fds[1].revents != 0)
            Accept();
    }
    // An end the application asked for raises no event: the application knows.
    CloseClient();
    CloseFd(m_listenFd);
    m_port = 0;
    m_running = false;
}

void KukaLink::Accept()
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // One controller at a time, and only one the settings admit.
    const QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
    if (m_clientFd >= 0 || !m_settings.Admits(address)) {
        if (m_properties.debugVerbose.load() && m_refusedLines.Admit())
            WriteLine(QStringLiteral("connection from %1 refused").arg(address.toString()));
        CloseFd(fd);
        return;
    }
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    {
        std::lock_guard<std::mutex> guard(m_writeLock);
        m_clientFd = fd;
    }
    m_decoder.Reset();
    m_core.ConnectionStatusCallback.Raise(true);
}

bool KukaLink::Receive()
{
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(m_clientFd, buffer, sizeof buffer, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0)
        return false;
    return m_decoder.Feed(buffer, std::size_t(n), [this](const KukaWire::Frame& frame) {
        if (m_stop.load())
            return false;
        try {
            return RaiseRequestEvent(m_core, frame);
        } catch (const std::exception& e) {
            // A handler that fails must not end the thread (and the program with it); the controller hears
            // nothing for this request.
            if (m_failureLines.Admit())
                WriteLine(QStringLiteral("a handler of frame kind %1 failed: %2")
                              .arg(int(frame.kind))
                              .arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            if (m_failureLines.Admit())
                WriteLine(QStringLiteral("a handler of frame kind %1 failed").arg(int(frame.kind)));
        }
        return true;
    }) || m_stop.load();
}

void KukaLink::CloseClient()
{
    std::lock_guard<std::mutex> guard(m_writeLock);
    CloseFd(m_clientFd);
}

bool KukaLink::Send(const std::vector<std::uint8_t>& frame)
{
    std::lock_guard<std::mutex> guard(m_writeLock);
    if (m_clientFd < 0)
        return false;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(m_clientFd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd out = { m_clientFd, POLLOUT, 0 };
        if (n < 0 && errno == EAGAIN && ::poll(&out, 1, kWriteWaitMs) > 0)
            continue;
        // The receive thread sees the shut-down socket as a drop and reports it.
        ::shutdown(m_clientFd, SHUT_RDWR);
        return false;
    }
    return true;
}

} // namespace KukaCoreInterface
