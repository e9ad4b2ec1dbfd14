// Point clouds: blocks of 25-byte points written as raw runs, against bytes written out by hand; the block header
// a peer sends is checked before any point is read.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPCloud.h"
#include "qorcore/link/messages/KVIPCloudBlock.h"
#include "qorcore/link/messages/KVIPCloudViewControl.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include "AddressSpaceCap.h"
#include "StoredFormTable.h"

#include <ostream>

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

// Lets a failed comparison show the point.
void PrintTo(const KVIPCloudBlockPt& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ", " << p.z << "; " << int(p.flags) << ")";
}

namespace {

const KVIPCloudBlockPt kFirst{ 1.0, -2.0, 0.5, 7 };
const KVIPCloudBlockPt kSecond{ 0.0, 3.0, -1.0, 0xff };

// The two points above, as a block holds them.
QByteArray twoPoints()
{
    return hex("000000000000f03f 00000000000000c0 000000000000e03f 07"
               "0000000000000000 0000000000000840 000000000000f0bf ff");
}

// Version, count and the buffer size of 1,250,000.
QByteArray blockHeader(quint8 version, qint32 count, const char* size = "d0121300")
{
    QByteArray out(1, char(version));
    out.append(reinterpret_cast<const char*>(&count), 4);
    return out + hex(size);
}

QByteArray blockTag()
{
    return hex("ffff 0000 0e00") + ascii("KVIPCloudBlock");
}

// A cloud at the current version with no texts, holding the given stored blocks.
QByteArray cloudWith(const QByteArray& blocks, const char* count)
{
    return hex("02 fffeff00 fffeff00 0000000000000000 0000000000000000") + hex(count) + blocks;
}

std::unique_ptr<KVIPCloud> loadCloud(const QByteArray& bytes)
{
    auto cloud = std::make_unique<KVIPCloud>();
    EXPECT_TRUE(TestBytes::LoadObject(bytes, *cloud));
    return cloud;
}

} // namespace

TEST(PointCloudMessages, StoredFormsAndRoundTrips)
{
    ExpectStoredForms({
        { "empty block: version, count and size only", [] { return std::make_unique<KVIPCloudBlock>(); },
          blockHeader(1, 0) },
        { "block of two points: the used bytes only",
          [] {
              auto block = std::make_unique<KVIPCloudBlock>();
              block->AddPoint(kFirst);
              block->AddPoint(kSecond);
              return block;
          },
          blockHeader(1, 2) + twoPoints() },
        { "cloud with texts, values and two blocks, the second by class reference",
          [] {
              auto cloud = std::make_unique<KVIPCloud>();
              cloud->m_text = QStringLiteral("scan");
              cloud->m_text2 = QStringLiteral("B");
              cloud->m_value1 = 0x0102030405060708ull;
              cloud->m_value2 = 0xfff8000000000001ull; // a NaN payload travels unchanged
              cloud->AddPoint(kFirst);
              cloud->AddPoint(kSecond);
              return cloud;
          },
          hex("02") + ustr(QStringLiteral("scan")) + ustr(QStringLiteral("B"))
              + hex("0807060504030201 010000000000f8ff 0100") + blockTag() + blockHeader(1, 2) + twoPoints() },
        { "view control",
          [] {
              auto control = std::make_unique<KVIPCloudViewControl>();
              control->m_control = 3;
              control->m_text = QStringLiteral("v");
              control->m_value = 0x1122334455667788ull;
              control->m_option = -2;
              return control;
          },
          hex("01 03000000") + ustr(QStringLiteral("v")) + hex("8877665544332211 feffffff") },
    });

    // A second block is written with a reference to the class named by the first.
    KVIPCloud two;
    for (int i = 0; i < KVIPCloudBlock::kMaxPoints + 1; ++i)
        two.AddPoint(kSecond);
    const QByteArray stored = TestBytes::StoreObject(two);
    const qsizetype secondBlock = stored.size() - (9 + 25 + 2);
    EXPECT_EQ(stored.mid(secondBlock).toHex(' '), (hex("0180") + blockHeader(1, 1) + twoPoints().mid(25)).toHex(' '));
}

TEST(PointCloudMessages, OlderVersionsKeepLaterFieldsAtTheirDefaults)
{
    // A version-0 block carries the whole buffer whatever its count; only the counted points are kept.
    QByteArray buffer(KVIPCloudBlock::kBufferSize, '\0');
    buffer.replace(0, 25, twoPoints().left(25));
    KVIPCloudBlock block;
    ASSERT_TRUE(TestBytes::LoadObject(blockHeader(0, 1) + buffer, block));
    EXPECT_EQ(block.GetCount(), 1);
    EXPECT_EQ(block.GetPoint(0), kFirst);
    EXPECT_EQ(TestBytes::StoreObject(block).toHex(' '), (blockHeader(1, 1) + twoPoints().left(25)).toHex(' '));

    KVIPCloud cloud;
    cloud.m_value1 = 5;
    ASSERT_TRUE(TestBytes::LoadObject(hex("00") + ustr(QStringLiteral("a")) + hex("0000"), cloud));
    EXPECT_EQ(cloud.m_text, QStringLiteral("a"));
    EXPECT_EQ(cloud.m_value1, 5u);

    KVIPCloudViewControl control;
    control.m_option = 9;
    ASSERT_TRUE(TestBytes::LoadObject(hex("00 01000000 fffeff00 0000000000000000"), control));
    EXPECT_EQ(control.m_control, 1);
    EXPECT_EQ(control.m_option, 9);
}

TEST(PointCloudMessages, PointsFillBlocksAndAreCountedAcrossThem)
{
    KVIPCloud cloud;
    EXPECT_EQ(cloud.GetPointCount(), 0);
    for (int i = 0; i < KVIPCloudBlock::kMaxPoints; ++i)
        cloud.AddPoint(kFirst);
    EXPECT_EQ(cloud.Blocks().GetSize(), 1u);
    EXPECT_EQ(cloud.Blocks().Get(0).AddPoint(kSecond), -1) << "a full block takes no more";
    EXPECT_EQ(cloud.Blocks().Get(0).GetCount(), KVIPCloudBlock::kMaxPoints);

    cloud.AddPoint(kSecond);
    ASSERT_EQ(cloud.Blocks().GetSize(), 2u);
    EXPECT_EQ(cloud.GetPointCount(), 50001);
    EXPECT_EQ(cloud.Blocks().Get(1).GetPoint(0), kSecond);
    EXPECT_EQ(cloud.Blocks().Get(0).GetPoint(KVIPCloudBlock::kMaxPoints - 1), kFirst);

    cloud.ClearCB();
    EXPECT_EQ(cloud.GetPointCount(), 0);
    EXPECT_EQ(cloud.Blocks().GetSize(), 0u);

    // A cloud from a peer may hold blocks that are not full before its last one.
    auto loaded = loadCloud(cloudWith(
        blockTag() + blockHeader(1, 2) + twoPoints() + hex("0180") + blockHeader(1, 1) + twoPoints().left(25), "0200"));
    EXPECT_EQ(loaded->GetPointCount(), 3);
    loaded->AddPoint(kSecond);
    EXPECT_EQ(loaded->Blocks().Get(1).GetCount(), 2);
    EXPECT_EQ(loaded->Blocks().Get(1).GetPoint(1), kSecond);
}

TEST(PointCloudMessages, BadBlockHeadersAreRefusedBeforeAnyPointIsRead)
{
    const QByteArray fullRun(KVIPCloudBlock::kBufferSize + 25, '\x01');
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool blockError; // the block's own error, else the archive exception
    };
    const Case cases[] = {
        { "buffer size one short", blockHeader(1, 0, "cf121300"), true },
        { "buffer size zero", blockHeader(1, 2, "00000000") + twoPoints(), true },
        // The bytes for 50,001 points are all there: only the count tells that they cannot fit a block.
        { "one point more than a block holds", blockHeader(1, KVIPCloudBlock::kMaxPoints + 1) + fullRun, false },
        { "negative count", blockHeader(1, -1) + twoPoints(), false },
        { "more points declared than carried", blockHeader(1, 3) + twoPoints(), false },
        { "version 0 without the whole buffer", blockHeader(0, 1) + twoPoints(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVIPCloudBlock block;
        block.AddPoint(kFirst);
        if (c.blockError)
            EXPECT_THROW(TestBytes::LoadDamaged(c.bytes, block), KVIPCloudBlockException);
        else
            EXPECT_THROW(TestBytes::LoadDamaged(c.bytes, block), CArchiveException);
        EXPECT_EQ(block.GetCount(), 1) << "a refused load leaves the block as it was";
        EXPECT_EQ(block.GetPoint(0), kFirst);
    }
}

TEST(PointCloudMessages, ABadBlockDropsTheWholeBatch)
{
    KVIPCloudViewControl control;
    const QByteArray before = PacketBatchCodec::Encode({ &control });
    // Two elements: the control (class 1, object 2), then a cloud (class 3, object 4) whose blocks (class 5) are a
    // good one and a bad one.
    const QByteArray head = hex("0200") + before.mid(2) + hex("ffff 0000 0900") + ascii("KVIPCloud");
    for (const QByteArray& badBlock : { QByteArray(blockHeader(1, 1, "d1121300") + twoPoints().left(25)),
                                        QByteArray(blockHeader(1, 50001) + QByteArray(1250025, '\0')) }) {
        const QByteArray batch =
            head + cloudWith(blockTag() + blockHeader(1, 1) + twoPoints().left(25) + hex("0580") + badBlock, "0200");
        PacketBatch objects;
        qint64 consumed = 0;
        QString error;
        EXPECT_EQ(PacketBatchCodec::Decode(batch, {}, objects, consumed, error), PacketBatchCodec::Result::Malformed)
            << "a bad block is no reason to wait for more bytes";
        EXPECT_TRUE(objects.empty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PointCloudMessages, ReceivedBlocksTakeTheMemoryOfTheirPointsOnly)
{
    // 2,000 blocks of one point each: 72 kB of stream. A full buffer for each would be 2.5 GB.
    const int blocks = 2000;
    QByteArray stored = blockTag() + blockHeader(1, 1) + twoPoints().left(25);
    for (int i = 1; i < blocks; ++i)
        stored += hex("0180") + blockHeader(1, 1) + twoPoints().left(25);
    const QByteArray bytes = cloudWith(stored, "d007");

    KVIPCloud cloud;
    {
        AddressSpaceCap cap(quint64(64) << 20);
        try {
            EXPECT_TRUE(TestBytes::LoadObject(bytes, cloud));
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "a block set aside more than the points it read";
        }
    }
    EXPECT_EQ(cloud.GetPointCount(), blocks);
    cloud.AddPoint(kSecond);
    EXPECT_EQ(cloud.Blocks().GetLastElement().GetPoint(1), kSecond) << "a received block still takes new points";
}
