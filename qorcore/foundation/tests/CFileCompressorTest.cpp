/*
 * Checks the compressor's record format and its reading over in-memory files. A record is the
 * plain length and the payload length, each four bytes with the lowest first, followed by the
 * deflated payload. The tests either write records and read them back after a rewind, or build the
 * bytes by hand and expect the content or a CFileException.
 */
#include "qorcore/foundation/CFileCompressor.h"

#include "platform/CMemFile.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// A read shorter than asked marks the end, so content that is an exact multiple of the piece size
// takes one more call that returns 0. pieceSize must be 1 to 64: 0 would loop for ever and more
// would overrun the buffer.
QByteArray ReadAll(CFileCompressor& compressor, unsigned pieceSize)
{
    QByteArray out;
    char piece[64];
    for (;;) {
        const unsigned got = compressor.Read(piece, pieceSize);
        out.append(piece, got);
        if (got < pieceSize)
            return out;
    }
}

TEST(CFileCompressor, RecordsMatchHandWorkedBytes)
{
    QBuffer wrapped;
    wrapped.open(QIODevice::ReadWrite);
    CFileCompressor compressor(wrapped);
    compressor.Write("abc", 3);
    compressor.Write("defg", 4);
    // An empty write still makes a record: plain length 0 and the two payload bytes 0300.
    compressor.Write("", 0);
    // Lengths before and after compression, then raw deflate at level 9.
    EXPECT_EQ(wrapped.data().toHex(), QByteArray("03000000" "05000000" "4b4c4a0600"
                                                 "04000000" "06000000" "4b494d4b0700"
                                                 "00000000" "02000000" "0300"));

    // The sizes cover single bytes, a piece of 7 that spans the records of 3 and 4 bytes, and one
    // larger than the whole content.
    for (unsigned pieceSize : { 1u, 7u, 64u }) {
        compressor.SeekToBegin();
        EXPECT_EQ(ReadAll(compressor, pieceSize), QByteArray("abcdefg")) << pieceSize;
    }
    EXPECT_EQ(compressor.Read(nullptr, 0), 0u);
}

TEST(CFileCompressor, SkipsTheToolkitHeaderAndRoundTripsLargeIncompressibleData)
{
    QBuffer wrapped;
    // The payload length counts the 46 header bytes as well: 2 + 44 + 5 = 51, which is 0x33.
    QByteArray record = QByteArray::fromHex("03000000" "33000000");
    record += QByteArray("PK") + QByteArray(44, 'x') + QByteArray::fromHex("4b4c4a0600");
    wrapped.setData(record);
    wrapped.open(QIODevice::ReadOnly);
    CFileCompressor reader(wrapped);
    EXPECT_EQ(ReadAll(reader, 64), QByteArray("abc"));

    // Pseudo-random bytes do not compress: the record must still hold them all.
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 12345;
    // A fixed start value makes the same noise on each run. The top byte is taken because the low
    // bits of such a generator repeat after short periods.
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    CMemFile memory;
    CFileCompressor writer(memory);
    writer.Write(noise.constData(), unsigned(noise.size()));
    memory.SeekToBegin();
    QByteArray back(noise.size(), '\0');
    EXPECT_EQ(writer.Read(back.data(), unsigned(back.size())), unsigned(noise.size()));
    EXPECT_EQ(back, noise);
}

TEST(CFileCompressor, DamagedRecordsRaiseTheFileException)
{
    // The intact payload inflates to the 3 bytes of "abc"; each case spoils one length or the
    // payload itself.
    const QByteArray cases[] = {
        QByteArray::fromHex("03000000" "05000000" "4b4c4a"),             // payload cut short
        QByteArray::fromHex("ffffff7f" "05000000" "4b4c4a0600"),         // states far more than it inflates to
        QByteArray::fromHex("01000000" "05000000" "4b4c4a0600"),         // inflates to more than it states
        QByteArray::fromHex("03000000" "ffffffff" "4b4c4a0600"),         // payload longer than the file
    };
    for (const QByteArray& bytes : cases) {
        QBuffer wrapped;
        wrapped.setData(bytes);
        wrapped.open(QIODevice::ReadOnly);
        CFileCompressor reader(wrapped);
        char out[16];
        EXPECT_THROW(reader.Read(out, sizeof out), CFileException) << bytes.toHex().constData();
    }
    QBuffer wrapped;
    CFileCompressor unsupported(wrapped);
    EXPECT_THROW(unsupported.GetLength(), CFileException);
    EXPECT_THROW(unsupported.Seek(0, 0), CFileException);
    EXPECT_EQ(unsupported.GetBufferPtr(), nullptr);
}

TEST(CFileCompressor, GatheredRecordsAndAReadLimit)
{
    // 5000 bytes written in pieces of 1000 through a device that gathers 4096: records of 4096 and 904 bytes.
    const QByteArray content(5000, 'z');
    CMemFile memory;
    {
        CFileCompressor writer(memory);
        CompressorDevice device(writer, 4096);
        device.open(QIODevice::WriteOnly);
        for (int i = 0; i < 5; ++i)
            device.write(content.constData() + 1000 * i, 1000);
        // 5000 - 4096 leaves 904 bytes that don't fill a record, and they must be written out
        // before the memory file is read.
        device.Finish();
    }
    memory.SeekToBegin();
    unsigned char header[8];
    ASSERT_EQ(memory.Read(header, 8), 8);
    // 00100000 with the lowest byte first is 0x1000 = 4096. A record for each piece of 1000 would
    // begin with e8030000.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(header), 4), QByteArray::fromHex("00100000"));

    // The limit counts the bytes of all records together: 4096 and 904 are each below 4999, but
    // their sum of 5000 is one too many.
    for (quint64 limit : { quint64(5000), quint64(4999) }) {
        memory.SeekToBegin();
        CFileCompressor reader(memory);
        reader.SetReadLimit(limit);
        QByteArray back(5000, '\0');
        if (limit == 5000) {
            EXPECT_EQ(reader.Read(back.data(), 5000), 5000u);
            EXPECT_EQ(back, content);
        } else {
            EXPECT_THROW(reader.Read(back.data(), 5000), CFileException);
        }
    }
}

} // namespace
