#include "qorcore/link/transport/BatchSender.h"

#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/SocketError.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {
void setError(int* out, int number)
{
    SocketError::SetLast(number);
    if (out)
        *out = number;
}

// Closes the sending side and waits for the receiver's orderly close. Qt cannot half-close a socket nor tell an
// orderly close from a reset, so this part works on the descriptor; the socket is not used through Qt afterwards.
bool awaitReceiverClose(QTcpSocket& socket, int timeoutMs, int* wsaError)
{
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || socket.state() != QAbstractSocket::ConnectedState) {
        setError(wsaError, SocketError::WSAECONNRESET);
        return false;
    }
    if (::shutdown(fd, SHUT_WR) != 0) {
        setError(wsaError, SocketError::FromErrno(errno));
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd entry{ fd, POLLIN, 0 };
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready == 0) {
            setError(wsaError, SocketError::WSAETIMEDOUT);
            return false;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            setError(wsaError, SocketError::FromErrno(errno));
            return false;
        }
        char sink[256];
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            setError(wsaError, SocketError::FromErrno(errno));
            return false;
        }
        // A receiver has nothing to say on a batch connection; anything it sends is dropped while waiting.
    }
}
} // namespace

bool BatchSender::Write(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs, int* wsaError)
{
    if (socket.state() != QAbstractSocket::ConnectedState) {
        setError(wsaError, SocketError::WSAENOTCONN);
        return false;
    }
    if (socket.write(bytes) != bytes.size()) {
        setError(wsaError, SocketError::FromQt(socket.error()));
        return false;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            setError(wsaError, SocketError::FromQt(socket.error()));
            return false;
        }
    }
    return true;
}

bool BatchSender::SendOnce(const QString& host, quint32 port, const QByteArray& bytes, int timeoutMs, int* wsaError,
                           bool* connected)
{
    if (connected)
        *connected = false;
    if (port == 0 || port > 0xFFFF || host.isEmpty()) {
        setError(wsaError, SocketError::WSAEADDRNOTAVAIL);
        return false;
    }
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(timeoutMs)) {
        setError(wsaError, SocketError::FromQt(socket.error()));
        qCDebug(lcQorLink).noquote() << "Could not connect to" << host << port << ":" << socket.errorString();
        return false;
    }
    if (connected)
        *connected = true;
    // Batches are small and must go out at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const bool read = Write(socket, bytes, timeoutMs, wsaError) && awaitReceiverClose(socket, timeoutMs, wsaError);
    if (!read)
        qCDebug(lcQorLink).noquote() << "A batch to" << host << port
                                     << "was not read:" << SocketError::Text(SocketError::GetLast());
    socket.abort();
    return read;
}
