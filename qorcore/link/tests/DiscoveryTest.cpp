// Broadcast discovery: the datagrams' bytes, what a receiver refuses, two receivers of one port sharing it as
// master and slave, and a device in another process answering requests.
#include "LinkTestUtil.h"

#include "qorcore/link/services/BroadcastTools.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include <QProcess>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using linktest::ascii;
using linktest::hex;
using linktest::ustr;
using linktest::waitUntil;

// One delivery, copied out of the packet so the tests can check it after ProcessReceivedPacket has
// returned. For a packet of another class than CIDResponse, response stays at its default values.
struct Heard
{
    QString className;
    QString address;
    CIDResponse response;
};

class Collector : public CBTNotify
{
public:
    // In order of arrival. The tests poll it through waitUntil and index an element only after an
    // asserted wait has shown that it is there.
    std::vector<Heard> heard;
    void ProcessReceivedPacket(CBTPacket& packet, const QString& address, quint32) override
    {
        Heard h{ QString::fromLatin1(packet.GetRuntimeClass()->m_lpszClassName), address, {} };
        // The downcast is valid only behind this check. A CIDRequest is recorded by class name and
        // address alone.
        if (packet.IsKindOf(RUNTIME_CLASS(CIDResponse)))
            h.response = static_cast<const CIDResponse&>(packet);
        heard.push_back(h);
    }
};

TEST(DiscoveryPackets, DatagramsAreOneElementObjectArrays)
{
    // Numbers are little-endian: 01 00 counts one element, ff ff announces a class not yet named
    // in the stream, 01 00 is its schema and 0a 00 the length of the ten-letter class name. In the
    // tail, 07 00 is the type and 02 00 the version.
    const QByteArray request = hex("01 00 ff ff 01 00 0a 00") + ascii("CIDRequest") + hex("00 07 00 02 00");
    EXPECT_EQ(CBTTransmitter::Encode(CIDRequest(7, 2)), request);

    CIDResponse answer;
    answer.m_type = 7;
    answer.m_version = 2;
    answer.m_name = QStringLiteral("Dev");
    answer.m_port = 6008;
    answer.m_computer = QStringLiteral("pc");
    answer.m_unavailable = 1;
    answer.m_extra = QStringLiteral("x");
    // The same frame with an eleven-letter name (0b 00). The port takes four bytes, 6008 = 0x1778
    // giving 78 17 00 00, while the unavailable flag takes a single one.
    EXPECT_EQ(CBTTransmitter::Encode(answer), hex("01 00 ff ff 01 00 0b 00") + ascii("CIDResponse")
                                                  + hex("00 07 00 02 00") + ustr("Dev") + hex("78 17 00 00")
                                                  + ustr("pc") + hex("01") + ustr("x"));

    QString why;
    // Reads the bytes written out by hand, not Encode's result, so an error shared by writer and
    // reader would still show. A refusal is a null pointer with the reason in why.
    const std::unique_ptr<CBTPacket> read = CBTReceiver::ReadDatagram(request, why);
    ASSERT_TRUE(read) << why.toStdString();
    ASSERT_TRUE(read->IsKindOf(RUNTIME_CLASS(CIDRequest)));
    EXPECT_EQ(static_cast<const CIDRequest&>(*read).m_type, 7);
}

TEST(DiscoveryPackets, DatagramsThatAreNotExactlyOnePacketAreRefused)
{
    const QByteArray request = CBTTransmitter::Encode(CIDRequest(7, 2));
    const CIDRequest second;
    const KVIPUserName stranger(QStringLiteral("x"));
    struct Case
    {
        const char* what;
        QByteArray datagram;
    };
    // Each row breaks one condition. The stranger is encoded by the same codec as the packets, so
    // only its class can be the ground for refusal; "truncated" lacks just the last byte and
    // "trailing bytes" has just one too many.
    const Case cases[] = {
        { "two packets", PacketBatchCodec::Encode({ &second, &second }) },
        { "truncated", request.left(request.size() - 1) },
        { "trailing bytes", request + hex("00") },
        { "not a packet", PacketBatchCodec::Encode({ &stranger }) },
        { "empty array", hex("00 00") },
        { "garbage", hex("ff ff ff ff ff ff") },
    };
    for (const Case& c : cases) {
        // Declared anew for each row, so that a reason left by an earlier row cannot satisfy the
        // check below.
        QString why;
        EXPECT_FALSE(CBTReceiver::ReadDatagram(c.datagram, why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST(DiscoveryPackets, ATooLargePacketIsNotSent)
{
    CBTTransmitter transmitter;
    transmitter.SetSettings(UdpSettings::Loopback());
    CIDResponse big;
    // The 300 characters alone carry the encoded packet past the 512 bytes that the message gives
    // as the maximum.
    big.m_name = QString(300, QLatin1Char('n'));
    // The size reported to the user is that of the whole encoded datagram, array count and class
    // name included, so it is taken from Encode and not from the name's length.
    const int size = int(CBTTransmitter::Encode(big).size());
    QString error;
    EXPECT_EQ(transmitter.BroadcastPacket(big, 9, error), 0);
    EXPECT_EQ(error, QStringLiteral("The broadcast packet is too large to transmit!\n\nMax Packet Size: 512\n"
                                    "Your Packet Size: %1")
                         .arg(size));
}

TEST(Discovery, TwoReceiversShareOnePortAndTheSlaveTakesOverWhenTheMasterStops)
{
    Collector first;
    Collector second;
    CBTReceiver master;
    CBTReceiver slave;
    master.SetSettings(UdpSettings::Loopback());
    slave.SetSettings(UdpSettings::Loopback());
    QString error;
    // Port 0 lets the system pick a free one, which keeps parallel runs apart. GetPort then tells
    // which it was, and the second receiver has to be given that number to share it.
    ASSERT_EQ(master.ListenForBroadcasts(0, &first, error), 1) << error.toStdString();
    const quint16 port = master.GetPort();
    ASSERT_EQ(slave.ListenForBroadcasts(port, &second, error), 1) << error.toStdString();
    EXPECT_TRUE(master.IsMaster());
    EXPECT_FALSE(slave.IsMaster());
    // The slave becomes known to the master some time after its own call has returned. A packet
    // sent before that could reach the first collector only.
    ASSERT_TRUE(waitUntil([&] { return master.SlaveCount() == 1; }));

    CBTTransmitter transmitter;
    transmitter.SetSettings(UdpSettings::Loopback());
    ASSERT_EQ(transmitter.BroadcastPacket(CIDRequest(1, 0), port, error), 1) << error.toStdString();
    // A single datagram was sent, so one entry in each collector means that the port's owner
    // passed it on and also kept it for itself.
    ASSERT_TRUE(waitUntil([&] { return first.heard.size() == 1 && second.heard.size() == 1; }));
    EXPECT_EQ(second.heard[0].className, QStringLiteral("CIDRequest"));
    EXPECT_EQ(second.heard[0].address, QStringLiteral("127.0.0.1"));

    // Only the slave is left on the port. The transmitter goes on with the same number, which is
    // why the port is compared after the take-over.
    master.StopListening();
    ASSERT_TRUE(waitUntil([&] { return slave.IsMaster(); }));
    EXPECT_EQ(slave.GetPort(), port);
    ASSERT_EQ(transmitter.BroadcastPacket(CIDRequest(2, 0), port, error), 1) << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return second.heard.size() == 2; }));
    // Still the one packet from before the stop: a receiver that has stopped tells its target
    // nothing more.
    EXPECT_EQ(first.heard.size(), 1u);
}

TEST(Discovery, AnOversizeDatagramIsDroppedAndTheNextPacketArrives)
{
    Collector target;
    CBTReceiver receiver;
    receiver.SetSettings(UdpSettings::Loopback());
    QString error;
    ASSERT_EQ(receiver.ListenForBroadcasts(0, &target, error), 1) << error.toStdString();
    QUdpSocket raw;
    const QByteArray request = CBTTransmitter::Encode(CIDRequest(3, 0));
    // Begins with a valid 23-byte request and is 623 bytes long, so reading only its head would
    // yield a good packet. It goes out first, so that the receiver has to get past it to reach the
    // second datagram.
    raw.writeDatagram(request + QByteArray(600, '\0'), QHostAddress::LocalHost, receiver.GetPort());
    raw.writeDatagram(request, QHostAddress::LocalHost, receiver.GetPort());
    ASSERT_TRUE(waitUntil([&] { return !target.heard.empty(); }));
    // Two entries here would mean that the oversize datagram had been cut down and accepted.
    EXPECT_EQ(target.heard.size(), 1u);
}

// The device runs in a process of its own; its answers come back to this process's receiver.
TEST(Discovery, ADeviceInAnotherProcessAnswersMatchingRequests)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/browsesim");
    Collector answers;
    CBTReceiver receiver;
    receiver.SetSettings(UdpSettings::Loopback());
    QString error;
    ASSERT_EQ(receiver.ListenForBroadcasts(0, &answers, error), 1) << error.toStdString();

    QProcess device;
    // The device is told where to send its answers, so the receiver must already be listening and
    // have its port before this start.
    device.start(program, { QStringLiteral("--answer-port"), QString::number(receiver.GetPort()),
                            QStringLiteral("--type"), QStringLiteral("7"), QStringLiteral("--version"),
                            QStringLiteral("2"), QStringLiteral("--name"), QStringLiteral("Scanner") });
    ASSERT_TRUE(device.waitForStarted(10000)) << program.toStdString();
    QByteArray output;
    // Each read hands over only what is new, and a line can arrive in pieces, so the output is
    // collected across calls. The search covers everything collected so far, which means a line
    // seen earlier matches again.
    const auto saw = [&](const QByteArray& line) {
        return waitUntil(
            [&] {
                output += device.readAllStandardOutput();
                return output.contains(line);
            },
            10000);
    };
    ASSERT_TRUE(saw("LISTENING ")) << device.readAllStandardError().constData();
    // Skips the ten characters of "LISTENING ", so that "LISTENING 40123" followed by a line end
    // leaves 40123. Text that is no number converts to 0 and fails the assertion below.
    const int at = int(output.indexOf("LISTENING ")) + 10;
    const quint16 devicePort = quint16(output.mid(at, output.indexOf('\n', at) - at).toUInt());
    ASSERT_NE(devicePort, 0);

    CBTTransmitter transmitter;
    transmitter.SetSettings(UdpSettings::Loopback());
    // Type 0 and version 0 are answered by a device of type 7 and version 2, so zeros in a request
    // match here without being equal.
    ASSERT_EQ(transmitter.BroadcastPacket(CIDRequest(0, 0), devicePort, error), 1) << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !answers.heard.empty(); }, 10000));
    // Refers into the vector, so it is used only before the next request: a further answer may
    // move the elements.
    const CIDResponse& got = answers.heard[0].response;
    EXPECT_EQ(answers.heard[0].className, QStringLiteral("CIDResponse"));
    EXPECT_EQ(got.m_type, 7);
    EXPECT_EQ(got.m_version, 2);
    EXPECT_EQ(got.m_name, QStringLiteral("Scanner"));
    EXPECT_EQ(got.m_port, 6008);
    EXPECT_EQ(got.m_computer, CBrowseableDevice::ComputerName());

    // A request for another type is heard but not answered; the device says so only after it would have sent.
    ASSERT_EQ(transmitter.BroadcastPacket(CIDRequest(9, 0), devicePort, error), 1);
    ASSERT_TRUE(saw("IGNORED 9 0"));
    ASSERT_EQ(transmitter.BroadcastPacket(CIDRequest(7, 2), devicePort, error), 1);
    ASSERT_TRUE(saw("ANSWERED 7 2"));
    ASSERT_TRUE(waitUntil([&] { return answers.heard.size() >= 2; }, 10000));
    // The wait accepts two or more. Exactly two, one for 0 0 and one for 7 2, shows that the
    // request for type 9 brought no answer.
    EXPECT_EQ(answers.heard.size(), 2u);

    device.terminate();
    // A device that does not react to terminate within ten seconds is killed, so it does not
    // outlive the test.
    if (!device.waitForFinished(10000))
        device.kill();
}

} // namespace
