/*
 * Runs one TCP client socket with blocking calls and deadlines taken from a steady clock. Connect
 * fills m_fd, and the sending and receiving methods need it to be valid. RoundTrip joins a Send to
 * a Receive of the same length, and PollStatus repeats RoundTrip. Failures pass through Fail,
 * which stores the text for LastError and returns false. A failed send or receive leaves the
 * socket open, so IsConnected stays true until Close or the next Connect.
 */
#include "tools/abbsim/AbbController.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace abbsim {

namespace {

using Clock = std::chrono::steady_clock;
// How long one wait slice lasts when an idle function must run between slices.
constexpr int kSliceMs = 5;
// Least time between two connection attempts; the idle function runs repeatedly within it.
constexpr auto kRetryPause = std::chrono::milliseconds(20);

} // namespace

AbbController::~AbbController()
{
    Close();
}

bool AbbController::Fail(const std::string& what)
{
    m_lastError = what;
    return false;
}

bool AbbController::Connect(const std::string& host, std::uint16_t port, Millis patience, const Idle& idle)
{
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return Fail("not an IPv4 address: " + host);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        // Each attempt gets a fresh socket, because POSIX leaves a socket's state unspecified
        // after a failed connect.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Fail(std::string("socket: ") + std::strerror(errno));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_fd = fd;
            return true;
        }
        const int error = errno;
        ::close(fd);
        // The deadline is tested after an attempt, so a patience of 0 still tries once. Errors
        // other than a refusal or an interruption end the loop at once.
        if ((error != ECONNREFUSED && error != EINTR) || Clock::now() >= deadline)
            return Fail(std::string("connect: ") + std::strerror(error));
        // Nobody listens yet: the application may still be starting its listener.
        const auto pauseEnd = Clock::now() + kRetryPause;
        do {
            if (idle)
                idle();
            // With an idle function the pause is cut into 1 ms sleeps, giving it up to about 20
            // calls per pause; without one a single sleep fills it.
            std::this_thread::sleep_for(std::chrono::milliseconds(idle ? 1 : 20));
        } while (Clock::now() < pauseEnd);
    }
}

void AbbController::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Resetting the descriptor makes a second Close, or the destructor after it, harmless; the
        // system may already have given the old number to another file.
        m_fd = -1;
    }
}

bool AbbController::Send(const std::uint8_t* data, std::size_t size)
{
    if (m_fd < 0)
        return Fail("not connected");
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process. The call may take only part of the data, hence the
        // loop.
        const ssize_t n = ::send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(std::string("send: ") + std::strerror(errno));
        }
        sent += std::size_t(n);
    }
    return true;
}

bool AbbController::Send(const AbbMessage& message)
{
    // Only the byte count is clamped; the length field goes out as it was set. A length of 120
    // sends 100 bytes and -5 sends none.
    std::int32_t length = message.Length();
    if (length < 0)
        length = 0;
    if (length > AbbMessage::kSize)
        length = AbbMessage::kSize;
    return Send(message.bytes.data(), std::size_t(length));
}

bool AbbController::WaitReadable(Clock::time_point deadline, const Idle& idle)
{
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            return Fail("time-out waiting for the reply");
        // The cast drops fractions, so 0.4 ms left would become 0 and make poll spin; adding 1
        // makes it wait 1 ms.
        int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        if (idle && waitMs > kSliceMs)
            waitMs = kSliceMs;
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, waitMs);
        // A hang-up or socket error also counts as readable, and the caller's recv then reports
        // which it was.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return Fail(std::string("poll: ") + std::strerror(errno));
        // Reached after an empty slice or an interrupted poll; the loop then tests the deadline
        // again.
        if (idle)
            idle();
    }
}

bool AbbController::Receive(std::uint8_t* data, std::size_t size, Millis timeout, const Idle& idle)
{
    if (m_fd < 0)
        return Fail("not connected");
    // One deadline covers all the pieces, so a peer that trickles bytes cannot stretch the
    // time-out.
    const auto deadline = Clock::now() + timeout;
    std::size_t got = 0;
    while (got < size) {
        if (!WaitReadable(deadline, idle))
            return false;
        const ssize_t n = ::recv(m_fd, data + got, size - got, 0);
        // A close counts as a failure even when part of the data has arrived; those bytes stay in
        // the buffer.
        if (n == 0)
            return Fail("the connection was closed");
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Fail(std::string("recv: ") + std::strerror(errno));
        }
        got += std::size_t(n);
    }
    return true;
}

bool AbbController::RoundTrip(const AbbMessage& request, AbbMessage& reply, Millis timeout, const Idle& idle)
{
    if (!Send(request))
        return false;
    std::int32_t length = request.Length();
    // The request has already gone out, clamped, when this fails. A length of 0 passes and
    // succeeds with an empty reply.
    if (length < 0 || length > AbbMessage::kSize)
        return Fail("a reply to a message of this length never comes");
    // Clearing first keeps old fields out of a short reply: with length 40, bytes 40 to 99 read as
    // zero.
    reply = AbbMessage();
    return Receive(reply.bytes.data(), std::size_t(length), timeout, idle);
}

bool AbbController::PollStatus(AbbMessage& reply, Millis timeout, const Idle& idle, int* polls)
{
    const auto deadline = Clock::now() + timeout;
    int count = 0;
    for (;;) {
        // Each round trip gets only the time still left. Less than 1 ms rounds down to 0 and ends
        // the polling.
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        if (left.count() <= 0) {
            if (polls)
                *polls = count;
            return Fail("time-out waiting for a status other than 0");
        }
        // Counted before the round trip, so a poll that fails is included in the count.
        ++count;
        if (!RoundTrip(AbbMessage(2, NextCounter()), reply, left, idle)) {
            if (polls)
                *polls = count;
            return false;
        }
        if (reply.Status() != 0) {
            if (polls)
                *polls = count;
            return true;
        }
        if (idle)
            idle();
    }
}

bool AbbController::WaitForPeerClose(Millis timeout, const Idle& idle)
{
    if (m_fd < 0)
        return Fail("not connected");
    const auto deadline = Clock::now() + timeout;
    std::uint8_t scratch[256];
    for (;;) {
        if (!WaitReadable(deadline, idle))
            return false;
        const ssize_t n = ::recv(m_fd, scratch, sizeof scratch, 0);
        if (n == 0)
            return true;
        // A reset also ends the connection from the peer's side, so it counts as closed. The local
        // descriptor stays open until Close.
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return errno == ECONNRESET ? true : Fail(std::string("recv: ") + std::strerror(errno));
    }
}

} // namespace abbsim
