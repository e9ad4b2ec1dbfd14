#include "tarvix/RobotSocket.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorLog.h"
#include "tarvix/Robot.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace {

// Texts the user sees carry the link's socket error numbers (see SocketError), whatever the system reported.
int WindowsSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnknownSocketError: return 10000;
    default: return 10000 + int(error);
    }
}

void Discard(QTcpSocket* socket)
{
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

} // namespace

RobotSocket::RobotSocket(Robot* owner, Qorcore::Log& log)
    : m_owner(owner), m_log(log), m_refusedLines(QStringLiteral("RobotSocket: ... %1 more connections refused"),
                                                 [&log](const QString& text) { log.InfoF(text); })
{}

RobotSocket::~RobotSocket()
{
    // The driver is deleted from timers and commands, never inside this socket's own events, so the Qt objects
    // can go at once.
    for (QTcpSocket* s : m_pending) {
        s->disconnect();
        s->abort();
        delete s;
    }
    m_pending.clear();
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        delete m_socket;
    }
    if (m_server) {
        m_server->disconnect();
        m_server->close();
        delete m_server;
    }
}

bool RobotSocket::Listen(const QHostAddress& address, quint16 port, int backlog, const QStringList& allowedPeers)
{
    Close();
    m_allowedPeers = allowedPeers;
    m_server = new QTcpServer;
    m_server->setListenBacklogSize(backlog);
    m_server->setMaxPendingConnections(backlog);
    connect(m_server, &QTcpServer::newConnection, this, &RobotSocket::OnNewConnection);
    if (!m_server->listen(address, port)) {
        m_lastError = WindowsSocketError(m_server->serverError());
        ReleaseServer();
        return false;
    }
    m_lastError = 0;
    return true;
}

quint16 RobotSocket::ListeningPort() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

bool RobotSocket::IsAllowed(const QHostAddress& peer) const
{
    if (m_allowedPeers.isEmpty())
        return true;
    for (const QString& entry : m_allowedPeers) {
        const QHostAddress allowed(entry.trimmed());
        if (!allowed.isNull() && allowed.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

void RobotSocket::OnNewConnection()
{
    QPointer<RobotSocket> self(this);
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        socket->setParent(nullptr);
        const QHostAddress peer = socket->peerAddress();
        if (!IsAllowed(peer)) {
            if (m_refusedLines.Admit())
                m_log.Info(QStringLiteral("RobotSocket: connection from %s refused (not an allowed peer)\n"),
                           peer.toString());
            Discard(socket);
            continue;
        }
        // Only as many as the backlog may wait for the owner; the rest are refused as the system would.
        if (qsizetype(m_pending.size()) >= qMax(1, m_server->maxPendingConnections())) {
            Discard(socket);
            continue;
        }
        m_pending.push_back(socket);
        if (m_owner)
            CallOwner("RobotSocket: the driver's accept", &Robot::OnAccept);
        if (!self)
            return;
    }
}

bool RobotSocket::Accept(RobotSocket& listener)
{
    if (listener.m_pending.empty())
        return false;
    ReleaseSocket();
    m_socket = listener.m_pending.front();
    listener.m_pending.pop_front();
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &RobotSocket::OnReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &RobotSocket::OnDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { m_lastError = WindowsSocketError(e); });
    m_lastError = 0;
    // Data that came with the connection produces no further readyRead of its own.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &RobotSocket::OnReadyRead, Qt::QueuedConnection);
    return true;
}

void RobotSocket::SetDefaultOptions()
{
    if (!m_socket)
        return;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Lingering off: a close returns at once and the system sends what is left in the background.
    const linger off{ 0, 0 };
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

void RobotSocket::OnReadyRead()
{
    // The owner reads at most what its current message still needs, so keep offering while bytes are left and
    // it makes progress: the system would signal again for data that is still waiting.
    QPointer<RobotSocket> self(this);
    while (m_socket && m_owner) {
        const qint64 before = m_socket->bytesAvailable();
        if (before <= 0)
            break;
        const bool served = CallOwner("RobotSocket: the driver's receive", &Robot::OnReceive);
        if (!served || !self || !m_socket || m_socket->bytesAvailable() >= before)
            break;
    }
}

void RobotSocket::OnDisconnected()
{
    // A close the peer made, cleanly or with an error: the owner must learn of it in both cases.
    if (m_owner)
        CallOwner("RobotSocket: the driver's close", &Robot::OnClose);
}

bool RobotSocket::CallOwner(const char* what, void (Robot::*handler)())
{
    // The handler may close and destroy this socket; the log outlives it.
    Qorcore::Log& out = m_log;
    Robot* owner = m_owner;
    const HandlerFailureLog log([&out](const QString& line) { out.ErrorF(line); });
    return CallHandler(log, what, [&] { (owner->*handler)(); });
}

qint64 RobotSocket::Receive(char* data, qint64 maxBytes)
{
    if (!m_socket) {
        m_lastError = 10038; // not a socket
        return -1;
    }
    if (maxBytes <= 0)
        return 0;
    if (m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(data, maxBytes);
        if (n < 0)
            m_lastError = WindowsSocketError(m_socket->error());
        return n;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    m_lastError = kWouldBlock;
    return -1;
}

qint64 RobotSocket::Send(const char* data, qint64 size)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_lastError = 10057; // not connected
        return -1;
    }
    if (m_socket->bytesToWrite() + size > kMaxQueuedSendBytes) {
        m_lastError = 10055; // no buffer space
        return -1;
    }
    const qint64 n = m_socket->write(data, size);
    if (n != size) {
        m_lastError = WindowsSocketError(m_socket->error());
        return -1;
    }
    m_socket->flush();
    return n;
}

qint64 RobotSocket::QueuedSendBytes() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void RobotSocket::ReleaseSocket()
{
    if (m_socket) {
        Discard(m_socket);
        m_socket = nullptr;
    }
}

void RobotSocket::ReleaseServer()
{
    for (QTcpSocket* s : m_pending)
        Discard(s);
    m_pending.clear();
    if (m_server) {
        m_server->disconnect();
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

void RobotSocket::Close()
{
    ReleaseSocket();
    ReleaseServer();
}

bool RobotSocket::IsOpen() const
{
    return (m_server && m_server->isListening()) || (m_socket && m_socket->state() == QAbstractSocket::ConnectedState);
}

QHostAddress RobotSocket::PeerAddress() const
{
    return m_socket ? m_socket->peerAddress() : QHostAddress();
}
