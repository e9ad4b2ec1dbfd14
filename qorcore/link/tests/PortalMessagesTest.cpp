// Portal and screenshot messages: stored forms against bytes written out by hand, older versions, the owning
// packet container, and screen areas carried compressed.
#include "LinkTestUtil.h"

#include "qorcore/foundation/CFileCompressor.h"
#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/link/messages/PortalMessages.h"
#include "qorcore/link/messages/ScreenShotMessages.h"

#include "StoredFormTable.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

namespace {

// A packet that counts its live instances, to see what a container deletes.
class CountedPacket : public CObject
{
    // Works together with IMPLEMENT_SERIAL below, which registers the class under its name; the
    // loader needs that to create a packet from a stored tag.
    DECLARE_SERIAL(CountedPacket)
public:
    CountedPacket() { ++live; }
    ~CountedPacket() override { --live; }
    // One version byte is the whole stored form, so a tag and 00 make a complete packet and a tag
    // alone makes a cut one.
    void Serialize(CArchive& ar) override
    {
        BYTE version = 0;
        if (ar.IsStoring())
            ar << version;
        else
            ar >> version;
    }
    // Static, so it carries over from one container to the next: a packet leaked early still shows
    // in the last check.
    static inline int live = 0;
};

IMPLEMENT_SERIAL(CountedPacket, CObject, 0)

std::unique_ptr<CImagePacker> PackedArea(int width, int height)
{
    // The colour depends on x and y, so shifted or swapped rows and columns would change the
    // packed bytes. In a 40 by 30 area the last pixel (39, 29) gets red 273 % 256 = 17, green 377
    // % 256 = 121 and blue 68.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
    const CDC dc(picture);
    auto packer = std::make_unique<CImagePacker>();
    // An ASSERT would need a function returning void, so a failed pack is reported here and the
    // caller still gets the packer.
    EXPECT_EQ(packer->PackFromDC(&dc, picture.rect()), 1);
    return packer;
}

} // namespace

TEST(PortalMessages, StoredFormsAndRoundTrips)
{
    // The leading byte is the version of the message. Fields of one type get different values
    // within a message, so a swapped order shows in the bytes. identity() stands where a message
    // ends in a frame left at its default.
    ExpectStoredForms({
        { "establish client",
          [] {
              auto m = std::make_unique<KVPPEstablishClient>();
              m->m_clientName = QStringLiteral("c");
              return m;
          },
          hex("00") + ustr(QStringLiteral("c")) },
        { "machine command",
          [] {
              auto m = std::make_unique<KVPPMachineCommand>();
              // Three 32-bit numbers are stored but two are set: 0 and 1 come from here, and the
              // other 1 is the default of a field left alone.
              m->m_driveToFrame = 0;
              m->m_namedPosition = 1;
              m->m_positionName = QStringLiteral("p");
              return m;
          },
          hex("00 00000000 01000000 01000000") + ustr(QStringLiteral("p")) + identity() },
        { "add instrument",
          [] {
              auto m = std::make_unique<KVPPAddInstrument>();
              m->m_short1 = 1;
              // Stored as feff, -2 in two bytes: the two shorts come before the five 32-bit
              // values.
              m->m_short2 = -2;
              m->m_long1 = 1;
              m->m_long2 = 2;
              m->m_long3 = 3;
              m->m_long4 = 4;
              m->m_long5 = 5;
              return m;
          },
          hex("01 0100 feff 01000000 02000000 03000000 04000000 05000000") + identity() },
        { "file operations",
          [] {
              auto m = std::make_unique<KVPPFileOperations>();
              m->m_operation = 2;
              m->m_text = QStringLiteral("f");
              return m;
          },
          hex("00 02000000") + ustr(QStringLiteral("f")) },
        { "force plan termination", [] { return std::make_unique<KVPPForceMPTermination>(); }, hex("00") },
        { "packet container with one packet",
          [] {
              // The packet count is a word, 0100 for one, and each packet follows with its class
              // mark. The termination packet adds nothing but its version byte.
              auto m = std::make_unique<KVPPInstPacket>();
              m->m_value1 = 7;
              m->m_value2 = 8;
              m->m_packets.Add(std::make_unique<KVPPForceMPTermination>());
              return m;
          },
          hex("01 07000000 08000000 0100") + newClass("KVPPForceMPTermination") + hex("00") },
        { "move blob",
          [] {
              auto m = std::make_unique<KVPPMoveBlob>();
              m->m_name = QStringLiteral("b");
              m->m_value = 2;
              return m;
          },
          hex("00") + ustr(QStringLiteral("b")) + hex("02000000") + identity() },
        { "run plan",
          [] {
              auto m = std::make_unique<KVPPRunMP>();
              m->m_name = QStringLiteral("mp");
              m->m_value1 = 3;
              m->m_value2 = 4;
              m->m_arguments = QStringLiteral("a=1");
              return m;
          },
          hex("01") + ustr(QStringLiteral("mp")) + hex("03000000 04000000") + ustr(QStringLiteral("a=1")) },
        { "view control",
          [] {
              auto m = std::make_unique<KVPPViewControl>();
              m->m_command = 5;
              m->m_text = QStringLiteral("v");
              m->m_value1 = 6;
              m->m_value2 = 7;
              return m;
          },
          hex("01 05000000") + ustr(QStringLiteral("v")) + hex("06000000 07000000") },
        { "screenshot request",
          [] {
              auto m = std::make_unique<ScreenShotRequest>();
              m->m_text = QStringLiteral("s");
              m->m_value = 2;
              return m;
          },
          hex("00") + ustr(QStringLiteral("s")) + hex("02000000") },
        { "screenshot acknowledgement", [] { return std::make_unique<ScreenShotACK>(); }, hex("00") },
        { "screenshot image: version, then the memory file (format 1, length, bytes)",
          [] {
              auto m = std::make_unique<ScreenShotImage>();
              // Written straight into the contents, without SetContents, so the three bytes are
              // stored uncompressed.
              m->m_contents.Write("abc", 3);
              return m;
          },
          hex("00 01000000 03000000 616263") },
    });
}

TEST(PortalMessages, OlderVersionsKeepTheLaterFieldsAtTheirDefaults)
{
    // These streams stop where version 0 stops. A loader that read the later fields anyway would
    // run off the end instead of leaving them at 0.
    KVPPRunMP run;
    ASSERT_TRUE(TestBytes::LoadObject(hex("00") + ustr(QStringLiteral("mp")) + hex("03000000"), run));
    EXPECT_EQ(run.m_value1, 3);
    EXPECT_EQ(run.m_value2, 0);
    EXPECT_TRUE(run.m_arguments.isEmpty());

    KVPPViewControl view;
    ASSERT_TRUE(TestBytes::LoadObject(hex("00 05000000") + ustr(QStringLiteral("v")) + hex("06000000"), view));
    EXPECT_EQ(view.m_value1, 6);
    EXPECT_EQ(view.m_value2, 0);

    // The 0000 after the 7 is the packet count, not the start of a second value.
    KVPPInstPacket container;
    ASSERT_TRUE(TestBytes::LoadObject(hex("00 07000000 0000"), container));
    EXPECT_EQ(container.m_value1, 7);
    EXPECT_EQ(container.m_value2, 0);

    // No fifth value: the frame follows the fourth directly.
    KVPPAddInstrument add;
    ASSERT_TRUE(TestBytes::LoadObject(hex("00 0100 0200 01000000 02000000 03000000 04000000") + identity(), add));
    EXPECT_EQ(add.m_long4, 4);
    EXPECT_EQ(add.m_long5, 0);
}

TEST(PortalMessages, TheContainerOwnsItsPackets)
{
    {
        // The inner block ends the container's life before the last count, which shows that its
        // destructor deletes the packets too.
        KVPPInstPacket container;
        container.m_packets.Add(std::make_unique<CountedPacket>());
        container.m_packets.Add(std::make_unique<CountedPacket>());
        EXPECT_EQ(CountedPacket::live, 2);
        container.ClearInstPackets();
        EXPECT_EQ(CountedPacket::live, 0);
        EXPECT_EQ(container.m_packets.GetSize(), 0u);

        // One packet held and two loaded: 2 live ones afterwards, rather than 3, show that the old
        // one was deleted.
        container.m_packets.Add(std::make_unique<CountedPacket>());
        // Loading replaces what the container held.
        ASSERT_TRUE(TestBytes::LoadObject(
            hex("01 00000000 00000000 0200") + newClass("CountedPacket") + hex("00 0180 00"), container));
        EXPECT_EQ(CountedPacket::live, 2);
    }
    EXPECT_EQ(CountedPacket::live, 0);

    // The cause separates two kinds of refusal: endOfFile when a count or a packet promises more
    // bytes than follow, badClass when an element is null or its class unknown. ff7f announces
    // 32767 packets and one is there.
    const struct
    {
        const char* what;
        QByteArray bytes;
        CArchiveException::Cause cause;
    } damaged[] = {
        { "more packets than bytes", hex("01 00000000 00000000 ff7f") + newClass("CountedPacket") + hex("00"),
          CArchiveException::endOfFile },
        { "a null packet", hex("01 00000000 00000000 0200") + newClass("CountedPacket") + hex("00 0000"),
          CArchiveException::badClass },
        { "a class nobody registered", hex("01 00000000 00000000 0100") + newClass("NoSuchPacket") + hex("00"),
          CArchiveException::badClass },
        { "a packet cut short", hex("01 00000000 00000000 0100") + newClass("CountedPacket"),
          CArchiveException::endOfFile },
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        KVPPInstPacket container;
        // Written out instead of using EXPECT_THROW, because the cause has to be read from the
        // exception.
        try {
            TestBytes::LoadDamaged(c.bytes, container);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), c.cause);
        }
    }
    // Some of these streams yield a good packet, or one created but not yet filled, before they
    // fail. Those must be deleted too, by the unwinding load or by the container.
    EXPECT_EQ(CountedPacket::live, 0);
}

TEST(PortalMessages, ScreenAreasTravelCompressed)
{
    // Large enough for several compressed records.
    std::unique_ptr<CImagePacker> packer = PackedArea(40, 30);
    ScreenShotImage message;
    ASSERT_TRUE(message.SetContents(*packer));

    ScreenShotImage received;
    ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(message), received));
    CImagePacker back;
    ASSERT_TRUE(received.GetContents(back));
    // Comparing stored forms checks everything a packer writes in one step.
    EXPECT_EQ(TestBytes::StoreObject(back), TestBytes::StoreObject(*packer));

    // A memory file goes in and out the same way, and replaces what the contents held.
    CMemFileSer file;
    // The message still holds the packed picture here, so a SetContents that appended would hand
    // back more than these five bytes.
    file.Write("hello", 5);
    ASSERT_TRUE(message.SetContents(file));
    CMemFileSer out;
    ASSERT_TRUE(message.GetContents(out));
    EXPECT_EQ(out.Data(), QByteArray("hello"));
}

TEST(PortalMessages, DamagedScreenshotContentsAreRefused)
{
    // A record is two 32-bit lengths, inflated and packed, and then the packed bytes. The second
    // case promises 5 bytes out of the 3 bytes ffffff, and "abc" is too short even for the two
    // lengths.
    const struct
    {
        const char* what;
        QByteArray contents;
    } cases[] = {
        { "bytes that are no compressed records", QByteArray("abc") },
        { "a record whose payload does not inflate", hex("05000000 03000000 ffffff") },
        // 2^31 bytes claimed by a record of two bytes: refused before anything is inflated.
        { "a record claiming more than any screen area", hex("00000080 02000000 0300") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenShotImage message;
        // Put in raw, since SetContents would wrap the bytes in a well-formed record.
        message.m_contents.Write(c.contents.constData(), c.contents.size());
        CImagePacker packer;
        EXPECT_THROW(message.GetContents(packer), CArchiveException);
        // A refusal must leave the packer empty, not holding part of an area.
        EXPECT_FALSE(packer.IsPacked());
    }
}
