// The persistent object socket over loopback, and the timed blocking socket.
#include "LinkTestUtil.h"

#include "qorcore/link/transport/CExSocket.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/QorSocketInterface.h"
#include "qorcore/link/transport/QorSocketListener.h"
#include "qorcore/link/messages/QuickSockMessage.h"
#include "qorcore/link/transport/SocketError.h"

#include <QElapsedTimer>
#include <algorithm>
#include <stdexcept>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace linktest;

namespace {

// Runs two socket classes against real loopback connections: QorSocketInterface, which keeps one
// connection and exchanges batches of objects over it, and CExSocket, which blocks with a
// time-out. RecordingInterface notes each batch and text that reaches its handlers and then lets
// the base class carry on, so a test compares what was sent with what was recorded. Settings go in
// before Initialize, which opens the listener, and Port is asked after that. Interfaces and raw
// peers share the test's thread, so nothing is received until waitUntil lets the event loop run.
// Raw QTcpSocket peers appear where a test must choose how bytes are split or joined.
class RecordingInterface : public QorSocketInterface
{
public:
    RecordingInterface()
    {
        LinkSettings s;
        s.bindAddress = QHostAddress(QHostAddress::LocalHost);
        s.connectTimeoutMs = 2000;
        SetLinkSettings(s);
    }
    void ProcessPacket(PacketBatch batch) override
    {
        // Counted before the items are handled, so a batch whose handlers throw still counts.
        // Tests wait on this number and then look at texts.
        ++batches;
        // The batch being handled has left the queue; what is still queued waits behind it.
        mostQueued = std::max(mostQueued, GetQueuedBatches() + 1);
        // Unlike the batch count above, this leaves out the batch now being handled: it is the
        // size of those waiting behind it.
        mostQueuedBytes = std::max(mostQueuedBytes, GetQueuedBytes());
        // The base class takes the batch apart and calls ProcessPacketItem for its objects;
        // without this call texts would stay empty.
        QorSocketInterface::ProcessPacket(std::move(batch));
    }
    bool ProcessPacketItem(std::unique_ptr<CObject>& item) override
    {
        // The cast is unchecked and the item is dereferenced, so tests may send this class only
        // QuickSockMessage objects, and no null slots.
        const QString text = static_cast<QuickSockMessage&>(*item).GetText();
        // Both throwing texts leave before the text is recorded, so texts lists only the objects
        // whose handler got through.
        if (text == QLatin1String("throw"))
            throw std::runtime_error("a handler failed");
        if (text == QLatin1String("throw archive"))
            AfxThrowArchiveException(CArchiveException::badClass);
        texts << text;
        // Moving out of the reference takes ownership, and false tells the caller that the object
        // was kept. With true the object stays in item for the caller to free.
        if (text == QLatin1String("keep")) {
            kept.push_back(std::move(item));
            return false;
        }
        return true;
    }
    // Tests initialise with port 0, which lets the system choose a free port; this gives the real
    // one. Call it only after Initialize has succeeded, since it goes through the listener.
    quint16 Port() const { return GetListener()->serverPort(); }
    // Changes a copy of the current settings, so the loopback address and connect time-out from
    // the constructor survive.
    void SetReadTimeout(int ms)
    {
        LinkSettings s = GetLinkSettings();
        s.readTimeoutMs = ms;
        SetLinkSettings(s);
    }

    int batches = 0;
    QStringList texts;
    PacketBatch kept;
    qint64 mostQueued = 0;
    qint64 mostQueuedBytes = 0;
};

} // namespace

TEST(QorSocketInterface, ExchangesBatchesOverOneConnection)
{
    RecordingInterface server, client;
    ASSERT_EQ(server.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
    QString error;
    ASSERT_EQ(client.Connect(QStringLiteral("127.0.0.1"), server.Port(), error), 1) << error.toStdString();
    // A second Connect while the first connection stands returns 0 and explains itself in error;
    // the exchange below shows that the first connection is unharmed.
    EXPECT_EQ(client.Connect(QStringLiteral("127.0.0.1"), server.Port(), error), 0);
    EXPECT_EQ(error, QStringLiteral("QorSocketInterface::Connect Socket Connection Already Exists.\n"));
    // The client can be connected before the server's side has taken the connection from its
    // listener, so the server needs a turn of the loop.
    ASSERT_TRUE(waitUntil([&] { return server.IsConnected() == 1; }));

    QuickSockMessage a(QStringLiteral("a")), keep(QStringLiteral("keep"));
    ASSERT_EQ(client.SendCommand(&a), 1);
    ASSERT_EQ(client.SendCommand(&keep), 1);
    ASSERT_TRUE(waitUntil([&] { return server.batches == 2; }));
    EXPECT_EQ(server.texts, QStringList({ "a", "keep" })); // one message per batch, in order
    ASSERT_EQ(server.kept.size(), 1u);                     // the kept object was not deleted
    EXPECT_EQ(static_cast<QuickSockMessage&>(*server.kept[0]).GetText(), QStringLiteral("keep"));

    // Back the other way over the same connection.
    ASSERT_EQ(server.SendCommand(&a), 1);
    ASSERT_TRUE(waitUntil([&] { return client.batches == 1; }));

    // Dropping the connection is seen on both sides.
    EXPECT_EQ(client.Disconnect(), 1);
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_EQ(client.SendCommand(&a), 0);
    EXPECT_TRUE(waitUntil([&] { return server.IsConnected() == 0; }));
}

TEST(QorSocketInterface, BatchesSplitAcrossReadsOrSharingOneAreEachDelivered)
{
    RecordingInterface server;
    ASSERT_EQ(server.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(peer.waitForConnected(2000));

    QuickSockMessage one(QStringLiteral("1")), two(QStringLiteral("2")), three(QStringLiteral("3"));
    const QByteArray first = PacketBatchCodec::Encode({ &one });
    const QByteArray rest = PacketBatchCodec::Encode({ &two }) + PacketBatchCodec::Encode({ &three });
    // Seven bytes are less than the whole first batch, so nothing may be dispatched yet.
    peer.write(first.left(7));
    peer.waitForBytesWritten(1000);
    // The condition is never true: this just runs the loop for 50 ms, so the server reads the
    // fragment before the check that no batch was counted.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(server.batches, 0);
    // One write carries the tail of batch 1 and the whole of batches 2 and 3, so the reader must
    // finish one batch and then find two more in the same bytes.
    peer.write(first.mid(7) + rest);
    peer.waitForBytesWritten(1000);
    ASSERT_TRUE(waitUntil([&] { return server.batches == 3; }));
    EXPECT_EQ(server.texts, QStringList({ "1", "2", "3" }));

    // A malformed batch ends the connection.
    peer.write(QByteArray::fromHex("0100ffff0000040045766c6c"));
    EXPECT_TRUE(waitUntil([&] { return server.IsConnected() == 0; }));
}

TEST(QorSocketInterface, ASecondCallerIsTurnedAwayAndAFailedConnectCanBeRetried)
{
    RecordingInterface server;
    ASSERT_EQ(server.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(first.waitForConnected(2000));
    ASSERT_TRUE(waitUntil([&] { return server.IsConnected() == 1; }));
    bool secondClosed = false;
    // Hooked up before connecting, so that a very early close cannot be missed.
    QObject::connect(&second, &QTcpSocket::disconnected, [&] { secondClosed = true; });
    second.connectToHost(QHostAddress::LocalHost, server.Port());
    EXPECT_TRUE(waitUntil([&] { return secondClosed; }));
    EXPECT_EQ(first.state(), QAbstractSocket::ConnectedState);

    RecordingInterface client;
    RefusingPort nobody;
    const quint16 closedPort = nobody.port();
    QString error;
    EXPECT_EQ(client.Connect(QStringLiteral("127.0.0.1"), closedPort, error), 0);
    // Only the start is compared; whatever follows the first line of the message is left open.
    EXPECT_TRUE(error.startsWith(QStringLiteral("QorSocketInterface::Connect Socket Connection Error = 10061\n")))
        << error.toStdString();
    RecordingInterface other;
    ASSERT_EQ(other.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
    // The same client object is used again: the failed attempt must not leave it believing that it
    // has a connection.
    EXPECT_EQ(client.Connect(QStringLiteral("127.0.0.1"), other.Port(), error), 1);
}

TEST(QorSocketInterface, AFloodIsReadNoFasterThanItIsHandled)
{
    // Empty batches carry nothing and cost nothing; the batches that carry something wait in a bounded queue, and
    // while it is full the connection is not read: every batch still arrives, in order.
    struct Bound
    {
        int batches;
        qint64 bytes;
    };
    // Each round makes one limit bite. Four small batches stay far below 1 MiB, so the count
    // decides in the first; in the second only 1000 batches are sent, so the count cannot be
    // exceeded and the 100 bytes decide.
    for (const Bound bound : { Bound{ 4, qint64(1) << 20 }, Bound{ 1000, 100 } }) {
        RecordingInterface server;
        LinkSettings s = server.GetLinkSettings();
        s.maxQueuedBatches = bound.batches;
        s.maxQueuedBytes = bound.bytes;
        server.SetLinkSettings(s);
        ASSERT_EQ(server.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, server.Port());
        ASSERT_TRUE(peer.waitForConnected(2000));

        constexpr int kBatches = 1000;
        QByteArray flood(256 * 1024, '\0'); // 131072 empty batches: a count of 0 each
        QStringList expected;
        qint64 largest = 0;
        for (int i = 0; i < kBatches; ++i) {
            QuickSockMessage m(QString::number(i));
            const QByteArray bytes = PacketBatchCodec::Encode({ &m });
            largest = std::max<qint64>(largest, bytes.size());
            flood += bytes;
            expected << QString::number(i);
        }
        // The write only queues the flood in the peer's socket. The loop inside waitUntil both
        // sends it and serves the receiver, so the two make progress in turns.
        peer.write(flood);
        ASSERT_TRUE(waitUntil([&] { return server.texts.size() == kBatches; }, 60000)) << server.texts.size();
        EXPECT_EQ(server.texts, expected);
        // Exactly 1000: the 131072 empty batches ahead of them never reach ProcessPacket.
        EXPECT_EQ(server.batches, kBatches);
        EXPECT_LE(server.mostQueued, bound.batches);
        // The byte limit may be overshot by one batch. With a limit of 100, a queue holding 99
        // bytes may still take one more batch, ending at 99 plus that batch's size, which is
        // within 100 + largest.
        EXPECT_LE(server.mostQueuedBytes, bound.bytes + largest);

        // The connection is still served.
        QuickSockMessage after(QStringLiteral("after"));
        peer.write(PacketBatchCodec::Encode({ &after }));
        ASSERT_TRUE(waitUntil([&] { return server.texts.size() == kBatches + 1; }));
        EXPECT_EQ(server.texts.back(), QStringLiteral("after"));
    }
}

TEST(QorSocketInterface, ACallerThatSendsNothingGivesUpTheConnection)
{
    RecordingInterface server;
    server.SetReadTimeout(300);
    ASSERT_EQ(server.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
    // Silence, and a stream of empty batches (which carry nothing), both hold the only connection for nothing.
    for (const char* sent : { "", "0000 0000 0000" }) {
        QTcpSocket idle;
        bool closed = false;
        QObject::connect(&idle, &QTcpSocket::disconnected, [&] { closed = true; });
        idle.connectToHost(QHostAddress::LocalHost, server.Port());
        ASSERT_TRUE(idle.waitForConnected(2000));
        // The first round writes nothing; the second writes six zero bytes, which are three empty
        // batches of two bytes each.
        idle.write(hex(sent));
        ASSERT_TRUE(waitUntil([&] { return server.IsConnected() == 1; }));
        EXPECT_TRUE(waitUntil([&] { return closed; }, 10000)) << sent;
        // The server has to let go of its side too, because the next round and the real client
        // below need the only connection.
        EXPECT_TRUE(waitUntil([&] { return server.IsConnected() == 0; })) << sent;
    }

    // The real peer gets the connection, and once it has sent a batch it may be quiet as long as it likes.
    RecordingInterface client;
    QString error;
    ASSERT_EQ(client.Connect(QStringLiteral("127.0.0.1"), server.Port(), error), 1) << error.toStdString();
    QuickSockMessage a(QStringLiteral("a"));
    ASSERT_EQ(client.SendCommand(&a), 1);
    ASSERT_TRUE(waitUntil([&] { return server.batches == 1; }));
    EXPECT_EQ(server.IsConnected(), 1);
}

TEST(QorSocketInterface, AHandlerThatThrowsLosesItsObjectOnly)
{
    RecordingInterface server, client;
    ASSERT_EQ(server.Initialize(std::make_unique<QorSocketListener>(), 0), 1);
    QString error;
    ASSERT_EQ(client.Connect(QStringLiteral("127.0.0.1"), server.Port(), error), 1) << error.toStdString();
    QuickSockMessage a(QStringLiteral("a")), thrower(QStringLiteral("throw")), archive(QStringLiteral("throw archive")),
        b(QStringLiteral("b"));
    ASSERT_EQ(client.SendCommand(&thrower), 1);
    ASSERT_EQ(client.SendCommand(&a), 1);
    ASSERT_EQ(client.SendCommand(&archive), 1);
    ASSERT_EQ(client.SendCommand(&b), 1);
    // All four batches count, including the two whose handler threw: one a standard exception, the
    // other an archive exception.
    ASSERT_TRUE(waitUntil([&] { return server.batches == 4; }));
    EXPECT_EQ(server.texts, QStringList({ "a", "b" }));
    EXPECT_EQ(server.IsConnected(), 1);

    // In one batch, the objects after a failing one still reach their handler.
    ASSERT_EQ(client.Disconnect(), 1);
    ASSERT_TRUE(waitUntil([&] { return server.IsConnected() == 0; }));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(peer.waitForConnected(2000));
    QuickSockMessage first(QStringLiteral("first")), last(QStringLiteral("last"));
    // SendCommand puts each object in a batch of its own; encoding by hand puts the failing object
    // between two good ones in a single batch.
    peer.write(PacketBatchCodec::Encode({ &first, &thrower, &last }));
    ASSERT_TRUE(waitUntil([&] { return server.batches == 5; }));
    EXPECT_EQ(server.texts, QStringList({ "a", "b", "first", "last" }));
}

TEST(CExSocket, ReceivesUpToTheTerminatorAndTimesOut)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CExSocket socket;
    // This blocking call succeeds although the server has not accepted yet: the system completes
    // the connection and holds it in the listen queue until waitForNewConnection picks it up.
    ASSERT_NE(socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), 2000), 0);
    ASSERT_TRUE(server.waitForNewConnection(2000));
    // The socket belongs to the server object, which deletes it, so the test must not.
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write("hello\r\nrest");
    ASSERT_TRUE(peer->waitForBytesWritten(1000));

    QString text;
    // The terminator is part of the returned text, and reading stops right behind it even though
    // more bytes have arrived.
    EXPECT_EQ(socket.Receive(text, QStringLiteral("\r\n"), 2000), 1);
    EXPECT_EQ(text, QStringLiteral("hello\r\n"));
    char rest[4] = {};
    EXPECT_EQ(socket.Receive(rest, 4, 2000), 4); // bytes after the terminator stayed unread
    EXPECT_EQ(QByteArray(rest, 4), QByteArray("rest"));

    EXPECT_EQ(socket.Send(QStringLiteral("abc"), 1000), 1);
    ASSERT_TRUE(peer->waitForReadyRead(2000));
    EXPECT_EQ(peer->readAll(), QByteArray("abc"));

    QElapsedTimer t;
    t.start();
    text = QStringLiteral("old");
    // Nothing is pending, so the call waits its full 100 ms, returns 0 and clears the old text
    // rather than leaving it to look like a result.
    EXPECT_EQ(socket.Receive(text, QStringLiteral("\n"), 100), 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(SocketError::GetLast(), SocketError::WSAETIMEDOUT);
    // Ten milliseconds of slack allow for timer granularity.
    EXPECT_GE(t.elapsed(), 90);

    // Unusable arguments are refused: an empty terminator and an empty host give 0, a null buffer
    // gives -1.
    EXPECT_EQ(socket.Receive(text, QString(), 100), 0);
    EXPECT_EQ(socket.Send(nullptr, 1, 100), -1);
    EXPECT_EQ(socket.Connect(QString(), 1, 100), 0);
}

TEST(CExSocket, AConnectThatGetsNoAnswerTimesOut)
{
    // A listener that never accepts and whose queue is full lets new connection requests go unanswered.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // The port is still zero here, so the system picks one; getsockname below then writes the
    // chosen port into the same structure.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    const quint16 port = ntohs(sa.sin_port);
    // Keeps every earlier socket alive, so the places they take in the listen queue stay taken.
    std::vector<std::unique_ptr<CExSocket>> fillers;
    int result = 1;
    QElapsedTimer t;
    // Even with a backlog of 0 the system may admit a few connections, so attempts go on until one
    // fails, eight at most.
    for (int i = 0; i < 8 && result != 0; ++i) {
        fillers.push_back(std::make_unique<CExSocket>());
        // Restarted for each attempt, so the elapsed time checked at the end covers mainly the one
        // that timed out.
        t.restart();
        result = fillers.back()->Connect(QStringLiteral("127.0.0.1"), port, 200);
    }
    ::close(fd);
    ASSERT_EQ(result, 0) << "every connection was answered";
    EXPECT_EQ(SocketError::GetLast(), SocketError::WSAETIMEDOUT);
    EXPECT_GE(t.elapsed(), 190);
}
