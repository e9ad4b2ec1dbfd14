/*
 * Checks bit arrays in two forms against byte values worked out by hand and against each other. In
 * the plain form bit n is bit n % 8 of byte n / 8, lowest bit first. The compressed form begins
 * with a byte 1; after it a 0x00 or 0xFF byte is followed by a two-byte run count, low byte first,
 * and other bytes stand for themselves. Small helpers turn arrays into byte vectors so that a
 * failed comparison prints the bytes. Raw buffers passed to the static functions come from
 * AllocZeroed or Detach and are released here with FreeZeroed.
 */
#include "qorcore/graphics/CBitArray.h"

#include "qorcore/foundation/FreeHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<CBitArray::BYTE>;

Bytes BytesOf(const CBitArray& a)
{
    return Bytes(a.GetBuffer(), a.GetBuffer() + a.GetLength());
}

// The constructor drops trailing zero bytes, so an array built from {0x0F, 0xF0, 0x00} equals one
// built from {0x0F, 0xF0}. Expected lengths in the tests depend on this.
CBitArray Plain(const Bytes& bytes)
{
    return CBitArray(bytes.data(), int(bytes.size()));
}

Bytes Compressed(const Bytes& plain)
{
    // Both start with values the call has to replace: a length left at -1 would make the vector
    // below fail instead of passing for an empty result.
    CBitArray::BYTE* out = nullptr;
    int length = -1;
    CBitArray::Compress(plain.data(), int(plain.size()), out, length);
    Bytes result(out, out + length);
    // The bytes are copied into the result first, because the buffer Compress hands out is the
    // caller's to free.
    FreeZeroed(out);
    return result;
}

// A compressed form worked out by hand, with what it stands for.
struct CompressCase
{
    const char* name;
    Bytes plain;
    Bytes compressed;
};

TEST(CBitArray, CompressesToHandWorkedForms)
{
    // 70000 bytes exceed the largest count of 65535, so two runs are needed: 65535 (FF FF) and
    // 4465, which is 0x1171 and stored as 71 11.
    Bytes longOnes(70000, 0xFF);
    Bytes mixed{0x00, 0x00, 0x05, 0xFF, 0x00};
    const CompressCase cases[] = {
        {"trailing zero dropped", mixed, {1, 0x00, 2, 0, 0x05, 0xFF, 1, 0}},
        {"run longer than a count", longOnes, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0x71, 0x11}},
        {"all zero", Bytes(300, 0), {}},
        {"empty", {}, {}},
        {"literals only", {0x12, 0x34}, {1, 0x12, 0x34}},
        {"zero run of 256", [] { Bytes b(256, 0); b.push_back(0x80); return b; }(), {1, 0x00, 0, 1, 0x80}},
    };
    for (const CompressCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compressed(c.plain), c.compressed);

        // And back: the plain form without its trailing zero bytes.
        Bytes expected = c.plain;
        // Compress leaves out zeros at the end, so a round trip can't restore them: {0, 0, 5, FF,
        // 0} comes back as four bytes, and 300 zeros come back as none.
        while (!expected.empty() && expected.back() == 0)
            expected.pop_back();
        CBitArray::BYTE* buffer = nullptr;
        int length = int(c.compressed.size());
        // An empty compressed form has no leading 1 either; it is passed on as a null buffer with
        // length 0.
        if (length) {
            buffer = static_cast<CBitArray::BYTE*>(AllocZeroed(length));
            std::copy(c.compressed.begin(), c.compressed.end(), buffer);
        }
        // The length goes in as the compressed size and comes out as the plain size, which the
        // next line relies on.
        CBitArray::Decompress(buffer, length);
        EXPECT_EQ(Bytes(buffer, buffer + length), expected);
        FreeZeroed(buffer);
        if (!c.compressed.empty()) {
            // DecompressLength is given the bytes after the leading 1, unlike Decompress, which is
            // given the whole form. Hence the + 1 and - 1.
            EXPECT_EQ(CBitArray::DecompressLength(c.compressed.data() + 1, int(c.compressed.size()) - 1),
                      int(expected.size()));
        }
    }
}

TEST(CBitArray, DecompressStopsAtACutRunAndAtTheLimit)
{
    const Bytes cut{1, 0x05, 0xFF, 0x03}; // the run's count lacks its high byte
    auto* buffer = static_cast<CBitArray::BYTE*>(AllocZeroed(int(cut.size())));
    std::copy(cut.begin(), cut.end(), buffer);
    int length = int(cut.size());
    CBitArray::Decompress(buffer, length);
    // The literal 0x05 before the cut run is kept; the incomplete run adds nothing, not even a
    // partial count of 3.
    EXPECT_EQ(Bytes(buffer, buffer + length), Bytes{0x05});
    FreeZeroed(buffer);

    const Bytes form{1, 0x05, 0x06, 0x07, 0x08};
    buffer = static_cast<CBitArray::BYTE*>(AllocZeroed(int(form.size())));
    std::copy(form.begin(), form.end(), buffer);
    length = int(form.size());
    // The last argument limits the plain bytes produced: of the four literals the first two come
    // out.
    CBitArray::Decompress(buffer, length, 2);
    EXPECT_EQ(Bytes(buffer, buffer + length), (Bytes{0x05, 0x06}));
    FreeZeroed(buffer);
}

// Setting one bit of a compressed form, each case worked out by hand.
TEST(CBitArray, SetsBitsInTheCompressedForm)
{
    // The bit is numbered in the plain form. For "inside a zero run", bit 12 is bit 4 of byte 1,
    // so a run of three splits into a run of one, the literal 0x10 and another run of one, and the
    // form grows from 5 to 9 bytes.
    struct Case
    {
        const char* name;
        Bytes before;
        int bit;
        Bytes after;
        bool result;
    };
    // A byte that becomes 0xFF has to be merged with a neighbouring run of ones if that run has
    // room. Bit 524280 is bit 0 of byte 65535, just behind a run whose count is already full, so
    // there the byte joins the run after it.
    const Case cases[] = {
        {"empty array", {}, 20, {1, 0x00, 2, 0, 0x10}, true},
        {"literal joins the run before", {1, 0xFF, 3, 0, 0x7F}, 31, {1, 0xFF, 4, 0}, true},
        {"literal joins the run after", {1, 0x7F, 0xFF, 2, 0}, 7, {1, 0xFF, 3, 0}, true},
        {"full run before: joins the one after", {1, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 1, 0}, 524280,
         {1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0}, true},
        {"literal alone becomes a run", {1, 0x01, 0xFE}, 8, {1, 0x01, 0xFF, 1, 0}, true},
        {"literal stays a literal", {1, 0x01}, 1, {1, 0x03}, true},
        {"bit already set in a literal", {1, 0x01}, 0, {1, 0x01}, false},
        {"inside a one run", {1, 0xFF, 2, 0}, 9, {1, 0xFF, 2, 0}, false},
        {"zero run of one", {1, 0x00, 1, 0, 0x01}, 3, {1, 0x08, 0x01}, true},
        {"first byte of a zero run", {1, 0x00, 3, 0, 0x01}, 0, {1, 0x01, 0x00, 2, 0, 0x01}, true},
        {"last byte of a zero run", {1, 0x00, 3, 0, 0x01}, 23, {1, 0x00, 2, 0, 0x80, 0x01}, true},
        {"inside a zero run", {1, 0x00, 3, 0, 0x01}, 12, {1, 0x00, 1, 0, 0x10, 0x00, 1, 0, 0x01}, true},
        {"past the end", {1, 0x01}, 17, {1, 0x01, 0x00, 1, 0, 0x02}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitArray a(c.before.data(), int(c.before.size()), true);
        // SetAt returns true just when it changes the bit, so the bit must read clear beforehand
        // in those cases and set in the others.
        EXPECT_EQ(a.GetAt(c.bit), !c.result);
        // Detach hands over the buffer without its length, which is why the length is taken from
        // the case and the buffer is freed at the end of the loop.
        CBitArray::BYTE* buffer = a.Detach();
        int length = int(c.before.size());
        // The form may grow or shrink here, from 5 bytes to 4 when a literal joins a run, so the
        // checks below use the updated buffer and length.
        EXPECT_EQ(CBitArray::SetAt(buffer, length, c.bit), c.result);
        EXPECT_EQ(Bytes(buffer, buffer + length), c.after);
        EXPECT_TRUE(CBitArray::GetAt(buffer, length, c.bit));
        FreeZeroed(buffer);
    }
}

// Random bit sets: the compressed form answers every bit as the plain form does, setting bits in it matches
// setting them in the plain form, and decompressing gives the plain form back.
TEST(CBitArray, CompressedFormAgreesWithThePlainForm)
{
    // A fixed seed makes each run of the test use the same sets, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        CBitArray plain;
        const int bits = 8 + int(random() % 4000);
        for (int i = 0; i < bits; ++i) {
            const int kind = int(random() % 3); // long runs of ones and zeros with some noise
            // The range may reach up to 39 bits beyond i, and so past the bit count chosen above.
            if (kind == 0)
                plain.SetRange(i, i + int(random() % 40));
            else if (kind == 1 && random() % 4 == 0)
                plain.SetAt(i);
            i += int(random() % 30);
        }
        CBitArray compressed(plain);
        compressed.Compress();
        ASSERT_TRUE(compressed.IsCompressed());
        // The extra 16 bits lie past the end of the plain array, where both forms have to give the
        // same answer too.
        for (int i = 0; i < plain.GetLength() * 8 + 16; ++i)
            ASSERT_EQ(compressed.GetAt(i), plain.GetAt(i)) << i;
        for (int k = 0; k < 50; ++k) {
            // Up to 100 positions past the chosen size are drawn, so that setting bits also has to
            // lengthen both forms.
            const int bit = int(random() % unsigned(bits + 100));
            plain.SetAt(bit);
            compressed.SetAt(bit);
        }
        compressed.Decompress();
        // Rebuilding the array from its bytes drops trailing zero bytes, as compressing does;
        // otherwise the lengths could differ.
        CBitArray trimmed(plain.GetBuffer(), plain.GetLength());
        EXPECT_EQ(BytesOf(compressed), BytesOf(trimmed));
    }
}

TEST(CBitArray, RangesCountsAndSearches)
{
    // Ranges include both ends: bits 3, 4 and 5 make three.
    EXPECT_EQ(Plain({0xFF}).GetRangeCount(3, 5), 3);
    EXPECT_FALSE(Plain({0x80}).IsRangeEmpty(0, 7));
    EXPECT_TRUE(Plain({0x80}).IsRangeEmpty(0, 6));

    CBitArray inverted;
    // The argument is a number of bits, not a last position: ten ones fill one byte and two bits
    // of the next.
    inverted.Invert(10);
    EXPECT_EQ(BytesOf(inverted), (Bytes{0xFF, 0x03}));

    CBitArray deleted = Plain({0x01, 0x02});
    deleted.Delete(0, 7);
    EXPECT_EQ(BytesOf(deleted), Bytes{0x02});
    CBitArray shifted = Plain({0xF0, 0x01});
    shifted.Delete(2, 4); // bits 5, 6, 7, 8 move to 2, 3, 4, 5; 13 bits remain
    EXPECT_EQ(BytesOf(shifted), (Bytes{0x3C, 0x00}));

    CBitArray inserted = Plain({0x01});
    // The second argument of Insert is a count, unlike the last position Delete takes. The old bit
    // 0 moves to 1 and the new one is set, giving two.
    inserted.Insert(0, 1, true);
    EXPECT_EQ(inserted.GetCount(), 2);
    EXPECT_TRUE(inserted[0] && inserted[1]);
    CBitArray moved = Plain({0x81});
    moved.Insert(3, 2, false); // bit 7 moves to 9
    std::vector<int> positions;
    moved.Bmp2Array(positions);
    EXPECT_EQ(positions, (std::vector<int>{0, 9}));

    CBitArray a = Plain({0x22, 0x00, 0x81});
    EXPECT_EQ(a.GetCount(), 4);
    const int expectedPositions[] = {1, 5, 16, 23};
    // The two searches are inverses on set bits, both counting from zero: bit 16 is the set bit
    // with index 2.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(a.GetIndexBit(n), expectedPositions[n]);
        EXPECT_EQ(a.GetBitIndex(expectedPositions[n]), n);
    }
    EXPECT_EQ(a.GetIndexBit(-1), -1);
    EXPECT_EQ(a.GetIndexBit(4), -1);
    EXPECT_EQ(a.GetBitIndex(0), -1);
    // For a clear bit the answer is the index of the nearest set bit below it, here bit 5 with
    // index 1; with none below it is -1, as for bit 0. GetActualBit follows the same rule but
    // returns the position.
    EXPECT_EQ(a.GetBitIndex(10), 1);
    EXPECT_EQ(a.GetHeadBit(), 1);
    EXPECT_EQ(a.GetTailBit(), 23);
    EXPECT_EQ(a.GetActualBit(15), 5);
    EXPECT_EQ(a.GetActualBit(16), 16);
    EXPECT_EQ(a.GetActualBit(0), -1);
    std::vector<int> range;
    EXPECT_EQ(a.Range2Array(2, 100, range), 3);
    EXPECT_EQ(range, (std::vector<int>{5, 16, 23}));
    EXPECT_EQ(a.Range2Array(24, 30, range), 0);
}

// The index keeps one entry per step of set bits once the count passes 10240; its answers must match a scan.
TEST(CBitArray, IndexAnswersLikeAScanForLargeCounts)
{
    CBitArray a;
    std::vector<int> positions;
    for (int i = 0; i < 25000; ++i) {
        // Every seventh position is shifted by one, so gaps of 2, 3 and 4 occur and an answer
        // calculated from even spacing would be wrong.
        const int bit = i * 3 + (i % 7 == 0 ? 1 : 0);
        a.SetAt(bit);
        positions.push_back(bit);
    }
    ASSERT_EQ(a.GetCount(), 25000);
    for (int n : {0, 1, 2, 3, 10239, 10240, 20481, 24999})
        EXPECT_EQ(a.GetIndexBit(n), positions[std::size_t(n)]) << n;
    // The bit after each chosen position is clear, so the search has to fall back to the set bit
    // before it.
    for (int n : {0, 2, 10241, 24998})
        EXPECT_EQ(a.GetBitIndex(positions[std::size_t(n)] + 1), n) << n;
}

TEST(CBitArray, Algebra)
{
    // The operands differ in length on purpose: the missing second byte of b counts as zero, so |
    // and ^ keep 0xF0 while & ends after one byte.
    const CBitArray a = Plain({0x0F, 0xF0});
    const CBitArray b = Plain({0x3C});
    EXPECT_EQ(BytesOf(a | b), (Bytes{0x3F, 0xF0}));
    EXPECT_EQ(BytesOf(a & b), Bytes{0x0C});
    EXPECT_EQ(BytesOf(a ^ b), (Bytes{0x33, 0xF0}));
    EXPECT_EQ(BytesOf(b | a), (Bytes{0x3F, 0xF0}));
    EXPECT_TRUE(a && b);
    // This && asks whether the arrays share a set bit, not whether both are non-empty: 0xF0 and
    // 0x0F have none in common, and 0xFF has no counterpart.
    EXPECT_FALSE(Plain({0xF0}) && Plain({0x0F, 0xFF}));
    EXPECT_EQ(a, Plain({0x0F, 0xF0, 0x00})); // trailing zero bytes are not kept
    EXPECT_NE(a, b);

    CBitArray disjoint = Plain({0xF0});
    disjoint &= Plain({0x0F});
    EXPECT_EQ(disjoint.GetLength(), 0);
    EXPECT_TRUE(disjoint.IsEmpty());

    CBitArray cleared = Plain({0xFF, 0xFF});
    cleared.ResetAt(Plain({0x0F}));
    EXPECT_EQ(BytesOf(cleared), (Bytes{0xF0, 0xFF}));

    CBitArray copied = Plain({0xFF});
    // Bits 0 to 3 keep their ones and bits from 4 on come from the source. The end at 100 lies
    // past both arrays and does not lengthen the result beyond the source's two bytes.
    copied.CopyRange(Plain({0x00, 0xA5}), 4, 100);
    EXPECT_EQ(BytesOf(copied), (Bytes{0x0F, 0xA5}));
}

// Bytes left behind a shortened length must come back as zero when the array grows again, whichever way it
// shrank and whichever way it grows.
TEST(CBitArray, GrowthNeverExposesStaleBits)
{
    CBitArray anded = Plain({0xFF, 0xFF});
    // The second byte, 0xFF before, falls outside the length here. If it were still there when the
    // array grows to three bytes, the result would be 01 FF 01.
    anded &= Plain({0x01});
    anded |= Plain({0x00, 0x00, 0x01});
    EXPECT_EQ(BytesOf(anded), (Bytes{0x01, 0x00, 0x01}));

    CBitArray deleted = Plain({0xFF, 0xFF, 0xFF});
    deleted.Delete(0, 15);
    deleted.SetAt(23);
    EXPECT_EQ(BytesOf(deleted), (Bytes{0xFF, 0x00, 0x80}));

    CBitArray shortened = Plain({0xFF, 0xFF});
    shortened.SetLength(1);
    // Flipping bit 8 shows a leftover byte clearly: from zero it gives 0x01, from a stale 0xFF it
    // would give 0xFE.
    shortened.XOrAt(8);
    EXPECT_EQ(BytesOf(shortened), (Bytes{0xFF, 0x01}));

    CBitArray inverted = Plain({0xFF, 0xFF});
    inverted.Invert(4); // one byte 0x00 remains
    inverted.SetRange(12, 12);
    EXPECT_EQ(BytesOf(inverted), (Bytes{0x00, 0x10}));

    CBitArray::BYTE* buffer = static_cast<CBitArray::BYTE*>(AllocZeroed(2));
    buffer[0] = buffer[1] = 0xFF;
    int length = 2;
    const CBitArray::BYTE one = 0x01;
    // The static form works on a bare buffer and shortens the length to 1, so the XOR below has to
    // clear the old second byte itself when it lengthens it again.
    CBitArray::Mem(CBitArray::AND, &one, 1, buffer, length);
    const CBitArray::BYTE three[] = {0x00, 0x00, 0x01};
    CBitArray::Mem(CBitArray::XOR, three, 3, buffer, length);
    EXPECT_EQ(Bytes(buffer, buffer + length), (Bytes{0x01, 0x00, 0x01}));
    FreeZeroed(buffer);
}

TEST(CBitArray, BitHelpersAndCountCache)
{
    const Bytes bytes{0xA5, 0x3C};
    // Eight bits from bit 4 on: the high half of 0xA5 gives the low digit A, the low half of 0x3C
    // the high digit C.
    EXPECT_EQ(CBitArray::GetBitsValue(bytes.data(), 4, 8), 0xCA);
    Bytes target{0x00, 0x00};
    // The same eight bits, 0xCA, are copied to bit 2 of the target: 0xCA shifted left by two is
    // 0x328, stored as 28 03.
    CBitArray::SetAt(bytes.data(), 4, target.data(), 2, 8);
    EXPECT_EQ(target, (Bytes{0x28, 0x03}));

    CBitArray a = Plain({0x03});
    EXPECT_EQ(a.GetCount(), 2);
    // The count has just been taken and the flag is lowered, so a SetAt that failed to raise it or
    // left the old count of 2 in use would show below.
    a.SetModified(false);
    a.SetAt(9);
    EXPECT_TRUE(a.IsModified());
    EXPECT_EQ(a.GetCount(), 3);
    a.ResetRange(0, 100);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_TRUE(a.IsEmpty());
    // Clearing bits does not shorten the array: IsEmpty goes by the bits, GetLength by the bytes.
    EXPECT_EQ(a.GetLength(), 2);
}

} // namespace
