/*
 * Computes two unrelated checksums. The static functions start a CRC register at all ones, pass
 * each byte through CalcCrc32 and the shared table, and invert the register at the end. The add
 * overloads all end in the single-byte add, which changes both the key m_r and m_sum, so the order
 * of the calls matters until clear.
 */
#include "qorcore/foundation/QorCheckSum.h"

#include "platform/CMemFile.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <cstdio>

namespace {

// Entry n is what byte n becomes after eight shift steps, lowest bit first. For n = 128 seven
// steps only shift it down to 1, and the eighth gives 0xEDB88320.
constexpr std::array<DWORD, 256> MakeCrcTable()
{
    std::array<DWORD, 256> table{};
    for (DWORD n = 0; n < 256; ++n) {
        DWORD c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<DWORD, 256> kCrcTable = MakeCrcTable();

// A process error number is never 0 here, so a failed open is always distinguishable from success.
DWORD OpenErrorCode(int error)
{
    return error != 0 ? DWORD(error) : DWORD(2);
}

constexpr DWORD kReadFault = 23;

} // namespace

// Eight blocks of 32 constant entries fill the table at compile time, so it is ready before any
// static constructor runs.
const DWORD QorCheckSum::s_arrdwCrc32Table[256] = {
#define QOR_CRC_ROW(i) kCrcTable[i], kCrcTable[i + 1], kCrcTable[i + 2], kCrcTable[i + 3], \
        kCrcTable[i + 4], kCrcTable[i + 5], kCrcTable[i + 6], kCrcTable[i + 7]
#define QOR_CRC_BLOCK(i) QOR_CRC_ROW(i), QOR_CRC_ROW(i + 8), QOR_CRC_ROW(i + 16), QOR_CRC_ROW(i + 24)
    QOR_CRC_BLOCK(0), QOR_CRC_BLOCK(32), QOR_CRC_BLOCK(64), QOR_CRC_BLOCK(96),
    QOR_CRC_BLOCK(128), QOR_CRC_BLOCK(160), QOR_CRC_BLOCK(192), QOR_CRC_BLOCK(224)
#undef QOR_CRC_BLOCK
#undef QOR_CRC_ROW
};

void QorCheckSum::add(unsigned char value)
{
    // The key is the high byte of m_r: in a fresh object 55665 >> 8 is 217, so a first byte of 0
    // adds 217 to the sum.
    const unsigned char cipher = static_cast<unsigned char>(value ^ (m_r >> 8));
    m_r = static_cast<WORD>((cipher + m_r) * m_c1 + m_c2);
    m_sum += cipher;
}

void QorCheckSum::add(unsigned short value)
{
    add(static_cast<unsigned char>(value & 0xFF));
    add(static_cast<unsigned char>(value >> 8));
}

void QorCheckSum::add(unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        add(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void QorCheckSum::add(int value)
{
    add(static_cast<unsigned int>(value));
}

void QorCheckSum::add(const QString& text)
{
    // Characters that differ only in the high byte count the same: U+0141 is added as 0x41, like
    // "A".
    for (const QChar c : text)
        add(static_cast<unsigned char>(c.unicode() & 0xFF));
}

void QorCheckSum::add(const unsigned char* data, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
        add(data[i]);
}

// Brings back the starting key as well as the zero sum; otherwise the same bytes would be summed
// under another key.
void QorCheckSum::clear()
{
    *this = QorCheckSum();
}

DWORD QorCheckSum::StringCrc32(const QString& text, DWORD& crc)
{
    DWORD reg = 0xFFFFFFFFu;
    for (const QChar c : text)
        CalcCrc32(static_cast<unsigned char>(c.unicode() & 0xFF), reg);
    crc = ~reg;
    return 0;
}

DWORD QorCheckSum::Crc32(const void* data, qint64 length)
{
    DWORD reg = 0xFFFFFFFFu;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With a length of 0 or less no byte is read and the result is 0.
    for (qint64 i = 0; i < length; ++i)
        CalcCrc32(bytes[i], reg);
    return ~reg;
}

DWORD QorCheckSum::FileCrc32Win32(const QString& path, DWORD& crc)
{
    crc = 0;
    // Cleared so that an older error number is not taken for the reason of this failure.
    errno = 0;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return OpenErrorCode(errno);
    DWORD reg = 0xFFFFFFFFu;
    unsigned char block[4096];
    DWORD status = 0;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        for (size_t i = 0; i < got; ++i)
            CalcCrc32(block[i], reg);
        // A short block means the end or an error, and ferror tells which. A file of exactly 4096
        // bytes takes a second read, which gets 0 bytes.
        if (got < sizeof block) {
            if (std::ferror(file))
                status = kReadFault;
            break;
        }
    }
    std::fclose(file);
    crc = ~reg;
    return status;
}

DWORD QorCheckSum::MemFileCrc32(CMemFile& file, DWORD& crc)
{
    DWORD reg = 0xFFFFFFFFu;
    DWORD status = 0;
    try {
        file.SeekToBegin();
        unsigned char block[4096];
        for (;;) {
            const qint64 got = file.Read(block, sizeof block);
            for (qint64 i = 0; i < got; ++i)
                CalcCrc32(block[i], reg);
            if (got < qint64(sizeof block))
                break;
        }
    } catch (...) {
        // The crc is still set below, from the blocks read before the exception, so the status
        // must be looked at first.
        status = kReadFault;
    }
    crc = ~reg;
    return status;
}
