#pragma once
// The connected socket of a QorSocketInterface: one persistent TCP connection over which batches of objects go
// both ways, one object-array stream after the other, without headers. Received batches are handed to the
// interface, which delivers them through its window's message queue; while that queue is full the connection is
// not read. An accepted caller must send its first batch within the read time-out.
#include "qorcore/link/transport/PacketBatch.h"

#include "platform/Arrays.h"

#include <QObject>
#include <QPointer>
#include <vector>

class PacketBatchReader;
class QAbstractSocket;
class QTcpSocket;
class QorSocketInterface;

class QorSocket : public QObject
{
    Q_OBJECT
public:
    explicit QorSocket(QorSocketInterface* owner);
    ~QorSocket() override;

    // Connects out and starts reading; false with the socket error number on failure.
    bool Connect(const QString& host, quint16 port, int timeoutMs, int* wsaError);
    // Takes an accepted connection over and starts reading.
    void Attach(QTcpSocket* socket);
    // Reads on after the interface's queue has drained (on the socket's thread).
    void ResumeReading();
    bool IsOpen() const;
    // Closes the connection; the owner then hears of it through OnSocketClosed.
    void Close();

    int SendPacket(const CObject* object);
    int SendPackets(const CObArray& objects);
    int SendData(const std::vector<const CObject*>& objects);
    static void SetOptions(QAbstractSocket& socket);

private:
    void StartReading(QTcpSocket* socket, bool firstBatchDue);
    void DoCloseCleanup();

    QorSocketInterface* m_owner;
    QPointer<QTcpSocket> m_socket;
    QPointer<PacketBatchReader> m_reader;
    bool m_closed = false;
};
