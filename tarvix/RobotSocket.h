#pragma once
// The socket of drivers built on TCP: a listener or one accepted controller connection whose accept, receive and
// close events go to the owning Robot on the user-interface thread's event loop (an event whose error is not 0
// reaches nothing). Exactly one of the two roles is used per object.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <memory>

class QTcpServer;
class QTcpSocket;
class Robot;

class RobotSocket : public QObject
{
    Q_OBJECT
public:
    explicit RobotSocket(Robot* owner);
    ~RobotSocket() override;

    // Listener role: binds `address` (QHostAddress::AnyIPv4 for every local address) and `port` with the given
    // backlog. Returns false when that fails. allowedPeers (empty: every peer) is checked on each accept: a peer
    // not on the list is closed at once with a log line and the owner hears nothing.
    bool Listen(const QHostAddress& address, quint16 port, int backlog, const QStringList& allowedPeers = {});
    quint16 ListeningPort() const;
    // Moves the pending connection of `listener` into this socket; false when there is none.
    bool Accept(RobotSocket& listener);
    // Switches Nagle's algorithm off and lingering off, as every controller connection has.
    void SetDefaultOptions();
    // Reads at most maxBytes of what has arrived; -1 on a socket error (LastError), 0 when the peer closed.
    qint64 Receive(char* data, qint64 maxBytes);
    // Queues the whole buffer for sending; bytes not yet written stay queued and go out in order.
    qint64 Send(const char* data, qint64 size);
    void Close();
    bool IsOpen() const;
    int LastError() const;

private:
    Robot* m_owner; // not owned
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    QStringList m_allowedPeers;
    int m_lastError = 0;
};
