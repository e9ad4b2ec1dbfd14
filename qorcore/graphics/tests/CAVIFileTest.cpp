#include "qorcore/graphics/CAVIFile.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A small RIFF walker: the chunks of one list level, each with its code, the offset of its data in the file and
// its size (lists with their list type as the first four data bytes).
struct Chunk
{
    QByteArray code;
    qint64 data = 0;
    quint32 size = 0;
};

quint32 U32(const QByteArray& file, qint64 at)
{
    return qFromLittleEndian<quint32>(file.constData() + at);
}

quint16 U16(const QByteArray& file, qint64 at)
{
    return qFromLittleEndian<quint16>(file.constData() + at);
}

std::vector<Chunk> Walk(const QByteArray& file, qint64 from, qint64 to)
{
    std::vector<Chunk> chunks;
    for (qint64 at = from; at + 8 <= to;) {
        Chunk c{ file.mid(at, 4), at + 8, U32(file, at + 4) };
        EXPECT_LE(c.data + c.size, to) << c.code.constData() << " runs past its parent";
        chunks.push_back(c);
        at = c.data + c.size + (c.size & 1);
    }
    return chunks;
}

const Chunk& Find(const std::vector<Chunk>& chunks, const QByteArray& file, const char* code,
                  const char* list = nullptr)
{
    for (const Chunk& c : chunks)
        if (c.code == code && (!list || file.mid(c.data, 4) == list))
            return c;
    ADD_FAILURE() << "no chunk " << code << (list ? list : "");
    static const Chunk none;
    return none;
}

QImage Pattern(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 13 + seed) & 255, (x * y + seed * 3) & 255));
    return image;
}

TEST(CAVIFile, FrameBytesOfRowsPaddedToWords)
{
    EXPECT_EQ(CAVIFile::FrameBytes(100, 50, 24), 15000);
    EXPECT_EQ(CAVIFile::FrameBytes(101, 50, 24), 15200);
    EXPECT_EQ(CAVIFile::FrameBytes(3, 2, 32), 24);
    EXPECT_EQ(CAVIFile::FrameBytes(0, 50, 24), -1);
    EXPECT_EQ(CAVIFile::FrameBytes(100000, 100000, 32), -1);
}

TEST(CAVIFile, RefusesWhatItCannotRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    CAVIFile avi;
    EXPECT_EQ(avi.AppendFrame(Pattern(4, 4, 0), 0, 0, 4, 4), 0);
    EXPECT_EQ(avi.OpenNewAVI(path, 10, 4, 4, 16), 0);
    EXPECT_EQ(avi.OpenNewAVI(path, 0, 4, 4, 24), 0);
    // No codec chooser: the request counts as cancelled, which a recording that needs compression cannot take.
    EXPECT_EQ(avi.OpenNewAVI(path, 10, 4, 4, 24, true, true), 0);
    EXPECT_FALSE(avi.IsOpen());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(avi.OpenNewAVI(dir.filePath(QStringLiteral("missing/clip.avi")), 10, 4, 4, 24), 0);

    // An open recording leaves an earlier file of that name alone until it is closed.
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 4, 4, 24, true, false), 1);
    EXPECT_EQ(avi.AppendFrame(Pattern(4, 4, 0), 0, 0, 4, 4), 1);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    earlier.close();
    avi.CloseAVI();
    EXPECT_GT(QFile(path).size(), 200);
}

// Three frames of 5 x 3 pixels, 24 bits: headers, every frame's pixels (bottom-up BGR rows of 16 bytes) and the
// index are read back from the file.
TEST(CAVIFile, WritesARiffAviThatReadsBackFrameByFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    const int width = 5;
    const int height = 3;
    std::vector<QImage> sources;
    {
        CAVIFile avi;
        ASSERT_EQ(avi.OpenNewAVI(path, 25, width, height, 24), 1);
        EXPECT_EQ(avi.GetFrameBytes(), 48);
        for (int f = 0; f < 3; ++f) {
            // The source rectangle sits at (2, 1) of a larger image and is twice the frame size: every second
            // pixel of it lands in the frame.
            sources.push_back(Pattern(20, 10, f * 40));
            EXPECT_EQ(avi.AppendFrame(sources.back(), 2, 1, width * 2, height * 2), 1);
        }
    } // closed by the destructor

    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray file = in.readAll();
    ASSERT_GE(file.size(), 12);
    EXPECT_EQ(file.left(4), QByteArray("RIFF"));
    EXPECT_EQ(U32(file, 4), quint32(file.size() - 8));
    EXPECT_EQ(file.mid(8, 4), QByteArray("AVI "));

    const std::vector<Chunk> top = Walk(file, 12, file.size());
    const Chunk& hdrl = Find(top, file, "LIST", "hdrl");
    const std::vector<Chunk> headers = Walk(file, hdrl.data + 4, hdrl.data + hdrl.size);
    const Chunk& avih = Find(headers, file, "avih");
    ASSERT_EQ(avih.size, 56u);
    EXPECT_EQ(U32(file, avih.data), 40000u);     // microseconds per frame
    EXPECT_EQ(U32(file, avih.data + 12), 0x10u); // has an index
    EXPECT_EQ(U32(file, avih.data + 16), 3u);    // frames
    EXPECT_EQ(U32(file, avih.data + 24), 1u);    // streams
    EXPECT_EQ(U32(file, avih.data + 32), quint32(width));
    EXPECT_EQ(U32(file, avih.data + 36), quint32(height));

    const Chunk& strl = Find(headers, file, "LIST", "strl");
    const std::vector<Chunk> stream = Walk(file, strl.data + 4, strl.data + strl.size);
    const Chunk& strh = Find(stream, file, "strh");
    EXPECT_EQ(file.mid(strh.data, 4), QByteArray("vids"));
    EXPECT_EQ(U32(file, strh.data + 20), 1u);  // scale
    EXPECT_EQ(U32(file, strh.data + 24), 25u); // rate
    EXPECT_EQ(U32(file, strh.data + 32), 3u);  // length
    EXPECT_EQ(U32(file, strh.data + 36), 48u); // suggested buffer
    const Chunk& strf = Find(stream, file, "strf");
    ASSERT_EQ(strf.size, 40u);
    EXPECT_EQ(U32(file, strf.data), 40u);
    EXPECT_EQ(U32(file, strf.data + 4), quint32(width));
    EXPECT_EQ(U32(file, strf.data + 8), quint32(height));
    EXPECT_EQ(U16(file, strf.data + 12), 1u);
    EXPECT_EQ(U16(file, strf.data + 14), 24u);
    EXPECT_EQ(U32(file, strf.data + 16), 0u); // BI_RGB
    EXPECT_EQ(U32(file, strf.data + 20), 48u);

    const Chunk& movi = Find(top, file, "LIST", "movi");
    const std::vector<Chunk> frames = Walk(file, movi.data + 4, movi.data + movi.size);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(frames[f].code, QByteArray("00db"));
        ASSERT_EQ(frames[f].size, 48u);
        for (int row = 0; row < height; ++row) {
            const int y = height - 1 - row; // bottom-up
            for (int x = 0; x < width; ++x) {
                const QRgb expected = sources[f].pixel(2 + 2 * x, 1 + 2 * y);
                const qint64 at = frames[f].data + row * 16 + x * 3;
                EXPECT_EQ(quint8(file[at]), qBlue(expected));
                EXPECT_EQ(quint8(file[at + 1]), qGreen(expected));
                EXPECT_EQ(quint8(file[at + 2]), qRed(expected));
            }
            EXPECT_EQ(file[frames[f].data + row * 16 + 15], '\0'); // row padding
        }
    }

    const Chunk& idx1 = Find(top, file, "idx1");
    ASSERT_EQ(idx1.size, 3u * 16u);
    for (std::size_t f = 0; f < 3; ++f) {
        const qint64 entry = idx1.data + qint64(f) * 16;
        EXPECT_EQ(file.mid(entry, 4), QByteArray("00db"));
        EXPECT_EQ(U32(file, entry + 4), 0x10u);                                  // key frame
        EXPECT_EQ(qint64(U32(file, entry + 8)), frames[f].data - 8 - movi.data); // from the 'movi' code
        EXPECT_EQ(U32(file, entry + 12), 48u);
    }

    // A player's own parser, when one is installed, must take the file too.
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        return;
    QProcess probe;
    probe.start(ffprobe, { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                           QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames,width,height"),
                           QStringLiteral("-of"), QStringLiteral("csv=p=0"), path });
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), QByteArray("5,3,3"));
}

TEST(CAVIFile, ThirtyTwoBitFramesKeepTheirByteOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip32.avi"));
    CAVIFile avi;
    ASSERT_EQ(avi.OpenNewAVI(path, 5, 2, 2, 32), 1);
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(4, 5, 6));
    image.setPixel(0, 1, qRgb(7, 8, 9));
    image.setPixel(1, 1, qRgb(10, 11, 12));
    ASSERT_EQ(avi.AppendFrame(image, 0, 0, 2, 2), 1);
    avi.CloseAVI();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray file = in.readAll();
    const qsizetype at = file.indexOf("00db");
    ASSERT_GT(at, 0);
    EXPECT_EQ(file.mid(at + 8, 16).toHex(' '), QByteArray("09 08 07 ff 0c 0b 0a ff 03 02 01 ff 06 05 04 ff"));
}

} // namespace
