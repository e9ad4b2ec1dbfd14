/*
 * Receives tagged datagrams, queues their messages for the owner's handler and sends tagged rows
 * back to the clients it has come to know. ReadPending filters and queues, then schedules one
 * Deliver through the event loop, which empties the queue. Remember fills the client list along
 * the way, and SendUDPMessage, also run by the heartbeat, prunes it. The list is guarded by
 * m_clientLock; the queue and its flag have no lock and rely on the server's single thread.
 * Settings should be in place before the start, because the bind address is read only there.
 */
#include "qorcore/link/services/UDPMessageServer.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"

#include "qorcore/foundation/StringHelper.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

namespace {
// Datagrams read in one turn of the loop; the rest wait for the next turn.
constexpr int kReadsPerTurn = 64;

// The timer starts at the first call and is shared by all servers, so only differences between two
// readings mean anything.
qint64 monotonicMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
} // namespace

// m_window is the parent of the timer and sockets and the context of the connections and queued
// calls. Its destruction therefore ends them all, which matters because their lambdas capture
// this.
UDPMessageServer::UDPMessageServer() : m_window(std::make_unique<QObject>()), m_clock(&monotonicMs)
{
    m_window->setObjectName(QStringLiteral("UDPMessageServerWnd"));
    m_heartbeat = new QTimer(m_window.get());
    QObject::connect(m_heartbeat, &QTimer::timeout, m_window.get(),
                     [this] { CallHandler(lcQorLink, "UDP message server: heartbeat", [this] { SendHeartbeat(); }); });
    m_sender.SetSettings(m_settings);
}

UDPMessageServer::~UDPMessageServer()
{
    // Must come before the reset: the timer and socket it touches are children of m_window.
    StopUDPMessageServer();
    // Queued deliveries die with the window, so none can reach a half-destroyed owner.
    m_window.reset();
}

void UDPMessageServer::SetSettings(const UdpSettings& settings)
{
    // Two copies are kept: this one governs receiving and the bounds, the sender's governs
    // sending.
    m_settings = settings;
    m_sender.SetSettings(settings);
}

// Known clients and messages already queued survive a restart. m_socket is set only after a
// successful bind, so after a failure it is null and GetReceivePort gives 0.
bool UDPMessageServer::StartUDPMessageServer(quint32 receivePort, quint32 sendPort)
{
    StopUDPMessageServer();
    m_sendPort = sendPort;
    m_heartbeat->start(m_heartbeatMs);
    auto* socket = new QUdpSocket(m_window.get());
    // The range is tested before the cast, which would otherwise wrap: 70000 would turn into port
    // 4464.
    if (receivePort > 0xFFFF
        || !socket->bind(m_settings.link.bindAddress, quint16(receivePort), QAbstractSocket::DontShareAddress)) {
        qCWarning(lcQorLink).noquote() << "UDP message server: cannot listen on port" << receivePort << ":"
                                       << socket->errorString();
        delete socket;
        return false;
    }
    m_socket = socket;
    QObject::connect(m_socket, &QUdpSocket::readyRead, m_window.get(),
                     [this] { CallHandler(lcQorLink, "UDP message server: datagrams", [this] { ReadPending(); }); });
    return true;
}

void UDPMessageServer::StopUDPMessageServer()
{
    m_heartbeat->stop();
    if (m_socket) {
        // Cut off first, so that no further notification reaches ReadPending while the object
        // waits for its deferred deletion.
        m_socket->disconnect();
        m_socket->close();
        // It may be stopped from inside a delivery that came from this socket's notification.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

quint16 UDPMessageServer::GetReceivePort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void UDPMessageServer::AddNonClientMessageType(const QString& type)
{
    m_nonClientTypes << type;
}

bool UDPMessageServer::IsNonClientType(const QString& type) const
{
    return m_nonClientTypes.contains(type, Qt::CaseInsensitive);
}

// The items are cleared first and filled only on success, so a refused datagram leaves them empty.
// A row of client tag, "STATUS" and "5" yields "STATUS" and "5"; the tag alone is refused, so on
// success items[0], the type, exists. The tag must match in case.
bool UDPMessageServer::ParseClientMessage(const QByteArray& datagram, CStringArray& items)
{
    items.RemoveAll();
    QString text;
    if (!UDPWrapper::DecodeText(datagram, text))
        return false;
    CStringArray all;
    StringHelper::GetCSVItems(text, all);
    if (all.GetSize() < 2 || all[0] != QLatin1String(kClientTag))
        return false;
    all.RemoveAt(0);
    items = all;
    return true;
}

// The tag differs from the client's, so a server row that comes back to a server is refused by
// ParseClientMessage.
QString UDPMessageServer::ServerRow(const CStringArray& items)
{
    CStringArray tagged;
    tagged.Add(QLatin1String(kServerTag));
    tagged.Append(items);
    QString row;
    StringHelper::SetCSVItemsIntoRow(tagged, row);
    return row;
}

// Dropped datagrams count towards the turn's limit too, so a flood of bad ones cannot hold the
// loop either. The sender is checked before the text is parsed.
void UDPMessageServer::ReadPending()
{
    if (!m_socket)
        return;
    for (int i = 0; i < kReadsPerTurn; ++i) {
        QByteArray datagram;
        QHostAddress sender;
        quint16 port = 0;
        const UdpDatagram::Read read =
            UdpDatagram::ReadNext(*m_socket, UDPWrapper::kMaxDatagramBytes, datagram, sender, port);
        if (read == UdpDatagram::Read::None)
            return;
        if (read == UdpDatagram::Read::Oversize) {
            m_drops.Drop(sender, port, QStringLiteral("longer than %1 bytes").arg(UDPWrapper::kMaxDatagramBytes));
            continue;
        }
        if (!m_settings.link.IsPeerAllowed(sender)) {
            m_drops.Drop(sender, port, QStringLiteral("sender not allowed"));
            continue;
        }
        CStringArray items;
        if (!ParseClientMessage(datagram, items)) {
            m_drops.Drop(sender, port, QStringLiteral("not a client message"));
            continue;
        }
        // Tested before Remember, so a message that is dropped here does not keep its sender alive
        // in the client list.
        if (qsizetype(m_queue.size()) >= m_settings.maxQueuedMessages) {
            m_drops.Drop(sender, port, QStringLiteral("too many messages waiting for the handler"));
            continue;
        }
        if (!IsNonClientType(items[0]))
            Remember(sender, port);
        m_queue.push_back(std::move(items));
        // One delivery serves the whole queue: ten datagrams read in one turn schedule a single
        // Deliver.
        if (!m_deliverScheduled) {
            m_deliverScheduled = true;
            QMetaObject::invokeMethod(
                m_window.get(), [this] { Deliver(); }, Qt::QueuedConnection);
        }
    }
    // What is left waits for the next turn of the loop: the socket notifies again while datagrams are pending.
    // (It must not be read from anywhere else: a notification that then finds nothing to read would silence
    // the socket for good.)
}

void UDPMessageServer::Deliver()
{
    // Cleared before the handlers run, so that a message queued during one of them can schedule a
    // delivery of its own.
    m_deliverScheduled = false;
    while (!m_queue.empty()) {
        // Taken off the queue before the handler is called, so a nested Deliver cannot hand out
        // the same message twice. The client lock is not held here, which lets a handler call
        // SendUDPMessage.
        const CStringArray items = std::move(m_queue.front());
        m_queue.pop_front();
        CallHandler(lcQorLink, "UDP message handler", [&] { OnUDPMessage(items); });
    }
}

// Address and port together identify a client, so two programs on one machine count as two. Stale
// entries are cleared here only when the list is full; if that frees no place, the message is
// still delivered but its sender gets no replies through SendUDPMessage.
void UDPMessageServer::Remember(const QHostAddress& sender, quint16 port)
{
    const QString address = sender.toString();
    const qint64 now = m_clock();
    std::lock_guard<std::mutex> lock(m_clientLock);
    for (Client& client : m_clients) {
        if (client.address == address && client.port == port) {
            client.lastMs = now;
            return;
        }
    }
    if (qsizetype(m_clients.size()) >= m_settings.maxClients)
        DropStale(now);
    if (qsizetype(m_clients.size()) >= m_settings.maxClients) {
        m_drops.Drop(sender, port, QStringLiteral("too many clients; message delivered, sender not remembered"));
        return;
    }
    m_clients.push_back({ address, port, now });
}

// The caller must hold m_clientLock, which is not recursive, so it is not taken again here. A
// client last heard at 3000 is kept at 13000 and dropped at 13001.
void UDPMessageServer::DropStale(qint64 now)
{
    std::erase_if(m_clients, [now](const Client& c) { return now - c.lastMs > kClientTimeoutMs; });
}

std::vector<UDPMessageServer::Client> UDPMessageServer::GetClients() const
{
    // Returns a copy, so the caller can walk it without the lock.
    std::lock_guard<std::mutex> lock(m_clientLock);
    return m_clients;
}

void UDPMessageServer::SendHeartbeat()
{
    CStringArray items;
    items.Add(QStringLiteral("HEARTBEAT"));
    SendUDPMessage(items);
}

void UDPMessageServer::SendUDPMessage(const CStringArray& items)
{
    const QString row = ServerRow(items);
    // Only a trial encoding: the sender is given the row, not these bytes. Without it, an overlong
    // message would fail for each client and empty the list.
    QByteArray datagram;
    QString refused;
    // A message too long to send is the caller's fault, not the clients': they stay.
    if (!UDPWrapper::EncodeText(row, datagram, refused)) {
        qCWarning(lcQorLink).noquote() << "UDP message server: message not sent:" << refused;
        return;
    }
    std::lock_guard<std::mutex> lock(m_clientLock);
    DropStale(m_clock());
    // Sending happens inside the predicate, where true erases the client. The datagram goes to
    // m_sendPort; the client's own port only tells clients apart. The lock is held throughout.
    std::erase_if(m_clients, [&](const Client& client) {
        QString error;
        if (m_sender.Send(client.address, m_sendPort, row, error))
            return false;
        qCInfo(lcQorLink).noquote() << "UDP message server: client" << client.address << client.port
                                    << "forgotten:" << error;
        return true;
    });
}

// Needs no known clients and leaves the list alone, even when the send fails.
void UDPMessageServer::BroadcastUDPMessage(const CStringArray& items)
{
    QString error;
    if (!m_sender.Send(QString(), m_sendPort, ServerRow(items), error))
        qCInfo(lcQorLink).noquote() << "UDP message server: broadcast failed:" << error;
}
