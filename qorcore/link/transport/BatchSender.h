#pragma once
// Sending encoded batches. A batch is encoded in full before any byte goes out, so an object that cannot be
// written never leaves half a batch on the wire. The calls block the calling thread without dispatching any other
// event meanwhile (a timer tick or a received batch cannot run inside a send), and work from any thread.
#include <QByteArray>
#include <QString>

class QTcpSocket;

class BatchSender
{
public:
    // One batch over a new connection to host:port. The batch counts as sent only once the receiver has read it:
    // after the last byte the sender closes its sending side and waits, up to timeoutMs, for the receiver to
    // close the connection, which a receiver does once the whole batch is in. Bytes that only reached this
    // machine's or the receiver's kernel can still be lost (a reset from a full accept queue, a receiver that gives
    // up), so a reset, a time-out or any other end is a failure. On failure returns false and sets wsaError to the
    // socket error number, and connected to whether the connection was made at all.
    static bool SendOnce(const QString& host, quint32 port, const QByteArray& bytes, int timeoutMs,
                         int* wsaError = nullptr, bool* connected = nullptr);
    // Writes all bytes over a connected socket that stays open.
    static bool Write(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs, int* wsaError = nullptr);
};
