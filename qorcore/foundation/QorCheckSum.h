#pragma once
// Checksums: the standard CRC-32 (IEEE 802.3, as zlib computes it) of texts, files and memory files, and a running
// 32-bit checksum of bytes fed one by one.
#include "platform/Types.h"

#include <QString>

class CMemFile;

class QorCheckSum
{
public:
    QorCheckSum() = default;

    // The running checksum: each byte goes through a small stream cipher and the cipher bytes are summed.
    void add(unsigned char value);
    void add(unsigned short value);     // low byte first
    void add(unsigned int value);       // four bytes, low byte first
    void add(int value);
    void add(const QString& text);      // the low byte of each character
    void add(const unsigned char* data, unsigned int length);
    void clear();
    DWORD get() const { return m_sum; }

    // CRC-32 of the low byte of each character; returns 0.
    static DWORD StringCrc32(const QString& text, DWORD& crc);
    // CRC-32 of a file's bytes; returns 0, the system error number when the file cannot be opened (crc is then 0),
    // or 23 when reading fails part way.
    static DWORD FileCrc32Win32(const QString& path, DWORD& crc);
    // CRC-32 of a memory file's whole content; the file is left at its end. Returns 0, or 23 on a failure.
    static DWORD MemFileCrc32(CMemFile& file, DWORD& crc);
    // CRC-32 of a byte range.
    static DWORD Crc32(const void* data, qint64 length);

    static const DWORD s_arrdwCrc32Table[256];

private:
    static void CalcCrc32(unsigned char byte, DWORD& crc)
    {
        crc = (crc >> 8) ^ s_arrdwCrc32Table[(crc ^ byte) & 0xFF];
    }

    WORD m_r = 55665;
    WORD m_c1 = 52845;
    WORD m_c2 = 22719;
    DWORD m_sum = 0;
};
