#pragma once
// Sending encoded batches. A batch is encoded in full before any byte goes out, so an object that cannot be
// written never leaves half a batch on the wire. The calls block the calling thread until every byte is handed to
// the system, without dispatching any other event meanwhile (a timer tick or a received batch cannot run inside a
// send), and work from any thread.
#include <QByteArray>
#include <QString>

class QTcpSocket;

class BatchSender
{
public:
    // One batch over a new connection to host:port, closed afterwards. On failure returns false and sets
    // wsaError to the socket error number.
    static bool SendOnce(const QString& host, quint32 port, const QByteArray& bytes, int connectTimeoutMs,
                         int* wsaError = nullptr);
    // Writes all bytes over a connected socket that stays open.
    static bool Write(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs, int* wsaError = nullptr);
};
