// Sizes declared by a stream read from a pipe, where nothing tells how much really follows: the readers must
// grow their storage with the bytes that arrive and end in end of file, never set the declared size aside first.
#include "qorcore/foundation/CFileCompressor.h"
#include "qorcore/foundation/CMemFileSer.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"

#include "AddressSpaceCap.h"
#include "ArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

using TestBytes::Hex;

// Well below the 256 MiB and more that the declared sizes below would take, far above what a few bytes justify, and
// with room for the 64 MiB arena the allocator maps when another thread of the process first allocates meanwhile.
constexpr quint64 kHeadroom = quint64(160) << 20;

struct DeclaredTooMuch
{
    const char* name;
    QByteArray bytes;
    std::function<void(CArchive&)> read;
};

TEST(StoredSizes, DeclaredByAPipeThatNeverDeliversThemEndInEndOfFile)
{
    CMemFileSer file(1024);
    QorCByteArray bytes;
    QString text;
    const DeclaredTooMuch cases[] = {
        // Marker 1, a length of 2^28, three bytes of content.
        { "memory file", Hex("01000000 00000010 414243"), [&](CArchive& ar) { ar >> file; } },
        { "byte array", Hex("ffff 00000010 414243"), [&](CArchive& ar) { bytes.Serialize(ar); } },
        // The compact string: 255, a 32-bit length of 2^27 units, one unit.
        { "compact string", Hex("ff 00000008 4100"), [&](CArchive& ar) { StringHelper::Serialize(ar, text); } },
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

TEST(StoredSizes, LanguageTableFromAPipeSetsNothingAsideForPhrasesThatNeverArrive)
{
    // A version 2 table: an empty name, no pairs, then 2^28 missing phrases (6 GiB of strings) of which one
    // arrives. The list of phrases gives up silently when its reservation fails, so no cap is set: the peak of
    // mapped memory shows whether the reader asked for it.
    TestBytes::SequentialBytes pipe(Hex("02 00 0000 ffff 00000010 0141"));
    CArchive ar(&pipe, CArchive::load);
    QorLanguageSupport table;
    const quint64 peakBefore = PeakMappedBytes();
    try {
        table.Serialize(ar);
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.cause(), CArchiveException::endOfFile);
    }
    if (peakBefore > 0) {
        EXPECT_LT(PeakMappedBytes() - peakBefore, kHeadroom);
    }
}

TEST(StoredSizes, CompressedRecordFromAPipeWithAPayloadThatNeverArrives)
{
    // Inflated length 3, payload length 2^28, three payload bytes.
    TestBytes::SequentialBytes pipe(Hex("03000000 00000010 4b4c4a"));
    CFileCompressor reader(pipe);
    AddressSpaceCap cap(kHeadroom);
    char out[16];
    try {
        reader.Read(out, sizeof out);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException&) {
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "the payload was sized from its declared length";
    }
}

TEST(StoredSizes, ContentsBeyondOneReadStepArriveWholeThroughAPipe)
{
    QByteArray content(150000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i % 253);
    QString text(70000, QChar(0x20AC));
    text[69999] = QLatin1Char('z');
    CMemFileSer file(1024);
    file.Write(content.constData(), content.size());
    const QByteArray stored = TestBytes::Store([&](CArchive& ar) {
        ar << file;
        StringHelper::Serialize(ar, text);
    });

    TestBytes::SequentialBytes pipe(stored);
    CArchive ar(&pipe, CArchive::load);
    CMemFileSer fileBack(1024);
    QString textBack;
    ar >> fileBack;
    StringHelper::Serialize(ar, textBack);
    EXPECT_TRUE(ar.IsBufferEmpty());
    EXPECT_EQ(fileBack.Data(), content);
    EXPECT_EQ(textBack, text);
}

} // namespace
