// The UDP message server over loopback: clients register by talking, hear heartbeats, are forgotten when silent;
// datagrams that are not client messages, oversize or beyond the queue are dropped and the server goes on.
#include "LinkTestUtil.h"

#include "qorcore/link/services/UDPMessageServer.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using linktest::waitUntil;

class RecordingServer : public UDPMessageServer
{
public:
    std::vector<QStringList> messages;
    void OnUDPMessage(const CStringArray& items) override
    {
        QStringList list;
        for (const QString& item : items.values())
            list << item;
        messages.push_back(list);
    }
};

// A client socket on a free loopback port.
struct Client
{
    QUdpSocket socket;
    Client() { socket.bind(QHostAddress::LocalHost, 0); }
    void Send(quint16 port, const QByteArray& row) { socket.writeDatagram(row + '\0', QHostAddress::LocalHost, port); }
    quint16 Port() const { return socket.localPort(); }
};

// Reads what is waiting on a socket without waiting: loopback datagrams are queued by the time the send returns.
QList<QByteArray> drain(QUdpSocket& socket)
{
    QList<QByteArray> out;
    while (socket.hasPendingDatagrams()) {
        QByteArray bytes(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(bytes.data(), bytes.size());
        out << bytes;
    }
    return out;
}

class UdpMessageServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
        server.SetSettings(UdpSettings::Loopback());
        server.SetClock([this] { return now; });
        // The tests send heartbeats themselves; the timer's must not mix in.
        server.SetHeartbeatPeriod(3600 * 1000);
        ASSERT_TRUE(server.StartUDPMessageServer(0, listener.localPort()));
        port = server.GetReceivePort();
    }

    bool delivered(size_t count)
    {
        return waitUntil([&] { return server.messages.size() >= count; });
    }
    std::vector<quint16> clientPorts() const
    {
        std::vector<quint16> ports;
        for (const auto& c : server.GetClients())
            ports.push_back(c.port);
        return ports;
    }

    qint64 now = 1000;
    QUdpSocket listener; // where the clients hear the server
    RecordingServer server;
    quint16 port = 0;
};

TEST(UdpMessageFormat, OnlyTaggedClientRowsWithATypeAreClientMessages)
{
    struct Case
    {
        QByteArray datagram;
        bool accepted;
        QStringList items;
    };
    const Case cases[] = {
        { QByteArray("QorUDP-C-54321,PING\0", 20), true, { "PING" } },
        { "QorUDP-C-54321,MOVE,1.5,\"a,b\"", true, { "MOVE", "1.5", "a,b" } },
        { QByteArray("QorUDP-C-54321,PING\0junk", 25), true, { "PING" } },
        { "QorUDP-C-54321", false, {} },
        { "QorUDP-S-12345,HEARTBEAT", false, {} },
        { "qorudp-c-54321,PING", false, {} },
        { "QorUDP-C-54321,\xff\xfe", false, {} },
        { "", false, {} },
    };
    for (const Case& c : cases) {
        CStringArray items;
        EXPECT_EQ(UDPMessageServer::ParseClientMessage(c.datagram, items), c.accepted) << c.datagram.constData();
        QStringList got;
        for (const QString& item : items.values())
            got << item;
        EXPECT_EQ(got, c.items) << c.datagram.constData();
    }
    EXPECT_EQ(UDPMessageServer::ServerRow(CStringArray{ QStringLiteral("HEARTBEAT") }),
              QStringLiteral("QorUDP-S-12345,HEARTBEAT"));
}

TEST_F(UdpMessageServerTest, TwoClientsHearHeartbeatsUntilOneFallsSilent)
{
    Client a;
    Client b;
    a.Send(port, "QorUDP-C-54321,HELLO,a");
    b.Send(port, "QorUDP-C-54321,HELLO,b");
    ASSERT_TRUE(delivered(2));
    EXPECT_EQ(server.messages[0], (QStringList{ "HELLO", "a" }));
    EXPECT_EQ(server.messages[1], (QStringList{ "HELLO", "b" }));
    EXPECT_EQ(clientPorts(), (std::vector<quint16>{ a.Port(), b.Port() }));

    server.SendHeartbeat();
    const QByteArray heartbeat("QorUDP-S-12345,HEARTBEAT\0", 25);
    EXPECT_EQ(drain(listener), (QList<QByteArray>{ heartbeat, heartbeat }));

    // Ten seconds on, a has spoken again and b has not: b is forgotten.
    now += 10000;
    a.Send(port, "QorUDP-C-54321,STILL HERE");
    ASSERT_TRUE(delivered(3));
    now += 1;
    server.SendHeartbeat();
    EXPECT_EQ(drain(listener), (QList<QByteArray>{ heartbeat }));
    EXPECT_EQ(clientPorts(), (std::vector<quint16>{ a.Port() }));

    // b speaks again and is a client again.
    b.Send(port, "QorUDP-C-54321,BACK");
    ASSERT_TRUE(delivered(4));
    EXPECT_EQ(clientPorts(), (std::vector<quint16>{ a.Port(), b.Port() }));
}

TEST_F(UdpMessageServerTest, NonClientTypesAreDeliveredWithoutRegisteringTheirSender)
{
    server.AddNonClientMessageType(QStringLiteral("status"));
    Client a;
    a.Send(port, "QorUDP-C-54321,STATUS");
    a.Send(port, "QorUDP-C-54321,PING");
    ASSERT_TRUE(delivered(2));
    EXPECT_EQ(server.messages[0], QStringList{ "STATUS" });
    EXPECT_EQ(server.GetClients().size(), 1u);

    EXPECT_EQ(server.GetClients().front().port, a.Port());

    // Once the only client is stale there is nobody to send to.
    now += 20000;
    server.SendUDPMessage(CStringArray{ QStringLiteral("NEWS") });
    EXPECT_TRUE(drain(listener).isEmpty());
    EXPECT_TRUE(server.GetClients().empty());
}

TEST_F(UdpMessageServerTest, BadDatagramsAreDroppedAndTheServerGoesOn)
{
    Client a;
    QUdpSocket raw;
    raw.writeDatagram(QByteArray(1500, 'x'), QHostAddress::LocalHost, port);
    a.Send(port, "QorUDP-S-12345,HEARTBEAT");
    a.Send(port, "QorUDP-C-54321");
    a.Send(port, "QorUDP-C-54321,AFTER");
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(server.messages, (std::vector<QStringList>{ { "AFTER" } }));
    EXPECT_EQ(server.DroppedDatagrams(), 3);
    // The server-tagged datagram did not make its sender a client; the valid one did.
    EXPECT_EQ(clientPorts(), (std::vector<quint16>{ a.Port() }));
}

TEST_F(UdpMessageServerTest, AFloodIsBoundedByTheQueueAndLaterMessagesStillArrive)
{
    UdpSettings settings = UdpSettings::Loopback();
    settings.maxQueuedMessages = 5;
    server.SetSettings(settings);
    ASSERT_TRUE(server.StartUDPMessageServer(0, listener.localPort()));
    port = server.GetReceivePort();

    Client a;
    constexpr int kFlood = 100;
    for (int i = 0; i < kFlood; ++i)
        a.Send(port, "QorUDP-C-54321,N," + QByteArray::number(i));
    ASSERT_TRUE(waitUntil([&] { return qint64(server.messages.size()) + server.DroppedDatagrams() == kFlood; }));
    EXPECT_LT(server.messages.size(), size_t(kFlood));
    // What was delivered came in order.
    for (size_t i = 1; i < server.messages.size(); ++i)
        EXPECT_LT(server.messages[i - 1][1].toInt(), server.messages[i][1].toInt());

    const size_t before = server.messages.size();
    a.Send(port, "QorUDP-C-54321,LAST");
    ASSERT_TRUE(delivered(before + 1)) << before << " " << server.DroppedDatagrams();
    EXPECT_EQ(server.messages.back(), QStringList{ "LAST" });
}

} // namespace
