/*
 * Stores a set of bit numbers as bytes and does set algebra, searching and run compression on
 * them. Plain operations grow the buffer when they need a higher bit, change bytes in place and
 * end in Changed, which drops the cached count and the sampled index; the next query rebuilds
 * them. The length in use may be shorter than the block, so whatever lengthens an array must first
 * zero the bytes between. The compressed form is read through one item walker, and setting a bit
 * in it rebuilds the whole buffer. The static functions work on bare blocks and replace the
 * caller's pointer, while the members keep the allocated size in step with them.
 */
#include "qorcore/graphics/CBitArray.h"

#include "qorcore/foundation/FreeHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

using BYTE = CBitArray::BYTE;

// Extra bytes added when a plain array has to be reallocated, so that setting bits in ascending
// order does not reallocate for each new byte.
constexpr int kPlainSpare = 100;
constexpr int kCompressSpare = 1024;
// The largest count that the two count bytes of a run can hold; longer runs are split over several
// items.
constexpr int kMaxRun = 65535;

// Each count is the lowest bit plus the count of the number shifted right by one, which is already
// in the table: 13 gives 1 + counts[6] = 1 + 2 = 3.
constexpr std::array<BYTE, 256> MakeBitCounts()
{
    std::array<BYTE, 256> counts{};
    for (int i = 0; i < 256; ++i)
        counts[i] = BYTE((i & 1) + counts[i / 2]);
    return counts;
}
constexpr std::array<BYTE, 256> kBitCounts = MakeBitCounts();

BYTE* Alloc(int size) { return static_cast<BYTE*>(AllocZeroed(size)); }

// Resizes a zero-filling block (a null block is made anew) and zeroes [used, size) so that bytes left behind a
// shortened length never come back as set bits.
BYTE* Resize(BYTE* block, int used, int size)
{
    // The block is asked for at full size, but only the first used bytes are meaningful to the
    // caller.
    BYTE* grown = block ? static_cast<BYTE*>(ReallocZeroed(block, size)) : Alloc(size);
    if (grown && size > used)
        std::memset(grown + used, 0, std::size_t(size - used));
    return grown;
}

// Length without trailing zero bytes; 0 when no byte is set or count is 0, in which case bytes is
// not read.
int TrimmedLength(const BYTE* bytes, int count)
{
    while (count > 0 && bytes[count - 1] == 0)
        --count;
    return count;
}

// These two values open a run and so can never stand as literals in the compressed form, not even
// for a single byte.
bool IsRunByte(BYTE b) { return b == 0x00 || b == 0xFF; }

// One item of the compressed form: where it starts, how many bytes it takes and which plain bytes it stands for.
struct Item
{
    int offset = 0;
    int size = 0;
    int plainStart = 0;
    int plainCount = 0;
    BYTE value = 0;
    bool run = false;
};

// Walks the items from offset 1. A run cut short by the end of the buffer ends the walk, so damaged input is
// never read past its length.
template <class Visit>
void WalkItems(const BYTE* buffer, int length, Visit&& visit)
{
    // Number of plain bytes covered by the items before the current one; it becomes the item's
    // plainStart.
    int plain = 0;
    for (int at = 1; at < length;) {
        Item item;
        item.offset = at;
        item.plainStart = plain;
        item.value = buffer[at];
        item.run = IsRunByte(item.value);
        if (item.run) {
            // A run needs its value and both count bytes inside the buffer.
            if (at + 2 >= length)
                return;
            item.size = 3;
            // Low byte first: the bytes 2C 01 give 0x012C = 300 plain bytes.
            item.plainCount = buffer[at + 1] | (buffer[at + 2] << 8);
        } else {
            item.size = 1;
            item.plainCount = 1;
        }
        // The visitor returns false to end the walk early, as a lookup does once it has its item.
        if (!visit(item))
            return;
        plain += item.plainCount;
        at += item.size;
    }
}

// Count must lie between 1 and kMaxRun, since only its low 16 bits are stored.
void PutRun(std::vector<BYTE>& out, BYTE value, int count)
{
    out.push_back(value);
    out.push_back(BYTE(count & 0xFF));
    out.push_back(BYTE(count >> 8));
}

// Works bit by bit on an inclusive range without any bounds check; the callers grow the buffer or
// clamp the range first. An empty range, with last below first, does nothing.
void SetBitsTo(BYTE* bytes, int first, int last, int mode) // mode 0 clear, 1 set, 2 flip
{
    for (int i = first; i <= last; ++i) {
        const BYTE mask = BYTE(1u << (i % 8));
        BYTE& b = bytes[i / 8];
        b = mode == 0 ? BYTE(b & ~mask) : mode == 1 ? BYTE(b | mask) : BYTE(b ^ mask);
    }
}

bool BitOf(const BYTE* bytes, int bit) { return (bytes[bit / 8] >> (bit % 8)) & 1; }

} // namespace

// ---- construction and storage ----

CBitArray::CBitArray(bool compressed) : m_compressed(compressed) {}

// The assignment frees the old buffer first, which works here because the member initialisers have
// already made it null.
CBitArray::CBitArray(const CBitArray& other) : m_compressed(other.m_compressed)
{
    *this = other;
}

CBitArray::CBitArray(const BYTE* bytes, int count, bool compressed) : m_compressed(compressed)
{
    Init(bytes, count);
}

CBitArray::~CBitArray()
{
    FreeBuffer();
}

// Copies the bytes into a block of its own. They must not lie in this array's current buffer,
// which is released before the copy. A null pointer or a count of 0 or less leaves the array
// empty.
void CBitArray::Init(const BYTE* bytes, int count)
{
    FreeBuffer();
    if (bytes && count > 0) {
        m_buffer = Alloc(count);
        std::memcpy(m_buffer, bytes, std::size_t(count));
        m_length = m_allocated = count;
        // A compressed form may end in the zero high byte of a run count, which is no trailing zero bit.
        if (!m_compressed)
            TrimTrailingZeros();
    }
    Changed();
}

// Takes ownership of the block without copying it and, unlike Init, keeps trailing zero bytes.
// With a count of 0 or less the block is not taken over and stays with the caller.
void CBitArray::Attach(BYTE* block, int count)
{
    FreeBuffer();
    if (count > 0) {
        m_buffer = block;
        m_length = m_allocated = count;
    }
    Changed();
}

CBitArray::BYTE* CBitArray::Detach()
{
    // The member is cleared before FreeBuffer so that the block survives and only the lengths and
    // caches are reset. The caller then owns the block and must have read GetLength beforehand,
    // because it is 0 afterwards.
    BYTE* block = m_buffer;
    m_buffer = nullptr;
    FreeBuffer();
    return block;
}

void CBitArray::FreeBuffer()
{
    FreeZeroed(m_buffer);
    m_buffer = nullptr;
    m_length = m_allocated = 0;
    m_index.clear();
    // -1 means not counted yet; 0 is a valid count.
    m_count = -1;
}

void CBitArray::SetLength(int bytes)
{
    if (bytes <= 0) {
        FreeBuffer();
    } else if (bytes > m_length) {
        if (bytes > m_allocated) {
            // A compressed array gets no spare room, as its buffer is replaced by one of exact
            // size whenever a bit is set.
            const int size = bytes + (m_compressed ? 0 : kPlainSpare);
            m_buffer = Resize(m_buffer, m_length, size);
            m_allocated = size;
        } else {
            // The block is large enough, but may hold old bytes from before a shortening, which
            // would otherwise reappear as set bits.
            std::memset(m_buffer + m_length, 0, std::size_t(bytes - m_length));
        }
        m_length = bytes;
    } else {
        // Shortening only moves the length; the block keeps its size and its old bytes.
        m_length = bytes;
    }
    Changed();
}

void CBitArray::GrowTo(int length)
{
    if (length > m_length)
        SetLength(length);
}

// Must follow every change to the bits or the length, or GetCount and the index searches would
// answer from stale data.
void CBitArray::Changed()
{
    m_count = -1;
    m_index.clear();
    m_modified = true;
}

void CBitArray::TrimTrailingZeros()
{
    m_length = TrimmedLength(m_buffer, m_length);
}

// ---- single bits ----

bool CBitArray::GetAt(int bit) const
{
    if (bit < 0)
        return false;
    if (m_compressed)
        return GetAt(m_buffer, m_length, bit);
    return bit / 8 < m_length && BitOf(m_buffer, bit);
}

void CBitArray::SetAt(int bit)
{
    if (bit < 0)
        return;
    if (m_compressed) {
        SetAt(m_buffer, m_length, bit);
        // The static SetAt makes a block of exactly the new length, so the allocated size has to
        // follow.
        m_allocated = m_length;
    } else {
        GrowTo(bit / 8 + 1);
        m_buffer[bit / 8] |= BYTE(1u << (bit % 8));
    }
    Changed();
}

void CBitArray::ResetAt(int bit)
{
    // Bits past the end already read as clear, so there is nothing to do and no reason to grow.
    if (bit < 0 || bit / 8 >= m_length)
        return;
    m_buffer[bit / 8] &= BYTE(~(1u << (bit % 8)));
    Changed();
}

void CBitArray::XOrAt(int bit)
{
    if (bit < 0)
        return;
    GrowTo(bit / 8 + 1);
    m_buffer[bit / 8] ^= BYTE(1u << (bit % 8));
    Changed();
}

// ---- ranges ----

void CBitArray::SetRange(int first, int last)
{
    if (first < 0 || last < first)
        return;
    GrowTo(last / 8 + 1);
    SetBitsTo(m_buffer, first, last, 1);
    Changed();
}

void CBitArray::XOrRange(int first, int last)
{
    if (first < 0 || last < first)
        return;
    GrowTo(last / 8 + 1);
    SetBitsTo(m_buffer, first, last, 2);
    Changed();
}

void CBitArray::ResetRange(int first, int last)
{
    // Clamping comes before the range test, so a range wholly past the end, or any range of an
    // empty array, turns out empty and is skipped.
    ClampLast(last);
    if (first < 0 || last < first)
        return;
    SetBitsTo(m_buffer, first, last, 0);
    Changed();
}

void CBitArray::SetAll()
{
    if (m_length > 0)
        std::memset(m_buffer, 0xFF, std::size_t(m_length));
    Changed();
}

void CBitArray::ResetAll()
{
    if (m_length > 0)
        std::memset(m_buffer, 0, std::size_t(m_length));
    Changed();
}

void CBitArray::ResetAt(const CBitArray& other)
{
    // Removes from this set the bits of the other one; bytes beyond the shorter array have nothing
    // to remove.
    const int n = std::min(m_length, other.m_length);
    for (int i = 0; i < n; ++i)
        m_buffer[i] &= BYTE(~other.m_buffer[i]);
    Changed();
}

// Copies clear bits as well as set ones, so the range becomes equal to the other array's; bits
// outside it stay. The range ends where the other array ends.
void CBitArray::CopyRange(const CBitArray& other, int first, int last)
{
    if (first < 0 || first >= other.m_length * 8)
        return;
    other.ClampLast(last);
    if (last < first)
        return;
    GrowTo(last / 8 + 1);
    for (int i = first; i <= last; ++i)
        SetBitsTo(m_buffer, i, i, BitOf(other.m_buffer, i) ? 1 : 0);
    Changed();
}

void CBitArray::Invert(int bitCount)
{
    // The array ends up exactly as long as bitCount needs, so bits at or above bitCount are
    // dropped, not inverted. Ten bits take (10 + 7) / 8 = 2 bytes.
    const int bytes = bitCount > 0 ? (bitCount + 7) / 8 : 0;
    if (bytes > m_length)
        GrowTo(bytes);
    else
        m_length = bytes;
    BitsNot(m_buffer, m_length, bitCount);
    Changed();
}

void CBitArray::Delete(int first, int last)
{
    const int bits = m_length * 8;
    if (first < 0 || first >= bits || last < first)
        return;
    ClampLast(last);
    const int removed = last - first + 1;
    // Moves the bits behind the gap down in ascending order, so each is read before its place is
    // overwritten.
    for (int i = last + 1; i < bits; ++i)
        SetBitsTo(m_buffer, i - removed, i - removed, BitOf(m_buffer, i) ? 1 : 0);
    const int remaining = bits - removed;
    m_length = (remaining + 7) / 8;
    // Clears the leftover copies above the new end. Deleting bits 3 to 5 of 16 leaves 13 bits in 2
    // bytes, and the last byte is masked with 0x1F.
    if (remaining % 8)
        m_buffer[m_length - 1] &= BYTE((1u << (remaining % 8)) - 1);
    Changed();
}

// The new bits go in behind position, which itself stays: position 3 and count 2 move bit 4 to bit
// 6 and fill bits 4 and 5.
void CBitArray::Insert(int position, int count, bool value)
{
    if (position < 0 || count <= 0)
        return;
    const int bits = m_length * 8;
    // Position may lie past the end, so the size is taken from whichever reaches further, the old
    // bits or the position.
    GrowTo((std::max(bits, position + 1) + count + 7) / 8);
    // Runs from the top down, since moving upwards in ascending order would overwrite bits not yet
    // moved.
    for (int i = bits - 1; i > position; --i)
        SetBitsTo(m_buffer, i + count, i + count, BitOf(m_buffer, i) ? 1 : 0);
    SetBitsTo(m_buffer, position + 1, position + count, value ? 1 : 0);
    Changed();
}

// ---- counting and searching ----

int CBitArray::GetCount() const
{
    if (m_count < 0) {
        int count = 0;
        for (int i = 0; i < m_length; ++i)
            count += kBitCounts[m_buffer[i]];
        m_count = count;
    }
    return m_count;
}

// Counts whole bytes by table and the ragged ends bit by bit: for 3 to 20, bits 3 to 7 singly,
// byte 1 at once, then bits 16 to 20 singly.
int CBitArray::GetRangeCount(int first, int last) const
{
    ClampLast(last);
    first = std::max(first, 0);
    int count = 0;
    for (int i = first; i <= last;) {
        if (i % 8 == 0 && i + 7 <= last) {
            count += kBitCounts[m_buffer[i / 8]];
            i += 8;
        } else {
            count += BitOf(m_buffer, i);
            ++i;
        }
    }
    return count;
}

bool CBitArray::IsEmpty() const
{
    if (m_length == 0)
        return true;
    // Only a positive cached count settles it; otherwise the bytes are scanned up to the first one
    // that is not zero.
    if (m_count > 0)
        return false;
    return std::all_of(m_buffer, m_buffer + m_length, [](BYTE b) { return b == 0; });
}

bool CBitArray::IsRangeEmpty(int first, int last) const
{
    if (m_length == 0)
        return true;
    return GetRangeCount(first, last) == 0;
}

// Records the position of every m_indexStep-th set bit, starting with the first, for both
// GetIndexBit and GetBitIndex.
void CBitArray::BuildIndex() const
{
    if (!m_index.empty())
        return;
    const int count = GetCount();
    // Keeps the index at no more than 10240 entries: 25000 set bits give a step of 3, and so
    // entries for set bits 0, 3, 6 and so on.
    m_indexStep = count / 10240 + 1;
    m_index.reserve(std::size_t(count / m_indexStep + 1));
    int ordinal = 0;
    for (int byte = 0; byte < m_length; ++byte) {
        if (!m_buffer[byte])
            continue;
        for (int k = 0; k < 8; ++k)
            if ((m_buffer[byte] >> k) & 1) {
                if (ordinal % m_indexStep == 0)
                    m_index.push_back(byte * 8 + k);
                ++ordinal;
            }
    }
}

// Position of the n-th set bit, counting from 0, or -1 when there are not that many. It jumps to
// the nearest recorded bit before and walks on: with a step of 3, n = 7 starts at entry 2, which
// is set bit 6, and looks for one more.
int CBitArray::GetIndexBit(int n) const
{
    if (n < 0 || n >= GetCount())
        return -1;
    BuildIndex();
    int position = m_index[std::size_t(n / m_indexStep)];
    for (int left = n % m_indexStep; left > 0;) {
        ++position;
        if (position >= m_length * 8)
            return -1;
        if (BitOf(m_buffer, position))
            --left;
    }
    return position;
}

// The reverse of GetIndexBit: the ordinal of the last set bit at or before position, or -1 when
// there is none. With bits 4, 9 and 20 set, position 12 gives 1.
int CBitArray::GetBitIndex(int position) const
{
    if (GetCount() == 0 || position < 0)
        return -1;
    BuildIndex();
    // Finds the first entry beyond position; the one before it is the closest recorded bit that is
    // not past position.
    const auto after = std::upper_bound(m_index.begin(), m_index.end(), position);
    if (after == m_index.begin())
        return -1;
    const int entry = int(after - m_index.begin()) - 1;
    const int from = m_index[std::size_t(entry)];
    // The recorded bit has ordinal entry * m_indexStep; the set bits after it, up to and including
    // position, are added.
    return entry * m_indexStep + GetRangeCount(from + 1, position);
}

// The nearest set bit at or below position, or -1. It scans the bytes directly and needs no index.
int CBitArray::GetActualBit(int position) const
{
    position = std::min(position, m_length * 8 - 1);
    for (int i = position; i >= 0; --i) {
        if (i % 8 == 7 && m_buffer[i / 8] == 0) {
            // Steps to bit 0 of the empty byte; the loop's own decrement then moves to the top of
            // the byte below.
            i -= 7;
            continue;
        }
        if (BitOf(m_buffer, i))
            return i;
    }
    return -1;
}

int CBitArray::Bmp2Array(int*& positions, bool preallocated) const
{
    const int count = GetCount();
    // With no bit set, positions is left as it was and no block is made, so callers must go by the
    // returned count.
    if (count == 0)
        return 0;
    if (!preallocated)
        positions = static_cast<int*>(AllocZeroed(count * int(sizeof(int))));
    std::vector<int> found;
    Append2Array(found);
    std::copy(found.begin(), found.end(), positions);
    return count;
}

int CBitArray::Bmp2Array(std::vector<int>& positions) const
{
    positions.clear();
    positions.reserve(std::size_t(GetCount()));
    return Append2Array(positions);
}

int CBitArray::Append2Array(std::vector<int>& positions) const
{
    return Range2Array(0, m_length * 8 - 1, positions);
}

// Appends to the vector without clearing it and returns only the number added.
int CBitArray::Range2Array(int first, int last, std::vector<int>& positions) const
{
    if (first >= m_length * 8)
        return 0;
    ClampLast(last);
    int added = 0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (i % 8 == 0 && m_buffer[i / 8] == 0) {
            // Together with the loop's increment this skips the 8 bits of an empty byte.
            i += 7;
            continue;
        }
        if (BitOf(m_buffer, i)) {
            positions.push_back(i);
            ++added;
        }
    }
    return added;
}

// ---- algebra ----

CBitArray& CBitArray::operator=(const CBitArray& other)
{
    if (&other == this)
        return *this;
    // Set before Init, which must know the form to decide whether trailing zeros may be trimmed.
    m_compressed = other.m_compressed;
    Init(other.m_buffer, other.m_length);
    // The caches are copied after Init, which clears them. They stay valid even when Init trimmed
    // the copy, as trailing zero bytes hold no set bits.
    m_count = other.m_count;
    m_index = other.m_index;
    m_indexStep = other.m_indexStep;
    return *this;
}

CBitArray& CBitArray::operator|=(const CBitArray& other)
{
    // Growing here keeps m_allocated right; Mem would otherwise resize the block itself without
    // the member knowing.
    GrowTo(other.m_length);
    Mem(OR, other.m_buffer, other.m_length, m_buffer, m_length);
    Changed();
    return *this;
}

CBitArray& CBitArray::operator&=(const CBitArray& other)
{
    // The result is never longer than the shorter array, and Mem also trims its trailing zeros.
    Mem(AND, other.m_buffer, other.m_length, m_buffer, m_length);
    if (m_length == 0)
        FreeBuffer();
    Changed();
    return *this;
}

CBitArray& CBitArray::operator^=(const CBitArray& other)
{
    GrowTo(other.m_length);
    Mem(XOR, other.m_buffer, other.m_length, m_buffer, m_length);
    Changed();
    return *this;
}

CBitArray CBitArray::operator|(const CBitArray& other) const
{
    CBitArray result(*this);
    return result |= other;
}

CBitArray CBitArray::operator&(const CBitArray& other) const
{
    CBitArray result(*this);
    return result &= other;
}

CBitArray CBitArray::operator^(const CBitArray& other) const
{
    CBitArray result(*this);
    return result ^= other;
}

// The length counts too, so an array with a trailing zero byte differs from one without it.
bool CBitArray::operator==(const CBitArray& other) const
{
    return m_length == other.m_length &&
           (m_length == 0 || std::memcmp(m_buffer, other.m_buffer, std::size_t(m_length)) == 0);
}

// Tells whether the two sets share a bit, stopping at the first common byte. As an overloaded
// operator it evaluates both operands, without the short circuit of the built-in one.
bool CBitArray::operator&&(const CBitArray& other) const
{
    const int n = std::min(m_length, other.m_length);
    for (int i = 0; i < n; ++i)
        if (m_buffer[i] & other.m_buffer[i])
            return true;
    return false;
}

// ---- the compressed form in place ----

void CBitArray::Compress()
{
    if (m_compressed || m_length == 0)
        return;
    BYTE* out = nullptr;
    int outLength = 0;
    Compress(m_buffer, m_length, out, outLength);
    // The old block is released only after the compressed copy exists; this also clears the
    // caches. An array without a set bit ends up compressed with no buffer.
    FreeBuffer();
    m_compressed = true;
    m_buffer = out;
    m_length = m_allocated = outLength;
}

void CBitArray::Decompress()
{
    if (!m_compressed)
        return;
    m_compressed = false;
    if (m_length > 0) {
        Decompress(m_buffer, m_length, -1);
        // The static function has replaced the block by one of exactly the plain length.
        m_allocated = m_length;
        if (m_length == 0)
            m_buffer = nullptr;
    }
    Changed();
}

// ---- byte-buffer services ----

void CBitArray::Compress(const BYTE* bytes, int count, BYTE*& out, int& outLength)
{
    out = nullptr;
    outLength = 0;
    // The plain bytes 00 00 05 FF 00 become 01, then 00 02 00, then 05, then FF 01 00; the last
    // zero byte is dropped.
    const int trimmed = bytes ? TrimmedLength(bytes, count) : 0;
    if (trimmed == 0)
        return;
    int capacity = trimmed;
    BYTE* buffer = Alloc(capacity);
    int at = 0;
    auto reserve = [&] {
        // One step writes at most three bytes, so five free bytes are enough. The check is needed
        // because the output can outgrow the input: a lone 0xFF takes three bytes.
        if (capacity - at < 5) {
            buffer = Resize(buffer, at, capacity + kCompressSpare);
            capacity += kCompressSpare;
        }
    };
    reserve();
    buffer[at++] = 1;
    for (int i = 0; i < trimmed;) {
        reserve();
        const BYTE b = bytes[i];
        buffer[at++] = b;
        if (!IsRunByte(b)) {
            ++i;
            continue;
        }
        int run = 1;
        // A run stops at kMaxRun and the rest starts a new item: 70000 equal bytes become runs of
        // 65535 and 4465.
        while (i + run < trimmed && run < kMaxRun && bytes[i + run] == b)
            ++run;
        buffer[at++] = BYTE(run & 0xFF);
        buffer[at++] = BYTE(run >> 8);
        i += run;
    }
    out = buffer;
    outLength = at;
}

void CBitArray::Decompress(BYTE*& buffer, int& length, int limit)
{
    if (!buffer || length <= 0) {
        FreeZeroed(buffer);
        buffer = nullptr;
        length = 0;
        return;
    }
    // Two walks: the first sizes the plain form, so the second fills one block without growing it.
    std::int64_t total = 0;
    WalkItems(buffer, length, [&](const Item& item) {
        // The limit is tested before an item is counted, so the item that crosses it is kept
        // whole: limit 10 and a first run of 300 give 300 bytes.
        if (limit >= 0 && total >= limit)
            return false;
        total += item.plainCount;
        return true;
    });
    // Added up in 64 bits and then capped, because the length is an int and many runs could exceed
    // it.
    total = std::min<std::int64_t>(total, std::numeric_limits<int>::max());
    BYTE* out = total > 0 ? Alloc(int(total)) : nullptr;
    std::int64_t at = 0;
    WalkItems(buffer, length, [&](const Item& item) {
        if (at >= total)
            return false;
        // Cuts the last item to the room left in the block when the total was capped.
        const std::int64_t count = std::min<std::int64_t>(item.plainCount, total - at);
        if (!item.run)
            out[at] = item.value;
        else if (item.value != 0x00) // zero runs are zero already
            std::memset(out + at, item.value, std::size_t(count));
        at += count;
        return true;
    });
    FreeZeroed(buffer);
    buffer = out;
    length = int(total);
}

// Starts at offset 0, so items must point behind the marker byte, which would otherwise count as a
// literal. An incomplete run at the end is not counted.
int CBitArray::DecompressLength(const BYTE* items, int count)
{
    int total = 0;
    for (int at = 0; at < count;) {
        if (IsRunByte(items[at])) {
            if (at + 2 >= count)
                break;
            total += items[at + 1] | (items[at + 2] << 8);
            at += 3;
        } else {
            ++total;
            ++at;
        }
    }
    return total;
}

bool CBitArray::GetAt(const BYTE* compressed, int length, int bit)
{
    if (!compressed || bit < 0)
        return false;
    const int byte = bit / 8;
    bool result = false;
    WalkItems(compressed, length, [&](const Item& item) {
        // Items before the wanted byte are passed over; the first one reaching beyond it decides.
        // If none does, the bit is past the end and the result stays false.
        if (byte >= item.plainStart + item.plainCount)
            return true;
        result = item.run ? item.value == 0xFF : ((item.value >> (bit % 8)) & 1) != 0;
        return false;
    });
    return result;
}

// Edits a copy of the form by replacing the bytes from from up to to with replacement, then puts a
// new exact block in place of the old one. On false the caller's block is untouched; on true the
// old pointer is no longer valid.
bool CBitArray::SetAt(BYTE*& compressed, int& length, int bit)
{
    if (bit < 0)
        return false;
    const int byte = bit / 8;
    const BYTE mask = BYTE(1u << (bit % 8));
    std::vector<BYTE> form;
    if (compressed && length > 0)
        form.assign(compressed, compressed + length);
    else
        form.push_back(1);

    std::vector<Item> items;
    WalkItems(form.data(), int(form.size()), [&](const Item& item) {
        items.push_back(item);
        return true;
    });
    int plainEnd = items.empty() ? 0 : items.back().plainStart + items.back().plainCount;
    std::vector<BYTE> replacement;
    int from = int(form.size());
    int to = from;
    bool changed = true;

    auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) {
        return byte < item.plainStart + item.plainCount;
    });
    if (found == items.end()) {
        // Past the end (or behind a damaged tail, which is replaced): zero runs up to the byte, then the literal.
        if (!items.empty())
            from = to = items.back().offset + items.back().size;
        else
            from = to = 1;
        // Setting bit 24 when one plain byte exists means byte 3: the two missing bytes become 00
        // 02 00 and the literal 01 follows.
        for (int missing = byte - plainEnd; missing > 0; missing -= kMaxRun)
            PutRun(replacement, 0x00, std::min(missing, kMaxRun));
        // A mask has exactly one bit set, so it is always a valid literal.
        replacement.push_back(mask);
        to = int(form.size());
    } else if (!found->run) {
        if (found->value & mask) {
            changed = false;
        } else {
            const BYTE value = BYTE(found->value | mask);
            auto runCount = [&](const Item& item) { return item.run && item.value == 0xFF ? item.plainCount : -1; };
            const bool hasBefore = found != items.begin();
            const bool hasAfter = found + 1 != items.end();
            if (value != 0xFF) {
                form[std::size_t(found->offset)] = value;
                // The literal is changed in place, so the range is empty and the erase and insert
                // below do nothing.
                from = to = int(form.size());
            } else if (hasBefore && runCount(*(found - 1)) >= 0 && runCount(*(found - 1)) < kMaxRun) {
                // The byte has become 0xFF and can no longer be a literal, so it joins the run
                // before it. A 0xFF run behind it stays separate; two neighbouring runs are valid
                // and read the same.
                const Item& before = *(found - 1);
                const int count = before.plainCount + 1;
                from = before.offset;
                to = found->offset + 1;
                PutRun(replacement, 0xFF, count);
            } else if (hasAfter && runCount(*(found + 1)) >= 0 && runCount(*(found + 1)) != kMaxRun) {
                const Item& after = *(found + 1);
                from = found->offset;
                to = after.offset + after.size;
                PutRun(replacement, 0xFF, after.plainCount + 1);
            } else {
                from = found->offset;
                to = found->offset + 1;
                // No neighbouring 0xFF run has room, so the byte becomes a run of one.
                PutRun(replacement, 0xFF, 1);
            }
        }
    } else if (found->value == 0xFF) {
        changed = false;
    } else {
        // Splits the zero run around the byte: bit 35 is byte 4, so in a run of 10 it leaves 4
        // zeros before, the literal 08, and 5 zeros after. Empty parts are left out.
        const int before = byte - found->plainStart;
        const int after = found->plainCount - before - 1;
        from = found->offset;
        to = found->offset + found->size;
        if (before > 0)
            PutRun(replacement, 0x00, before);
        replacement.push_back(mask);
        if (after > 0)
            PutRun(replacement, 0x00, after);
    }
    if (!changed)
        return false;

    form.erase(form.begin() + from, form.begin() + to);
    form.insert(form.begin() + from, replacement.begin(), replacement.end());
    FreeZeroed(compressed);
    length = int(form.size());
    compressed = Alloc(length);
    std::memcpy(compressed, form.data(), form.size());
    return true;
}

// AND shortens the buffer to the common part and trims it; the other operations lengthen it if
// needed and leave target bytes beyond count alone, so COPY here does not shorten a longer target.
void CBitArray::Mem(Operation op, const BYTE* bytes, int count, BYTE*& buffer, int& length)
{
    if (count < 0 || (count > 0 && !bytes))
        return;
    if (op == AND) {
        length = std::min(length, count);
        for (int i = 0; i < length; ++i)
            buffer[i] &= bytes[i];
        length = buffer ? TrimmedLength(buffer, length) : 0;
        return;
    }
    if (count > length) {
        buffer = Resize(buffer, length, count);
        length = count;
    }
    for (int i = 0; i < count; ++i) {
        switch (op) {
        case OR: buffer[i] |= bytes[i]; break;
        case XOR: buffer[i] ^= bytes[i]; break;
        case COPY: buffer[i] = bytes[i]; break;
        default: break;
        }
    }
}

void CBitArray::Mem(Operation op, const CBitArray& a, CBitArray& b)
{
    switch (op) {
    case OR: b |= a; break;
    case AND: b &= a; break;
    case XOR: b ^= a; break;
    // Unlike the byte version, this makes b equal to a in length and form as well.
    case COPY: b = a; break;
    }
}

// Flips the first bitCount bits, growing the buffer if it is too short; whole bytes behind them
// stay as they are.
void CBitArray::BitsNot(BYTE*& buffer, int& length, int bitCount)
{
    if (bitCount <= 0)
        return;
    const int bytes = (bitCount + 7) / 8;
    if (length < bytes) {
        buffer = Resize(buffer, length, bytes);
        length = bytes;
    }
    for (int i = 0; i < bytes; ++i)
        buffer[i] = BYTE(~buffer[i]);
    // Clears the unused high bits of the last byte, which the flip has set: for 10 bits the second
    // byte is masked with 0x03.
    if (bitCount % 8)
        buffer[bytes - 1] &= BYTE((1u << (bitCount % 8)) - 1);
}

// Bit first becomes bit 0 of the result and at most 32 bits are read: from the byte B4, first 2
// and count 3 give binary 101 = 5. The caller must make sure the bits exist.
int CBitArray::GetBitsValue(const BYTE* bytes, int first, int count)
{
    std::uint32_t value = 0;
    for (int k = 0; k < std::min(count, 32); ++k)
        if (BitOf(bytes, first + k))
            value |= std::uint32_t(1) << k;
    return int(value);
}

// Copies in ascending order without bounds checks. If the ranges overlap in one buffer, the target
// must start below the source, or bits are overwritten before they are read.
void CBitArray::SetAt(const BYTE* source, int sourceBit, BYTE* target, int targetBit, int count)
{
    for (int k = 0; k < count; ++k)
        SetBitsTo(target, targetBit + k, targetBit + k, BitOf(source, sourceBit + k) ? 1 : 0);
}
