/*
 * Builds blocking calls with a time-out on a non-blocking IPv4 descriptor. Connect, Send and
 * Receive take m_lock, wait for readiness in WaitFor and then make the system call, going back to
 * wait when the system was not ready after all. The text overloads run on the byte ones with the
 * lock already held, which is why the mutex is recursive. Until Connect has succeeded m_fd is -1
 * and sending or receiving fails with WSAENOTCONN.
 */
#include "qorcore/link/transport/CExSocket.h"

#include "qorcore/link/transport/SocketError.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CExSocket, CObject)

namespace {
// Callers compare against Winsock numbers, so errno is translated. EPIPE, a write after the peer
// has gone, counts as a reset; a number without a case becomes WSAEINVAL.
int fromErrno(int e)
{
    switch (e) {
    case EINTR: return SocketError::WSAEINTR;
    case ETIMEDOUT: return SocketError::WSAETIMEDOUT;
    case ECONNREFUSED: return SocketError::WSAECONNREFUSED;
    case ECONNRESET:
    case EPIPE: return SocketError::WSAECONNRESET;
    case EHOSTUNREACH: return SocketError::WSAEHOSTUNREACH;
    case ENETUNREACH: return SocketError::WSAENETUNREACH;
    case EADDRINUSE: return SocketError::WSAEADDRINUSE;
    case EADDRNOTAVAIL: return SocketError::WSAEADDRNOTAVAIL;
    case ENOTCONN: return SocketError::WSAENOTCONN;
    case EMSGSIZE: return SocketError::WSAEMSGSIZE;
    default: return SocketError::WSAEINVAL;
    }
}

// Remaining milliseconds of a time-out for poll (-1: none).
int pollTimeout(int timeoutMs)
{
    return timeoutMs > 0 ? timeoutMs : -1;
}
} // namespace

CExSocket::CExSocket() = default;

CExSocket::~CExSocket()
{
    Close();
}

void CExSocket::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_fd >= 0) {
        ::close(m_fd);
        // The -1 marks the socket as closed, so a second Close, or the destructor after one, does
        // not close a descriptor number that may have been reused.
        m_fd = -1;
    }
}

// Callers make sure m_fd is open, because poll ignores a negative descriptor. True can also mean
// an error or a hang-up on the socket; the system call that follows brings out which.
bool CExSocket::WaitFor(short events, int timeoutMs)
{
    pollfd p{ m_fd, events, 0 };
    for (;;) {
        const int n = ::poll(&p, 1, pollTimeout(timeoutMs));
        if (n > 0)
            return true;
        if (n == 0) {
            SocketError::SetLast(SocketError::WSAETIMEDOUT);
            return false;
        }
        if (errno != EINTR) {
            SocketError::SetLast(fromErrno(errno));
            return false;
        }
    }
}

// An empty host fails before Close, so a connection already open survives it; with any other host
// the old connection is given up first. A failure after the socket is created closes it again,
// leaving m_fd at -1.
int CExSocket::Connect(const QString& host, quint16 port, int timeoutMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (host.isEmpty())
        return 0;
    Close();
    QHostAddress address;
    if (!address.setAddress(host)) {
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a;
                break;
            }
    }
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        SocketError::SetLast(SocketError::WSAHOST_NOT_FOUND);
        return 0;
    }
    // Non-blocking, so that connect returns at once and the time-out is governed by poll alone.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        SocketError::SetLast(fromErrno(errno));
        return 0;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            SocketError::SetLast(fromErrno(errno));
            Close();
            return 0;
        }
        if (!WaitFor(POLLOUT, timeoutMs)) {
            Close();
            return 0;
        }
        // Writable only means that the attempt has ended. SO_ERROR tells how: 0 is connected,
        // anything else, such as ECONNREFUSED, is the reason it failed.
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
            SocketError::SetLast(fromErrno(error));
            Close();
            return 0;
        }
    }
    return 1;
}

// Returns length or -1, never a part: after a failure midway some bytes may already be out, and
// the caller is not told how many.
int CExSocket::Send(const void* buffer, int length, int timeoutMs, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!buffer || length < 0)
        return -1;
    if (m_fd < 0) {
        SocketError::SetLast(SocketError::WSAENOTCONN);
        return -1;
    }
    // Like a blocking send: everything is handed to the system unless the time runs out first.
    const char* p = static_cast<const char*>(buffer);
    int sent = 0;
    while (sent < length) {
        if (!WaitFor(POLLOUT, timeoutMs))
            return -1;
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would
        // by default end the process.
        const ssize_t n = ::send(m_fd, p + sent, size_t(length - sent), flags | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            SocketError::SetLast(fromErrno(errno));
            return -1;
        }
        sent += int(n);
    }
    return sent;
}

int CExSocket::Receive(void* buffer, int length, int timeoutMs, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!buffer || length < 0)
        return -1;
    if (m_fd < 0) {
        SocketError::SetLast(SocketError::WSAENOTCONN);
        return -1;
    }
    for (;;) {
        if (!WaitFor(POLLIN, timeoutMs))
            return -1;
        const ssize_t n = ::recv(m_fd, buffer, size_t(length), flags);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            SocketError::SetLast(fromErrno(errno));
            return -1;
        }
        // May be fewer bytes than asked for, and 0 once the peer has closed its sending side.
        return int(n);
    }
}

// An empty text gives 0 and sends nothing.
int CExSocket::Send(const QString& text, int timeoutMs, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const QByteArray bytes = text.toLocal8Bit();
    if (bytes.isEmpty())
        return 0;
    return Send(bytes.constData(), int(bytes.size()), timeoutMs, flags) == bytes.size() ? 1 : 0;
}

// An empty terminator is refused, since every buffer ends with it and the loop would stop before
// reading. The lock is held throughout, so another thread cannot take bytes from the middle of the
// text.
int CExSocket::Receive(QString& text, const QString& terminator, int timeoutMs, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const QByteArray end = terminator.toLocal8Bit();
    if (end.isEmpty())
        return 0;
    QByteArray buffer;
    while (!buffer.endsWith(end)) {
        char c = 0;
        // One byte per read, so that nothing after the terminator is taken from the connection.
        if (Receive(&c, 1, timeoutMs, flags) != 1) {
            text.clear();
            return 0;
        }
        buffer.append(c);
    }
    text = QString::fromLocal8Bit(buffer);
    return 1;
}
