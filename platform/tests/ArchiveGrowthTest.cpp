// Reading from a device that cannot tell how much remains (a pipe, a socket): a declared count or length is only
// the stream's word, so storage must grow with the bytes that really arrive.
#include "AddressSpaceCap.h"
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Far below what any of the declared sizes below would need (256 MiB and more), far above what the few bytes that
// really arrive justify.
constexpr quint64 kHeadroom = quint64(64) << 20;

struct DeclaredTooMuch
{
    const char* name;
    QByteArray bytes;
    std::function<void(CArchive&)> read;
};

TEST(ArchiveGrowth, DeclaredSizesThatNeverArriveEndInEndOfFileWithoutTheMemory)
{
    CStringArray strings;
    CDWordArray dwords;
    CWordArray words;
    CByteArray bytes;
    CObArray objects;
    QString text;
    const DeclaredTooMuch cases[] = {
        // 2^28 strings, two of them present: 12 bytes in all.
        { "string array", TestBytes::Hex("FFFF 00000010 02 4142 02 4344"),
          [&](CArchive& ar) { strings.Serialize(ar); } },
        { "32-bit word array", TestBytes::Hex("FFFF 00000004 01000000"), [&](CArchive& ar) { dwords.Serialize(ar); } },
        { "16-bit word array", TestBytes::Hex("FFFF 00000008 0100"), [&](CArchive& ar) { words.Serialize(ar); } },
        { "byte array", TestBytes::Hex("FFFF 00000010 414243"), [&](CArchive& ar) { bytes.Serialize(ar); } },
        { "object array", TestBytes::Hex("FFFF 00000008 0000 0000"), [&](CArchive& ar) { objects.Serialize(ar); } },
        { "Unicode string", TestBytes::Hex("FF FEFF FF FFFF 00000008 4100"), [&](CArchive& ar) { ar >> text; } },
        { "8-bit string", TestBytes::Hex("FF FFFF 00000010 41"), [&](CArchive& ar) { ar >> text; } },
    };
    for (const DeclaredTooMuch& c : cases) {
        TestBytes::SequentialBytes pipe(c.bytes);
        CArchive ar(&pipe, CArchive::load);
        AddressSpaceCap cap(kHeadroom);
        try {
            c.read(ar);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), CArchiveException::endOfFile) << c.name;
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << c.name << ": storage was sized from the declared count";
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// Little-endian 32-bit count in the escaped form.
QByteArray LongCount(quint32 n)
{
    QByteArray b = TestBytes::Hex("FFFF");
    for (int i = 0; i < 4; ++i)
        b.append(char((n >> (8 * i)) & 0xFF));
    return b;
}

TEST(ArchiveGrowth, ContentsLargerThanOneReadStepArriveWhole)
{
    // Several growth steps each: a byte block, a string array and a long Unicode string.
    const quint32 byteCount = 200000;
    QByteArray stream = LongCount(byteCount);
    for (quint32 i = 0; i < byteCount; ++i)
        stream.append(char(i % 251));
    const quint32 stringCount = 70000;
    stream += LongCount(stringCount);
    for (quint32 i = 0; i < stringCount; ++i)
        stream += TestBytes::Hex("01") + QByteArray(1, char('a' + i % 26));
    const int units = 100000;
    stream += TestBytes::Hex("FF FEFF FF FFFF A0860100"); // 100000 units
    for (int i = 0; i < units; ++i)
        stream += TestBytes::Hex("AC20"); // the euro sign

    TestBytes::SequentialBytes pipe(stream);
    CArchive ar(&pipe, CArchive::load);
    CByteArray bytes;
    CStringArray strings;
    QString text;
    bytes.Serialize(ar);
    strings.Serialize(ar);
    ar >> text;
    EXPECT_TRUE(ar.IsBufferEmpty());
    ASSERT_EQ(bytes.GetSize(), qint64(byteCount));
    EXPECT_EQ(bytes.GetAt(byteCount - 1), BYTE((byteCount - 1) % 251));
    ASSERT_EQ(strings.GetSize(), qint64(stringCount));
    EXPECT_EQ(strings.GetAt(stringCount - 1), QString(QChar(u'a' + (stringCount - 1) % 26)));
    EXPECT_EQ(text, QString(units, QChar(0x20AC)));
}

} // namespace
