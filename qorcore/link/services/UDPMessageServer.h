#pragma once
// Exchanges short CSV text messages with any number of clients over UDP. A client's datagram is one row whose
// first item is the client tag, the second the message type and the rest its values; the server remembers each
// sender as a client (unless the type is one of the non-client types), hands the message without its tag to the
// owner's OnUDPMessage, sends "HEARTBEAT" to every client every 5 s, and forgets clients silent for more than
// 10 s. Its own messages go to each client's address on the send port, tagged as server messages.
//
// Everything runs on the thread that made the server, driven by its event loop: datagrams are read as they
// arrive, a bounded number per turn so that a flood never holds the loop, and messages reach the handler later
// from the loop, in arrival order, never inside the read. A datagram that is oversize, not UTF-8, untagged, from
// a peer outside the allow-list, or beyond the queue's bound is dropped with a log line, and the server goes on.
// Calls are made on that thread.
#include "qorcore/link/transport/UDPWrapper.h"
#include "qorcore/link/transport/UdpDatagram.h"

#include "platform/Arrays.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QTimer;
class QUdpSocket;

class UDPMessageServer
{
public:
    static constexpr const char* kClientTag = "QorUDP-C-54321";
    static constexpr const char* kServerTag = "QorUDP-S-12345";
    static constexpr int kHeartbeatPeriodMs = 5000;
    static constexpr int kClientTimeoutMs = 10000;

    struct Client
    {
        QString address;
        quint16 port = 0;
        qint64 lastMs = 0;
    };

    UDPMessageServer();
    virtual ~UDPMessageServer();
    UDPMessageServer(const UDPMessageServer&) = delete;
    UDPMessageServer& operator=(const UDPMessageServer&) = delete;

    // Stops what runs, then listens on the receive port (0: any, see GetReceivePort) and starts the heartbeat.
    // False, with a log line, when the port cannot be bound; the heartbeat runs all the same.
    bool StartUDPMessageServer(quint32 receivePort, quint32 sendPort);
    void StopUDPMessageServer();
    // Sends the items, tagged, to every known client (forgetting stale ones first, and those a send fails to).
    void SendUDPMessage(const CStringArray& items);
    // Sends the items, tagged, to the subnet on the send port.
    void BroadcastUDPMessage(const CStringArray& items);
    void AddNonClientMessageType(const QString& type);

    // Called on the server's thread for each message, its type first.
    virtual void OnUDPMessage(const CStringArray& items) = 0;

    quint16 GetReceivePort() const;
    std::vector<Client> GetClients() const;
    // Datagrams dropped so far (oversize, malformed, refused or beyond the queue).
    qint64 DroppedDatagrams() const { return m_drops.Dropped(); }
    // What the heartbeat timer does.
    void SendHeartbeat();
    // Before starting: the bind, broadcast and allow-list settings, and the bounds.
    void SetSettings(const UdpSettings& settings);
    void SetHeartbeatPeriod(int ms) { m_heartbeatMs = ms; }
    // The clock that ages clients, in milliseconds (a monotonic clock unless replaced).
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // The client message of a datagram: its items without the tag. False for anything else.
    static bool ParseClientMessage(const QByteArray& datagram, CStringArray& items);
    // The row a server message is sent as.
    static QString ServerRow(const CStringArray& items);

private:
    void ReadPending();
    void Deliver();
    void Remember(const QHostAddress& sender, quint16 port);
    void DropStale(qint64 now);
    bool IsNonClientType(const QString& type) const;

    std::unique_ptr<QObject> m_window;
    QTimer* m_heartbeat = nullptr;
    QUdpSocket* m_socket = nullptr;
    UDPWrapper m_sender{ 1 };
    UdpSettings m_settings = UdpSettings::Defaults();
    UdpDropLog m_drops{ QStringLiteral("UDP message server") };
    QStringList m_nonClientTypes;
    quint32 m_sendPort = 0;
    int m_heartbeatMs = kHeartbeatPeriodMs;
    std::function<qint64()> m_clock;
    mutable std::mutex m_clientLock;
    std::vector<Client> m_clients;
    std::deque<CStringArray> m_queue;
    bool m_deliverScheduled = false;
};
