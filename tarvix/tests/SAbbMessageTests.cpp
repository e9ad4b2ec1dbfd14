// The 100-byte record's fields at their offsets, little-endian, against bytes worked out by hand, and the
// driver's part of the settings file.
#include "AbbRobotTestSupport.h"
#include "ArchiveBytes.h"
#include "tarvix/SAbbMessage.h"

TEST(SAbbMessage, FieldsAtTheirOffsetsLittleEndian)
{
    SAbbMessage m;
    // A new record is all zeros, so the bytes no setter touches below have a known value when the
    // whole record is compared.
    EXPECT_EQ(QByteArray(m.data(), 100), QByteArray(100, '\0'));
    m.SetInt(SAbbMessage::kType, 28);
    m.SetInt(SAbbMessage::kLength, 100);
    m.SetInt(SAbbMessage::kCounter, 0x01020304);
    // A negative value checks the two's complement form: -1002 is 0xfffffc16, stored as 16 fc ff
    // ff.
    m.SetInt(SAbbMessage::kError, -1002);
    m.SetFloat(SAbbMessage::kX, 100.0f);
    m.SetFloat(SAbbMessage::kC, -90.0f);
    m.SetJoint(5, 0.125f);
    m.SetFloat(SAbbMessage::kValue2, 1.5f);
    m.SetInt(SAbbMessage::kStatus, -1);
    // Each pair is an offset and the bytes from there on. For example 100.0f is 0x42c80000, so
    // offset 24 holds 00 00 c8 42.
    const QByteArray expected = AbbTest::Bytes({ { 0, "1c000000 64000000 04030201 16fcffff" },
                                                 { 24, "0000c842" },
                                                 { 44, "0000b4c2" },
                                                 { 72, "0000003e" },
                                                 { 80, "0000c03f" },
                                                 { 96, "ffffffff" } });
    EXPECT_EQ(QByteArray(m.data(), 100).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(m.Type(), 28);
    EXPECT_EQ(m.Counter(), 0x01020304);
    EXPECT_EQ(m.Int(SAbbMessage::kError), -1002);
    EXPECT_EQ(m.Float(SAbbMessage::kC), -90.0f);
    EXPECT_EQ(m.Joint(5), 0.125f);
}

TEST(AbbRobotStoredForm, RobotPartThenItsOwnVersionByte)
{
    RobServicesStandIn services;
    AbbTest::RecordingRobInterface robIf(services);
    AbbRobot robot(&robIf, services);
    // The first byte is the one the base driver stores by itself, the second is this driver's.
    EXPECT_EQ(TestBytes::StoreObject(robot).toHex(' '), QByteArray("02 00"));
    // Neither byte matches what was stored, and loading still succeeds.
    EXPECT_TRUE(TestBytes::Load(TestBytes::Hex("07 09"), [&](CArchive& ar) { robot.Serialize(ar); }));
}
