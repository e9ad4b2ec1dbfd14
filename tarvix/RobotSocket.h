#pragma once
// The socket of drivers built on TCP: a listener or one accepted controller connection whose accept, receive and
// close events go to the owning Robot on the user-interface thread's event loop. Exactly one of the two roles is
// used per object. A failed accept reaches nothing; a connection that ends, cleanly or by an error, reaches the
// owner's OnClose, so a driver never stays "connected" to a dead socket.
#include "qorcore/foundation/RepeatedLines.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>

class QTcpServer;
class QTcpSocket;
class Robot;
namespace Qorcore {
class Log;
}

class RobotSocket : public QObject
{
    Q_OBJECT
public:
    // What a peer may leave unread before the connection counts as stalled: replies are small and answer one
    // request each, so a controller that lets this much pile up is not reading them.
    static constexpr qint64 kMaxQueuedSendBytes = 64 * 1024;
    // What the socket buffers of a peer's data before reading more from the system; the rest waits in TCP.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;
    // The error LastError gives when Receive finds nothing to read on a live connection.
    static constexpr int kWouldBlock = 10035;

    // log receives the refused-peer lines and outlives the socket.
    RobotSocket(Robot* owner, Qorcore::Log& log);
    ~RobotSocket() override;
    RobotSocket(const RobotSocket&) = delete;
    RobotSocket& operator=(const RobotSocket&) = delete;

    // Listener role: binds `address` (QHostAddress::AnyIPv4 for every local address) and `port` (0: any free
    // one) with the given backlog. Returns false when that fails (LastError). allowedPeers (empty: every peer;
    // entries are IP addresses) is checked on each accept: a peer not on the list is closed at once with a log
    // line and the owner hears nothing.
    bool Listen(const QHostAddress& address, quint16 port, int backlog, const QStringList& allowedPeers = {});
    // The port listened on (0 when not listening).
    quint16 ListeningPort() const;
    // Moves the oldest pending connection of `listener` into this socket; false when there is none.
    bool Accept(RobotSocket& listener);
    // Switches Nagle's algorithm off and lingering off, as every controller connection has.
    void SetDefaultOptions();
    // Reads at most maxBytes of what has arrived: the count read; 0 when the peer has closed and nothing is left;
    // -1 on a socket error or when nothing has arrived yet (LastError says which). Receive and Send are virtual so
    // that a driver's message assembly can be fed from memory, without a network.
    virtual qint64 Receive(char* data, qint64 maxBytes);
    // Queues the whole buffer and writes what the system takes at once; the rest stays queued and goes out in
    // order from the event loop. Returns size, or -1 when the connection is not open or the peer already leaves
    // more than kMaxQueuedSendBytes unread (nothing is queued then).
    virtual qint64 Send(const char* data, qint64 size);
    // Bytes queued but not yet handed to the system.
    qint64 QueuedSendBytes() const;
    // Closes either role at once (unsent bytes are dropped, pending connections refused); the owner hears no
    // close event for a close it asked for. Safe inside this socket's own events.
    void Close();
    bool IsOpen() const;
    QHostAddress PeerAddress() const;
    int LastError() const { return m_lastError; }

private:
    void OnNewConnection();
    void OnReadyRead();
    void OnDisconnected();
    // Runs one of the owner's event handlers under the event-loop guard; false when it threw.
    bool CallOwner(const char* what, void (Robot::*handler)());
    bool IsAllowed(const QHostAddress& peer) const;
    void ReleaseSocket();
    void ReleaseServer();

    Robot* m_owner; // not owned
    Qorcore::Log& m_log;
    QTcpServer* m_server = nullptr;    // owned; deleted late because Close may run inside its events
    QTcpSocket* m_socket = nullptr;    // owned; likewise
    std::deque<QTcpSocket*> m_pending; // accepted by the system, admitted by the allow-list, not yet taken; owned
    QStringList m_allowedPeers;
    int m_lastError = 0;
    // A stranger opening connection after connection must not write a line for each.
    RepeatedLines m_refusedLines;
};
