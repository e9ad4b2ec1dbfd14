#pragma once
// A growable array of bits in a byte buffer (bit i in byte i / 8, least significant bit first) with set algebra,
// counting, an index for finding the n-th set bit, and a compressed form in which runs of 0x00 and 0xFF bytes
// are kept as the byte and a 16-bit count.
//
// Compressed form: the marker byte 1, then items until the end: a literal (any byte but 0x00 and 0xFF, standing
// for itself) or a run (0x00 or 0xFF and a little-endian count of 1 to 65535). Trailing zero bytes of the plain
// form are not kept; a plain form without a set bit compresses to no buffer at all.
//
// Only GetAt, operator[], SetAt, Compress and Decompress understand a compressed array; every other member works
// on the plain form, so callers decompress first. Buffers are the zero-filling blocks of AllocZeroed; a block
// handed to Attach must come from there, and one taken by Detach goes back through FreeZeroed.
#include <cstdint>
#include <vector>

class CBitArray
{
public:
    using BYTE = std::uint8_t;

    enum Operation { OR = 1, AND = 2, XOR = 4, COPY = 8 };

    explicit CBitArray(bool compressed = false);
    CBitArray(const CBitArray& other);
    CBitArray(const BYTE* bytes, int count, bool compressed = false);
    virtual ~CBitArray();

    // Storage.
    void Init(const BYTE* bytes, int count);
    void Attach(BYTE* block, int count);
    BYTE* Detach();
    BYTE* GetBuffer() const { return m_buffer; }
    int GetLength() const { return m_length; }
    void FreeBuffer();
    void SetLength(int bytes);
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsCompressed() const { return m_compressed; }
    void SetCompressed(bool compressed) { m_compressed = compressed; }

    // Single bits; positions from 0, false past the end.
    bool GetAt(int bit) const;
    bool operator[](int bit) const { return GetAt(bit); }
    void SetAt(int bit);
    void ResetAt(int bit);
    void XOrAt(int bit);

    // Ranges, first and last inclusive.
    void SetRange(int first, int last);
    void XOrRange(int first, int last);
    void ResetRange(int first, int last);
    void SetAll();
    void ResetAll();
    void ResetAt(const CBitArray& other);
    void CopyRange(const CBitArray& other, int first, int last);
    void Invert(int bitCount);
    void Delete(int first, int last);
    void Insert(int position, int count, bool value);

    // Counting and searching.
    int GetCount() const;
    int GetRangeCount(int first, int last) const;
    bool IsEmpty() const;
    bool IsRangeEmpty(int first, int last) const;
    int GetIndexBit(int n) const;
    int GetBitIndex(int position) const;
    int GetHeadBit() const { return GetIndexBit(0); }
    int GetTailBit() const { return GetIndexBit(GetCount() - 1); }
    int GetActualBit(int position) const;
    // The positions of the set bits in ascending order. Without preallocated a zero-filled block of count ints
    // (FreeZeroed) is made first; with it the caller's block must hold GetCount() ints.
    int Bmp2Array(int*& positions, bool preallocated = false) const;
    int Bmp2Array(std::vector<int>& positions) const;
    int Append2Array(std::vector<int>& positions) const;
    int Range2Array(int first, int last, std::vector<int>& positions) const;

    // Algebra.
    CBitArray& operator=(const CBitArray& other);
    CBitArray& operator|=(const CBitArray& other);
    CBitArray& operator&=(const CBitArray& other);
    CBitArray& operator^=(const CBitArray& other);
    CBitArray operator|(const CBitArray& other) const;
    CBitArray operator&(const CBitArray& other) const;
    CBitArray operator^(const CBitArray& other) const;
    bool operator==(const CBitArray& other) const;
    bool operator!=(const CBitArray& other) const { return !(*this == other); }
    bool operator&&(const CBitArray& other) const;

    // The compressed form in place.
    void Compress();
    void Decompress();

    // The same services on bare byte buffers (AllocZeroed blocks).
    static void Compress(const BYTE* bytes, int count, BYTE*& out, int& outLength);
    // Replaces the compressed buffer by its plain form; with limit >= 0 it stops once that many bytes are out.
    static void Decompress(BYTE*& buffer, int& length, int limit = -1);
    static int DecompressLength(const BYTE* items, int count);
    static bool GetAt(const BYTE* compressed, int length, int bit);
    // false when the bit was set already.
    static bool SetAt(BYTE*& compressed, int& length, int bit);
    static void Mem(Operation op, const BYTE* bytes, int count, BYTE*& buffer, int& length);
    static void Mem(Operation op, const CBitArray& a, CBitArray& b);
    static void BitsNot(BYTE*& buffer, int& length, int bitCount);
    static int GetBitsValue(const BYTE* bytes, int first, int count);
    static void SetAt(const BYTE* source, int sourceBit, BYTE* target, int targetBit, int count);

private:
    // Grows the plain array to at least length bytes; the new bytes are zero even when the allocation already
    // held them, since shrinking keeps old bytes behind the length.
    void GrowTo(int length);
    void Changed();
    void TrimTrailingZeros();
    void BuildIndex() const;
    void ClampLast(int& last) const { last = last < m_length * 8 ? last : m_length * 8 - 1; }

    BYTE* m_buffer = nullptr;
    int m_length = 0;
    int m_allocated = 0;
    mutable int m_count = -1;
    mutable std::vector<int> m_index;
    mutable int m_indexStep = 1;
    bool m_modified = false;
    bool m_compressed = false;
};
