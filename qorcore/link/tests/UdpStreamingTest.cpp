// The UDP text socket and the point stream: the datagram's bytes, the limits a receiver can take, the stored
// forms, and rows streamed over loopback and read back.
#include "LinkTestUtil.h"

#include "qorcore/link/process/KVInstUDPBlaster.h"
#include "qorcore/link/transport/UDPWrapper.h"

#include "testsupport/ArchiveBytes.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using linktest::hex;

// An owner whose working frame is shifted by (10, 20, 30) and whose world frame by (-1, -2, -3).
class ShiftedOwner : public KVInstUDPBlasterOwner
{
public:
    Transform GetInstToWorkingTransform() const override { return Transform(0, 0, 0, 10, 20, 30); }
    Transform GetInstToWorldTransform() const override { return Transform(0, 0, 0, -1, -2, -3); }
};

// A loopback receiver on a free port.
struct Receiver
{
    UDPWrapper udp;
    quint16 port = 0;
    Receiver()
    {
        udp.SetSettings(UdpSettings::Loopback());
        QString error;
        if (udp.InitSocket(0, error))
            port = udp.GetBoundPort();
    }
    QString Next(int ms = 5000)
    {
        QString text;
        QString error;
        return udp.Receive(0, text, ms, error) ? text : QStringLiteral("<failed: %1>").arg(error);
    }
};

TEST(UdpDatagram, TextBecomesUtf8AndAZeroByteWithinTheReceiversLimits)
{
    QByteArray datagram;
    QString error;
    ASSERT_TRUE(UDPWrapper::EncodeText(QStringLiteral("abc"), datagram, error));
    EXPECT_EQ(datagram, hex("61 62 63 00"));
    ASSERT_TRUE(UDPWrapper::EncodeText(QStringLiteral("\u00e9"), datagram, error));
    EXPECT_EQ(datagram, hex("c3 a9 00"));

    struct Case
    {
        const char* what;
        QString text;
        bool sent;
        const char* error;
    };
    const Case cases[] = {
        { "511 characters", QString(511, QLatin1Char('x')), true, "" },
        { "512 characters", QString(512, QLatin1Char('x')), false,
          "message exceeds allowable length of 511 characters" },
        // 340 three-byte characters are 1020 bytes and a zero byte: the most a receiver takes.
        { "1021 bytes", QString(340, QChar(0x20ac)) + QLatin1Char('x'), true, "" },
        // Within the character limit, but more bytes than any receiver takes.
        { "1023 bytes", QString(341, QChar(0x20ac)), false, "message exceeds allowable length of 1021 bytes" },
        { "no text", QString(), false, "invalid argument" },
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_EQ(UDPWrapper::EncodeText(c.text, datagram, error), c.sent) << c.what;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
        if (c.sent) {
            EXPECT_LE(datagram.size(), UDPWrapper::kMaxDatagramBytes) << c.what;
        }
    }
}

TEST(UdpDatagram, StoredFormsKeepTheirFieldsAndReadOlderVersions)
{
    UDPWrapper wrapper(1);
    EXPECT_EQ(TestBytes::StoreObject(wrapper), hex("01 01 00 00 00"));
    UDPWrapper loaded;
    ASSERT_TRUE(TestBytes::LoadObject(hex("01 01 00 00 00"), loaded));
    EXPECT_EQ(loaded.GetPerAdapterBroadcast(), 1);

    KVInstUDPBlaster blaster;
    blaster.m_pointsEnabled = 1;
    blaster.m_frameOfReference = KVInstUDPBlaster::World;
    blaster.m_destination.Set(QStringLiteral("ab"), 10001);
    blaster.m_timeStamp = 1;
    const QByteArray v1 = hex("01 01000000 00000000 02000000") + hex("00") + linktest::ustr(QStringLiteral("ab"))
                          + hex("11 27 00 00") + hex("01000000");
    EXPECT_EQ(TestBytes::StoreObject(blaster), v1);

    // Version 0 has no time-stamp flag: it stays off.
    const QByteArray v0 =
        hex("00 00000000 01000000 00000000") + hex("00") + linktest::ustr(QString()) + hex("10 27 00 00");
    KVInstUDPBlaster old;
    ASSERT_TRUE(TestBytes::LoadObject(v0, old));
    EXPECT_EQ(old.m_pointsEnabled, 0);
    EXPECT_EQ(old.m_framesEnabled, 1);
    EXPECT_EQ(old.m_frameOfReference, 0);
    EXPECT_EQ(old.m_destination.GetPort(), 10000u);
    EXPECT_EQ(old.m_timeStamp, 0);

    // A damaged stream leaves the settings in use as they were.
    KVInstUDPBlaster kept;
    kept.m_pointsEnabled = 1;
    EXPECT_ANY_THROW(TestBytes::LoadDamaged(v1.left(9), kept));
    EXPECT_EQ(kept.m_pointsEnabled, 1);
    EXPECT_EQ(kept.m_frameOfReference, KVInstUDPBlaster::Working);
}

TEST(UdpStreaming, PointsAndFramesAreStreamedAsRowsAndReadBack)
{
    Receiver receiver;
    ASSERT_NE(receiver.port, 0);
    ShiftedOwner owner;
    KVInstUDPBlaster blaster;
    blaster.SetOwner(&owner);
    blaster.m_udp.SetSettings(UdpSettings::Loopback());
    blaster.m_pointsEnabled = 1;
    blaster.m_framesEnabled = 1;
    blaster.m_timeStamp = 1;
    blaster.m_destination.Set(QStringLiteral("127.0.0.1"), receiver.port);

    // Working frame (the default), unscaled, stamped.
    ASSERT_TRUE(blaster.Blast3dUDPData(Vector(1, 2, 3), 1.0, 2.5)) << blaster.m_lastError.toStdString();
    // Instrument frame, scaled, a negative time: no time item.
    blaster.m_frameOfReference = KVInstUDPBlaster::Instrument;
    ASSERT_TRUE(blaster.Blast3dUDPData(Vector(1, -2, 0.5), 1000.0, -1.0));
    // World frame, a frame with its translation scaled and its angles in degrees.
    blaster.m_frameOfReference = KVInstUDPBlaster::World;
    ASSERT_TRUE(blaster.Blast6dUDPData(Transform(0, 0, 0, 1, 2, 3), 2.0, 57.0, 0.0));
    // Any other frame choice streams the origin.
    blaster.m_frameOfReference = 7;
    ASSERT_TRUE(blaster.Blast3dUDPData(Vector(1, 2, 3), 1.0, 1.0));

    EXPECT_EQ(receiver.Next(), QStringLiteral("X,1.1000000000000000e+01,Y,2.2000000000000000e+01,"
                                              "Z,3.3000000000000000e+01,Time(sec),2.500000"));
    EXPECT_EQ(receiver.Next(), QStringLiteral("X,1.0000000000000000e+03,Y,-2.0000000000000000e+03,"
                                              "Z,5.0000000000000000e+02"));
    // The frame sits at the world origin with no rotation: every number is zero (whatever its sign).
    const QStringList frame = receiver.Next().split(QLatin1Char(','));
    ASSERT_EQ(frame.size(), 14);
    for (int i = 0; i < 12; i += 2) {
        EXPECT_EQ(frame[i], (QStringList{ "X", "Y", "Z", "Rx", "Ry", "Rz" })[i / 2]);
        EXPECT_EQ(frame[i + 1].mid(frame[i + 1].startsWith(QLatin1Char('-')) ? 1 : 0),
                  QStringLiteral("0.0000000000000000e+00"));
    }
    EXPECT_EQ(frame[12], QStringLiteral("Time(sec)"));
    EXPECT_EQ(frame[13], QStringLiteral("0.000000"));
    EXPECT_EQ(receiver.Next(), QStringLiteral("X,0.0000000000000000e+00,Y,0.0000000000000000e+00,"
                                              "Z,0.0000000000000000e+00,Time(sec),1.000000"));
    QString address;
    quint32 port = 0;
    receiver.udp.GetLastSenderInfo(address, port);
    EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
    EXPECT_NE(port, 0u);
}

TEST(UdpStreaming, DisabledStreamsSendNothingAndAnUnownedOneFails)
{
    KVInstUDPBlaster blaster;
    EXPECT_TRUE(blaster.Blast3dUDPData(Vector(1, 2, 3), 1.0, 0.0));
    EXPECT_TRUE(blaster.Blast6dUDPData(Transform(), 1.0, 1.0, 0.0));
    blaster.m_pointsEnabled = 1;
    EXPECT_FALSE(blaster.Blast3dUDPData(Vector(1, 2, 3), 1.0, 0.0));
}

TEST(UdpStreaming, AnEmptyHostGoesWhereTheSettingsSendBroadcasts)
{
    Receiver receiver;
    ASSERT_NE(receiver.port, 0);
    UDPWrapper sender;
    sender.SetSettings(UdpSettings::Loopback());
    QString error;
    ASSERT_EQ(sender.Send(QStringLiteral("  "), receiver.port, QStringLiteral("to all"), error), 1)
        << error.toStdString();
    EXPECT_EQ(receiver.Next(), QStringLiteral("to all"));
}

TEST(UdpStreaming, AnOversizeDatagramFailsOneReceiveAndTheNextIsRead)
{
    Receiver receiver;
    ASSERT_NE(receiver.port, 0);
    QUdpSocket peer;
    peer.writeDatagram(QByteArray(1023, 'x'), QHostAddress::LocalHost, receiver.port);
    peer.writeDatagram(QByteArray("next\0", 5), QHostAddress::LocalHost, receiver.port);
    QString text;
    QString error;
    EXPECT_EQ(receiver.udp.Receive(0, text, 5000, error), 0);
    EXPECT_TRUE(error.startsWith(QStringLiteral("unable to receive message, "))) << error.toStdString();
    EXPECT_EQ(receiver.Next(), QStringLiteral("next"));
    // Nothing more comes: the wait ends with its own text.
    EXPECT_EQ(receiver.udp.Receive(0, text, 1, error), 0);
    EXPECT_EQ(error, QStringLiteral("Timed out waiting for UDP packet"));
}

} // namespace
