/*
 * Sends finished bytes over TCP with blocking waits, so no event loop is needed. SendOnce opens a
 * connection, hands the transfer to Write and closes again; Write also serves sockets that stay
 * open. Failures pass through setError, which records the number as the last socket error and in
 * the caller's optional output.
 */
#include "qorcore/link/BatchSender.h"

#include "qorcore/link/LinkLog.h"
#include "qorcore/link/SocketError.h"

#include <QTcpSocket>

namespace {
void setError(int* out, int number)
{
    SocketError::SetLast(number);
    if (out)
        *out = number;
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
    // The timeout applies to each wait, not to the whole transfer, so a slow peer that keeps
    // accepting bytes can hold the caller longer.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            setError(wsaError, SocketError::FromQt(socket.error()));
            return false;
        }
    }
    return true;
}

bool BatchSender::SendOnce(const QString& host, quint32 port, const QByteArray& bytes, int connectTimeoutMs,
                           int* wsaError)
{
    // The range is checked before the cast to 16 bits, which would turn port 65616 into 80.
    if (port == 0 || port > 0xFFFF || host.isEmpty()) {
        setError(wsaError, SocketError::WSAEADDRNOTAVAIL);
        return false;
    }
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(connectTimeoutMs)) {
        setError(wsaError, SocketError::FromQt(socket.error()));
        qCDebug(lcQorLink).noquote() << "Could not connect to" << host << port << ":" << socket.errorString();
        return false;
    }
    // Batches are small and must go out at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!Write(socket, bytes, connectTimeoutMs, wsaError)) {
        socket.abort();
        return false;
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
    return true;
}
