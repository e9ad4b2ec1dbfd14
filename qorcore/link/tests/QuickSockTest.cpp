// The packet link over loopback: sending and dispatching batches, waiting for replies, the retry buffer, and
// every kind of bad input a peer can send. A send counts only once its receiver has read the batch, so a send to
// a receiver on the test's thread runs aside (on a thread of its own) while the test's loop serves the receiver.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/PacketBatchReader.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/messages/QuickSockMessage.h"

#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/StopNow.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <thread>

using namespace linktest;

namespace {

// Records what reaches the handlers; replies to every QuickSockMessage "ping" with "pong" at the header's address,
// and offers everything to waiting callers first, as derived link ends do.
class RecordingSock : public QuickSock
{
public:
    explicit RecordingSock(int buffer = 0) : QuickSock(buffer) { SetLinkSettings(loopbackSettings()); }

    void ProcessPacket(PacketBatch batch) override
    {
        ++batches;
        for (auto& item : batch)
            SomeoneIsWaitingForThisPacket(item);
        QuickSock::ProcessPacket(std::move(batch));
    }

    bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header) override
    {
        if (!item)
            return true;
        headers.push_back(header ? header->GetAddress().GetPort() : 0);
        if (auto* m = dynamic_cast<QuickSockMessage*>(item.get())) {
            texts << m->GetText();
            if (m->GetText() == QLatin1String("ping") && header) {
                QuickSockMessage pong(QStringLiteral("pong"));
                SendPacket(header->GetAddress(), &pong);
            }
        } else {
            texts << QString::fromLatin1(item->GetRuntimeClass()->m_lpszClassName);
        }
        return true;
    }

    bool Listen()
    {
        SetListeningPort(0);
        return ListenForPackets(std::make_unique<QuickSockListen>()) == 1;
    }
    SockAddress Address() const { return SockAddress(QStringLiteral("127.0.0.1"), GetListeningAddress().GetPort()); }

    int batches = 0;
    QStringList texts;
    std::vector<quint32> headers;
};

// The start of a batch of one message whose text is announced as 60000 characters: its first 20000 bytes.
QByteArray unfinishedBatch()
{
    return hex("01 00 ff ff 00 00 10 00") + ascii("QuickSockMessage") + hex("00 ff fe ff ff 60 ea")
           + QByteArray(20000, 'x');
}

// Connects a caller that sends these bytes and then stays silent; returns once the receiving system has
// acknowledged every byte, so that the receiver's side holds them whenever it looks.
std::unique_ptr<QTcpSocket> connectCaller(quint16 port, const QByteArray& bytes)
{
    auto caller = std::make_unique<QTcpSocket>();
    caller->connectToHost(QHostAddress::LocalHost, port);
    if (!caller->waitForConnected(2000) || bytes.isEmpty())
        return caller;
    caller->write(bytes);
    while (caller->bytesToWrite() > 0 && caller->waitForBytesWritten(2000)) {
    }
    waitUntil([&] {
        int unacknowledged = 0;
        return ::ioctl(int(caller->socketDescriptor()), SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0;
    });
    return caller;
}

bool isOpen(const QTcpSocket& caller)
{
    return caller.state() == QAbstractSocket::ConnectedState;
}

// Sends raw bytes as a peer would and reports whether the receiver closed the connection.
bool rawPeerIsClosed(quint16 port, const QByteArray& bytes, int ms = 3000)
{
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    if (!peer.waitForConnected(2000))
        return false;
    peer.write(bytes);
    peer.flush();
    bool closed = false;
    QObject::connect(&peer, &QTcpSocket::disconnected, [&] { closed = true; });
    return waitUntil([&] { return closed || peer.state() == QAbstractSocket::UnconnectedState; }, ms);
}

} // namespace

TEST(QuickSock, SendsBatchesAndDispatchesThemWithTheirHeader)
{
    RecordingSock receiver;
    ASSERT_TRUE(receiver.Listen());
    EXPECT_NE(receiver.GetListeningAddress().GetPort(), 0u);
    EXPECT_EQ(receiver.GetListeningAddress().GetComputer(), QStringLiteral("127.0.0.1"));

    RecordingSock sender;
    sender.SetListeningAddress(SockAddress(QStringLiteral("127.0.0.1"), 4242));
    sender.SetDestinationAddress(receiver.Address());
    QuickSockMessage a(QStringLiteral("a")), b(QStringLiteral("b"));
    CObArray objects;
    objects.Add(&a);
    objects.Add(&b);
    ASSERT_EQ(aside([&] { return sender.SendPacketsWithHeader(objects); }), 1);
    EXPECT_EQ(receiver.batches, 1); // read, and so dispatched, before the send returned
    EXPECT_EQ(receiver.texts, QStringList({ "a", "b" }));
    EXPECT_EQ(receiver.headers, std::vector<quint32>({ 4242, 4242 })); // the header itself is never an item

    // Without a header every item gets none; a header later in the batch is found all the same.
    QuickHeader late(SockAddress(QStringLiteral("127.0.0.1"), 77));
    ASSERT_EQ(aside([&] { return sender.SendPacket(&a); }), 1);
    ASSERT_EQ(aside([&] { return sender.SendPackets(std::vector<const CObject*>{ &b, &late }); }), 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.batches == 3; }));
    EXPECT_EQ(receiver.texts.mid(2), QStringList({ "a", "b" }));
    EXPECT_EQ(receiver.headers[2], 0u);
    EXPECT_EQ(receiver.headers[3], 77u);

    // An object given twice arrives twice, each slot with an object of its own; a null slot arrives as nothing.
    ASSERT_EQ(aside([&] { return sender.SendPackets(std::vector<const CObject*>{ &a, nullptr, &a }); }), 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.batches == 4; }));
    EXPECT_EQ(receiver.texts.mid(4), QStringList({ "a", "a" }));
}

TEST(QuickSock, WaitsForAReplyOfTheAwaitedClass)
{
    RecordingSock server, client;
    // The server answers from inside its handler: the answer goes out on a thread of its own, so the server's
    // loop is free while the client reads it.
    server.SetIsolateSendInThread(true);
    ASSERT_TRUE(server.Listen());
    ASSERT_TRUE(client.Listen());
    client.SetListeningAddress(client.Address());
    client.SetDestinationAddress(server.Address());

    // The wait starts before the ping goes out: the server is served only by the wait's own loop, so the answer
    // cannot arrive (and be dispatched) before anyone waits for it.
    QuickSockMessage ping(QStringLiteral("ping"));
    int sent = 0;
    std::thread pinger([&] { sent = client.SendPacketWithHeader(&ping); });
    std::unique_ptr<CObject> reply = client.WaitForQuickSockPacket(RUNTIME_CLASS(QuickSockMessage), 30.0);
    pinger.join();
    ASSERT_EQ(sent, 1);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(static_cast<QuickSockMessage&>(*reply).GetText(), QStringLiteral("pong"));
    EXPECT_TRUE(client.texts.isEmpty()); // taken by the wait, not dispatched

    // Nothing arrives: the wait ends after its time-out with nothing; with StopNow set it ends at once.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(client.WaitForQuickSockPacket(RUNTIME_CLASS(QuickSockMessage), 0.2), nullptr);
    EXPECT_GE(t.elapsed(), 200);
    StopNow = 1;
    t.restart();
    EXPECT_EQ(client.WaitForQuickSockPacket(RUNTIME_CLASS(QuickSockMessage), 0), nullptr);
    StopNow = 0;
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(QuickSock, FailedSendsAreBufferedAndGoFirstWhenThePeerIsBack)
{
    RefusingPort away;
    const quint16 port = away.port();
    RecordingSock sender(1);
    sender.SetDestination(QStringLiteral("127.0.0.1"), port);
    sender.SetFlushPeriod(60000); // only the explicit send below may deliver here
    QuickSockMessage one(QStringLiteral("1")), two(QStringLiteral("2")), three(QStringLiteral("3"));
    EXPECT_EQ(sender.SendPacket(&one), 0);
    EXPECT_EQ(sender.SendPacket(&two), 0);
    EXPECT_EQ(sender.GetBufferedCount(), 2);

    RecordingSock receiver;
    receiver.SetListeningPort(port);
    ASSERT_EQ(receiver.ListenForPackets(std::make_unique<QuickSockListen>()), 1);
    EXPECT_EQ(aside([&] { return sender.SendPacket(&three); }), 1);
    EXPECT_EQ(receiver.batches, 1);
    EXPECT_EQ(receiver.texts, QStringList({ "1", "2", "3" })); // one batch, in the order given
    EXPECT_EQ(sender.GetBufferedCount(), 0);

    // Without buffering a failed send is simply lost to the caller.
    RefusingPort nobody;
    RecordingSock plain(0);
    plain.SetDestination(QStringLiteral("127.0.0.1"), nobody.port());
    EXPECT_EQ(plain.SendPacket(&one), 0);
    EXPECT_EQ(plain.GetBufferedCount(), 0);
}

TEST(QuickSock, TheFlushTimerRetriesUntilThePeerAnswers)
{
    // The sender lives on a thread of its own, where its flush timer ticks; the receiver is served here.
    RefusingPort away, elsewhere;
    PeerThread peer;
    auto sender = peer.Make<RecordingSock>(1);
    QuickSockMessage one(QStringLiteral("1"));
    ASSERT_EQ(peer.Run([&] {
        sender->SetFlushPeriod(50);
        return sender->SendPacket(SockAddress(QStringLiteral("127.0.0.1"), away.port()), &one);
    }),
              0);
    // A few ticks fail while nobody listens, and the objects stay.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(peer.Run([&] { return sender->GetBufferedCount(); }), 1);

    // The batch keeps the destination it was meant for, even when the sender now talks to someone else.
    peer.Run([&] { sender->SetDestination(QStringLiteral("127.0.0.1"), elsewhere.port()); });
    RecordingSock receiver;
    receiver.SetListeningPort(away.port());
    ASSERT_EQ(receiver.ListenForPackets(std::make_unique<QuickSockListen>()), 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.batches == 1; }));
    EXPECT_EQ(receiver.texts, QStringList({ "1" }));
    EXPECT_TRUE(peer.Until([&] { return sender->GetBufferedCount() == 0; }));
}

TEST(QuickSock, AFailedRetryIsReportedOnlyOutsideSilentMode)
{
    QStringList errors;
    QorErrorHandler previous = SetQorErrorHandler([&](const QString& text) { errors << text; });
    RefusingPort nobody;
    RecordingSock sender(1);
    sender.SetFlushPeriod(60000);
    sender.SetDestination(QStringLiteral("127.0.0.1"), nobody.port());
    QuickSockMessage one(QStringLiteral("1")), two(QStringLiteral("2"));
    sender.SendPacket(&one);
    sender.SendPacket(&two);
    EXPECT_EQ(sender.FlushPacketBuffer(), 0);
    sender.SetSilentMode(0);
    EXPECT_EQ(sender.FlushPacketBuffer(), 0);
    waitUntil([&] { return !errors.isEmpty(); }, 1000);
    SetQorErrorHandler(previous);
    EXPECT_EQ(errors, QStringList({ "Unable to flush packet buffer.  2 packets remain." }));
    EXPECT_EQ(sender.GetBufferedCount(), 2);
}

TEST(QuickSock, BadBatchesAreDroppedAndTheListenerKeepsServing)
{
    RecordingSock receiver;
    LinkSettings s = loopbackSettings();
    s.readTimeoutMs = 300;
    s.maxBatchBytes = 4096;
    receiver.SetLinkSettings(s);
    ASSERT_TRUE(receiver.Listen());
    const quint16 port = quint16(receiver.GetListeningAddress().GetPort());

    QuickSockMessage m(QStringLiteral("m"));
    const QByteArray good = PacketBatchCodec::Encode({ &m });
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "nothing sent", QByteArray() },
        { "truncated and left open", good.left(good.size() - 1) },
        { "refers to an object before any", hex("01 00 02 00") },
        { "unknown class", hex("01 00 ff ff 00 00 04 00") + ascii("Evil") + hex("00") },
        { "too large", hex("ff ff ff ff 00 00") + QByteArray(5000, 'x') },
        { "garbage", QByteArray("GET / HTTP/1.0\r\n\r\n") },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(rawPeerIsClosed(port, c.bytes)) << c.what;

    // A peer that disconnects in the middle of a batch.
    {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(good.left(5));
        peer.waitForBytesWritten(1000);
        peer.disconnectFromHost();
    }
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(receiver.batches, 0);

    RecordingSock sender;
    ASSERT_EQ(aside([&] { return sender.SendPacket(receiver.Address(), &m); }), 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.batches == 1; }));
    EXPECT_EQ(receiver.texts, QStringList({ "m" }));
}

TEST(QuickSock, OnlyAcceptedClassesAndAllowedPeersGetThrough)
{
    RecordingSock receiver;
    receiver.SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(KVIPUserName) });
    ASSERT_TRUE(receiver.Listen());
    RecordingSock sender;
    QuickSockMessage m(QStringLiteral("m"));
    KVIPUserName name(QStringLiteral("KV"));
    ASSERT_EQ(sender.SendPackets(std::vector<const CObject*>{}), 0); // nowhere to send yet
    sender.SetDestinationAddress(receiver.Address());
    // A batch that is refused was still read: the sender does not keep retrying what can never be taken.
    ASSERT_EQ(aside([&] { return sender.SendPackets(std::vector<const CObject*>{ &name, &m }); }), 1);
    ASSERT_EQ(aside([&] { return sender.SendPacketWithHeader(&name); }), 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.batches == 1; }));
    EXPECT_EQ(receiver.texts, QStringList({ "KVIPUserName" })); // the batch with the stranger was dropped whole

    RecordingSock guarded;
    LinkSettings s = loopbackSettings();
    s.allowedPeers = QStringList({ QStringLiteral("192.0.2.1") });
    guarded.SetLinkSettings(s);
    ASSERT_TRUE(guarded.Listen());
    ASSERT_TRUE(rawPeerIsClosed(quint16(guarded.GetListeningAddress().GetPort()), PacketBatchCodec::Encode({ &m })));
    EXPECT_EQ(guarded.batches, 0);
}

TEST(QuickSock, ListeningOnAPortInUseFails)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    RecordingSock sock;
    sock.SetListeningPort(taken.serverPort());
    EXPECT_EQ(sock.ListenForPackets(std::make_unique<QuickSockListen>()), 0);
    EXPECT_EQ(sock.GetListener(), nullptr);
}

TEST(QuickSock, AnIsolatedSendWorksOnItsOwnCopies)
{
    RecordingSock receiver;
    ASSERT_TRUE(receiver.Listen());
    {
        RecordingSock sender;
        sender.SetIsolateSendInThread(true);
        sender.SetDestinationAddress(receiver.Address());
        auto message = std::make_unique<QuickSockMessage>(QStringLiteral("isolated"));
        EXPECT_EQ(sender.SendPacket(message.get()), 1); // returns at once
        message.reset();                                // the caller's object may go right away
        ASSERT_TRUE(waitUntil([&] { return receiver.batches == 1; }));
    } // the sender joins its worker
    EXPECT_EQ(receiver.texts, QStringList({ "isolated" }));
}

TEST(QuickSock, ABurstOfSendsIsDeliveredOrKept)
{
    // Many peers sending at once overflow a short accept queue; a batch the receiver never read must not count as
    // sent. Whatever is not delivered stays in the retry buffer, and nothing reported sent goes missing.
    constexpr int kSends = 200;
    // A receiver that takes a moment over each batch, as a busy program does, lets the accept queue fill up.
    struct BusyReceiver : RecordingSock
    {
        void ProcessPacket(PacketBatch batch) override
        {
            QThread::msleep(2);
            RecordingSock::ProcessPacket(std::move(batch));
        }
    } receiver;
    ASSERT_TRUE(receiver.Listen());
    RecordingSock sender(1);
    sender.SetFlushPeriod(600000); // no retry may run before the count below
    sender.SetDestinationAddress(receiver.Address());
    std::vector<std::unique_ptr<QuickSockMessage>> messages;
    for (int i = 0; i < kSends; ++i)
        messages.push_back(std::make_unique<QuickSockMessage>(QString::number(i)));

    std::vector<int> results(kSends, -1);
    aside([&] {
        std::vector<std::thread> senders;
        for (int i = 0; i < kSends; ++i)
            senders.emplace_back([&, i] { results[size_t(i)] = sender.SendPacket(messages[size_t(i)].get()); });
        for (std::thread& t : senders)
            t.join();
    });
    const QSet<QString> delivered(receiver.texts.begin(), receiver.texts.end());
    EXPECT_EQ(delivered.size(), receiver.texts.size()) << "a batch was dispatched twice";
    EXPECT_EQ(receiver.texts.size() + sender.GetBufferedCount(), kSends);
    for (int i = 0; i < kSends; ++i) {
        if (results[size_t(i)] == 1) {
            EXPECT_TRUE(delivered.contains(QString::number(i))) << "reported sent but never dispatched: " << i;
        }
    }

    // What was kept goes out with the next retry.
    EXPECT_EQ(aside([&] { return sender.FlushPacketBuffer(); }), 1);
    EXPECT_EQ(receiver.texts.size(), kSends);
}

TEST(QuickSock, ABatchTheReceiverDroppedUnreadIsKept)
{
    // The batch reaches the receiving machine, but the receiver closes the connection without reading it: the
    // bytes were written, yet the send failed and the batch waits in the retry buffer.
    QTcpServer receiver;
    ASSERT_TRUE(receiver.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&receiver, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = receiver.nextPendingConnection()) {
            socket->setReadBufferSize(1); // most of the batch stays unread in the kernel
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
        }
    });
    RecordingSock sender(1);
    sender.SetFlushPeriod(600000);
    sender.SetDestination(QStringLiteral("127.0.0.1"), receiver.serverPort());
    QuickSockMessage m(QStringLiteral("unread"));
    EXPECT_EQ(aside([&] { return sender.SendPacket(&m); }), 0);
    EXPECT_EQ(sender.GetBufferedCount(), 1);
}

TEST(QuickSock, CallersHoldingUnfinishedBatchesAreBounded)
{
    // Each caller starts a batch of one message whose text is announced as 60000 characters and sends only the
    // first 20000 bytes of it, then waits. Readers per listener and the bytes held by unfinished batches of the
    // whole process are both bounded: callers beyond are closed, and the memory held stays within the budget.
    const QByteArray start = unfinishedBatch();
    struct Case
    {
        const char* what;
        int readers;
        qint64 budget;
        int held;
    };
    const Case cases[] = {
        { "readers per listener", 4, qint64(1) << 30, 4 },
        { "bytes of the process", 100, 3 * start.size() + 100, 3 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(waitUntil([] { return PacketBatchReader::HeldBytes() == 0; })) << c.what;
        RecordingSock receiver;
        LinkSettings s = loopbackSettings();
        s.maxReadersPerListener = c.readers;
        s.maxHeldBytes = c.budget;
        receiver.SetLinkSettings(s);
        ASSERT_TRUE(receiver.Listen());

        constexpr int kCallers = 6;
        std::vector<std::unique_ptr<QTcpSocket>> callers;
        int closed = 0;
        for (int i = 0; i < kCallers; ++i) {
            auto caller = std::make_unique<QTcpSocket>();
            QObject::connect(caller.get(), &QTcpSocket::disconnected, [&] { ++closed; });
            caller->connectToHost(QHostAddress::LocalHost, quint16(receiver.GetListeningAddress().GetPort()));
            ASSERT_TRUE(caller->waitForConnected(2000));
            caller->write(start);
            callers.push_back(std::move(caller));
        }
        EXPECT_TRUE(waitUntil([&] {
            return closed == kCallers - c.held && PacketBatchReader::HeldBytes() == c.held * start.size();
        })) << c.what
            << ": " << closed << " closed, " << PacketBatchReader::HeldBytes() << " bytes held";
        EXPECT_LE(PacketBatchReader::HeldBytes(), c.budget) << c.what;

        // Once the callers give up, everything they held is free again and a batch is served.
        callers.clear();
        ASSERT_TRUE(waitUntil([] { return PacketBatchReader::HeldBytes() == 0; })) << c.what;
        RecordingSock sender;
        QuickSockMessage m(QStringLiteral("m"));
        EXPECT_EQ(aside([&] { return sender.SendPacket(receiver.Address(), &m); }), 1) << c.what;
        EXPECT_EQ(receiver.texts, QStringList({ "m" })) << c.what;
    }
}

TEST(QuickSock, SilentCallersCannotLockTheListenerOut)
{
    // Callers that connect and send nothing, re-opened as they are closed, must not keep real senders out: at the
    // reader cap the oldest of them makes room for a newcomer before any caller that has started its batch.
    QuickSockMessage m(QStringLiteral("m"));
    RecordingSock receiver;
    LinkSettings s = loopbackSettings();
    s.maxReadersPerListener = 3;
    s.firstByteTimeoutMs = 600000; // only the cap may close anyone here
    receiver.SetLinkSettings(s);
    ASSERT_TRUE(receiver.Listen());
    const quint16 port = quint16(receiver.GetListeningAddress().GetPort());
    // Accepted one after the other, so that their age is known: one that started its batch, then two silent.
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    for (const QByteArray& bytes : { PacketBatchCodec::Encode({ &m }).left(5), QByteArray(), QByteArray() }) {
        callers.push_back(connectCaller(port, bytes));
        ASSERT_TRUE(isOpen(*callers.back()));
        ASSERT_TRUE(waitUntil([&] { return receiver.GetReaderCount() == int(callers.size()); }));
    }
    RecordingSock sender;
    EXPECT_EQ(aside([&] { return sender.SendPacket(receiver.Address(), &m); }), 1);
    EXPECT_EQ(receiver.texts, QStringList({ "m" }));
    EXPECT_TRUE(waitUntil([&] { return !isOpen(*callers[1]) && receiver.GetReaderCount() == 2; }));
    EXPECT_TRUE(isOpen(*callers[0]));
    EXPECT_TRUE(isOpen(*callers[2]));
}

TEST(QuickSock, CallersHoldingOneByteEachCannotLockTheListenerOut)
{
    // Every place of the listener is held by a caller that sent the first byte of a batch and fell silent; the
    // oldest of them also sent a large part of its batch. A real send still gets through: the caller that made the
    // least progress (the oldest of equals) makes room for it, and the one that sent the most keeps its place.
    RecordingSock receiver;
    LinkSettings s = loopbackSettings();
    s.firstByteTimeoutMs = 600000; // neither silence nor a slow rate may close anyone here, only the cap
    receiver.SetLinkSettings(s);
    ASSERT_TRUE(receiver.Listen());
    const quint16 port = quint16(receiver.GetListeningAddress().GetPort());
    ASSERT_EQ(s.maxReadersPerListener, 64);
    std::vector<std::unique_ptr<QTcpSocket>> holders;
    for (int i = 0; i < s.maxReadersPerListener; ++i) {
        holders.push_back(connectCaller(port, i == 0 ? unfinishedBatch() : unfinishedBatch().left(1)));
        ASSERT_TRUE(isOpen(*holders.back())) << i;
        ASSERT_TRUE(waitUntil([&] { return receiver.GetReaderCount() == i + 1; })) << i;
    }

    RecordingSock sender;
    QuickSockMessage m(QStringLiteral("m"));
    EXPECT_EQ(aside([&] { return sender.SendPacket(receiver.Address(), &m); }), 1);
    EXPECT_EQ(receiver.texts, QStringList({ "m" }));
    EXPECT_TRUE(waitUntil([&] { return !isOpen(*holders[1]) && receiver.GetReaderCount() == 63; }));
    EXPECT_TRUE(isOpen(*holders[0]));
    EXPECT_TRUE(std::all_of(holders.begin() + 2, holders.end(), [](const auto& h) { return isOpen(*h); }));
}

TEST(QuickSock, ACallerIsHeldOnlyWhileItKeepsTheMinimumReceiveRate)
{
    // Silence before the first byte ends a caller once the first-byte time-out has passed; after it, each byte
    // buys the caller its share of a second at the minimum rate. A caller that sent one byte is closed long
    // before the batch time-out, while one that sent a large part of its batch keeps its place meanwhile.
    RecordingSock receiver;
    LinkSettings s = loopbackSettings();
    s.firstByteTimeoutMs = 100; // the batch time-out stays at its 30 s
    s.minReceiveRate = 100;     // the large part buys 200 s, one byte 10 ms
    receiver.SetLinkSettings(s);
    ASSERT_TRUE(receiver.Listen());
    const quint16 port = quint16(receiver.GetListeningAddress().GetPort());
    const auto silent = connectCaller(port, QByteArray());
    const auto oneByte = connectCaller(port, unfinishedBatch().left(1));
    const auto large = connectCaller(port, unfinishedBatch());
    ASSERT_TRUE(isOpen(*silent) && isOpen(*oneByte) && isOpen(*large));
    EXPECT_TRUE(waitUntil([&] { return !isOpen(*silent) && !isOpen(*oneByte) && receiver.GetReaderCount() == 1; }));
    EXPECT_TRUE(isOpen(*large));
}

TEST(PacketBatchReader, UnfinishedBatchesReserveNoMoreThanTheBudget)
{
    // A reader gathers a batch in a buffer that grows ahead of what has arrived. Callers that stop halfway through
    // large batches must not have more memory reserved for them than the budget, whatever their bytes add up to.
    ASSERT_TRUE(waitUntil([] { return PacketBatchReader::HeldBytes() == 0; }));
    const QuickSockMessage big(QString(1 << 20, QLatin1Char('x')));
    const QByteArray start = PacketBatchCodec::Encode({ &big }).left(300 * 1024);
    LinkSettings s = loopbackSettings();
    s.maxHeldBytes = qint64(1) << 20; // the three starts fit in it, buffers grown ahead of them do not
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject parent;
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    std::vector<QPointer<PacketBatchReader>> readers;
    for (int i = 0; i < 3; ++i) {
        auto caller = std::make_unique<QTcpSocket>();
        caller->connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(caller->waitForConnected(2000));
        ASSERT_TRUE(server.waitForNewConnection(2000));
        auto* reader =
            new PacketBatchReader(server.nextPendingConnection(), PacketBatchReader::Mode::OneBatch, s, {}, &parent);
        reader->Start();
        readers.emplace_back(reader);
        caller->write(start);
        callers.push_back(std::move(caller));
    }
    // Each reader has taken all its caller sent, or was closed for the budget.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(readers.begin(), readers.end(), [&](const QPointer<PacketBatchReader>& r) {
            return !r || r->BufferedBytes() == start.size();
        });
    }));
    qint64 reserved = 0;
    int reading = 0;
    for (const QPointer<PacketBatchReader>& r : readers) {
        if (r) {
            reserved += r->ReservedBytes();
            ++reading;
        }
    }
    EXPECT_GE(reading, 1);
    EXPECT_LE(reserved, PacketBatchReader::HeldBytes());
    EXPECT_LE(PacketBatchReader::HeldBytes(), s.maxHeldBytes);

    callers.clear();
    EXPECT_TRUE(waitUntil([] { return PacketBatchReader::HeldBytes() == 0; }));
}

TEST(QuickSock, AHandlerThatThrowsLosesItsObjectOnly)
{
    struct ThrowingSock : RecordingSock
    {
        bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header) override
        {
            const QString text = static_cast<QuickSockMessage&>(*item).GetText();
            if (text == QLatin1String("std"))
                throw std::runtime_error("a handler failed");
            if (text == QLatin1String("archive"))
                AfxThrowArchiveException(CArchiveException::badIndex);
            if (text == QLatin1String("anything"))
                throw 42;
            return RecordingSock::ProcessPacketItem(item, header);
        }
    } receiver;
    ASSERT_TRUE(receiver.Listen());
    RecordingSock sender;
    sender.SetDestinationAddress(receiver.Address());
    for (const char* text : { "std", "archive", "anything", "after" }) {
        QuickSockMessage m{ QString::fromLatin1(text) };
        EXPECT_EQ(aside([&] { return sender.SendPacket(&m); }), 1) << text;
    }
    EXPECT_EQ(receiver.batches, 4);
    EXPECT_EQ(receiver.texts, QStringList({ "after" }));

    // In one batch, the objects after a failing one still reach their handler.
    QuickSockMessage first{ QStringLiteral("first") }, failing{ QStringLiteral("std") }, last{ QStringLiteral("last") };
    EXPECT_EQ(aside([&] { return sender.SendPackets(std::vector<const CObject*>{ &first, &failing, &last }); }), 1);
    EXPECT_EQ(receiver.batches, 5);
    EXPECT_EQ(receiver.texts, QStringList({ "after", "first", "last" }));
}

TEST(QuickSock, AWaitEndedByAnExceptionLeavesNoRecordBehind)
{
    RecordingSock client;
    ASSERT_TRUE(client.Listen());
    // Something else served by the loop inside the wait fails. Qt passes the exception on out of the wait.
    QTimer::singleShot(0, [] { throw std::runtime_error("failed inside the wait"); });
    EXPECT_THROW(client.WaitForQuickSockPacket(RUNTIME_CLASS(QuickSockMessage), 5.0), std::runtime_error);
    EXPECT_EQ(client.GetWaitCount(), 0);

    // The next object of that class reaches the handlers, not a wait that no longer exists.
    RecordingSock sender;
    QuickSockMessage m(QStringLiteral("m"));
    ASSERT_EQ(aside([&] { return sender.SendPacket(client.Address(), &m); }), 1);
    EXPECT_EQ(client.texts, QStringList({ "m" }));
}
