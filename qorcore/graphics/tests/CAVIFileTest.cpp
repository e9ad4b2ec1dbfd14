#include "qorcore/graphics/CAVIFile.h"
#include "testsupport/TestFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// Installs a chooser for one test and puts the previous one back.
class ChooserScope
{
public:
    explicit ChooserScope(AVICompressionChooser chooser) : m_previous(SetAVICompressionChooser(std::move(chooser))) {}
    ~ChooserScope() { SetAVICompressionChooser(std::move(m_previous)); }
    ChooserScope(const ChooserScope&) = delete;
    ChooserScope& operator=(const ChooserScope&) = delete;

private:
    AVICompressionChooser m_previous;
};

AVICompressionChooser Confirm(AVICompressionOptions::Codec codec, int quality = 90)
{
    return [codec, quality](AVICompressionOptions& options) {
        options.codec = codec;
        options.quality = quality;
        return true;
    };
}

// A recording as a player sees it: the stream's codec, tag and size, and every frame decoded to RGB.
struct DecodedClip
{
    AVCodecID codec = AV_CODEC_ID_NONE;
    quint32 tag = 0;
    int width = 0;
    int height = 0;
    std::vector<QImage> frames;
};

// The decoded picture in RGB, worked out here rather than by the converter the recorder uses: 4:2:0 pictures with
// BT.601 colours in full range (JPEG) or video range, and BGR pictures as they are.
QImage ToImage(const AVFrame& frame)
{
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    const auto format = AVPixelFormat(frame.format);
    if (format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_BGRA) {
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const uint8_t* p = frame.data[0] + y * frame.linesize[0] + x * 4;
                image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        return image;
    }
    const bool full = format == AV_PIX_FMT_YUVJ420P || frame.color_range == AVCOL_RANGE_JPEG;
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P) {
        ADD_FAILURE() << "decoded into an unexpected pixel format " << frame.format;
        return image;
    }
    const auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const double luma = frame.data[0][y * frame.linesize[0] + x];
            const double cb = frame.data[1][(y / 2) * frame.linesize[1] + x / 2] - 128.0;
            const double cr = frame.data[2][(y / 2) * frame.linesize[2] + x / 2] - 128.0;
            const double l = full ? luma : (luma - 16) * 255.0 / 219.0;
            const double scale = full ? 1.0 : 255.0 / 224.0;
            image.setPixel(x, y,
                           qRgb(clamp(l + 1.402 * scale * cr), clamp(l - scale * (0.344136 * cb + 0.714136 * cr)),
                                clamp(l + 1.772 * scale * cb)));
        }
    return image;
}

DecodedClip DecodeWithFFmpeg(const QString& path)
{
    DecodedClip clip;
    AVFormatContext* format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot open the file";
        return clip;
    }
    const auto closeFormat = qScopeGuard([&format] { avformat_close_input(&format); });
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    const int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        ADD_FAILURE() << "no video stream";
        return clip;
    }
    const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
    clip.codec = parameters->codec_id;
    clip.tag = parameters->codec_tag;
    clip.width = parameters->width;
    clip.height = parameters->height;

    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const auto freeAll = qScopeGuard([&] {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    });
    if (!decoder || avcodec_parameters_to_context(context, parameters) < 0
        || avcodec_open2(context, decoder, nullptr) < 0) {
        ADD_FAILURE() << "no decoder";
        return clip;
    }
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            clip.frames.push_back(ToImage(*frame));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == streamIndex && avcodec_send_packet(context, packet) == 0)
            receive();
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive();
    return clip;
}

// Soft shapes that move from frame to frame: what a lossy codec keeps well, so a fault shows as a large error.
QImage SmoothFrame(int width, int height, int frame)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb(60 + 2 * x + 4 * frame, 40 + 3 * y, 128 + int(100 * std::sin((x + y + frame * 3) / 9.0))));
    return image;
}

struct Difference
{
    double mean = 0;
    int largest = 0;
};

Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int e :
                 { std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) }) {
                sum += e;
                d.largest = std::max(d.largest, e);
            }
        }
    d.mean = double(sum) / (3.0 * a.width() * a.height());
    return d;
}

quint32 Tag(const char* fourcc)
{
    return qFromLittleEndian<quint32>(fourcc);
}

// Each offered codec writes a file that FFmpeg's own reader and decoder take back frame by frame: the stream's
// codec, fourcc and size, the number of frames, and each picture within the codec's loss.
TEST(CAVIFileCompressed, EveryCodecReadsBackThroughFFmpeg)
{
    struct Case
    {
        AVICompressionOptions::Codec codec;
        AVCodecID id;
        const char* fourcc;
        int bitsPerPixel;
        int width;
        int height;
        double meanError; // over all channels of a frame
        int largestError;
    };
    const Case cases[] = {
        { AVICompressionOptions::MotionJPEG, AV_CODEC_ID_MJPEG, "MJPG", 24, 64, 48, 4.0, 48 },
        { AVICompressionOptions::MotionJPEG, AV_CODEC_ID_MJPEG, "MJPG", 32, 37, 21, 4.0, 48 }, // odd sizes
        { AVICompressionOptions::MPEG4, AV_CODEC_ID_MPEG4, "XVID", 24, 64, 48, 5.0, 64 },
        { AVICompressionOptions::FFV1, AV_CODEC_ID_FFV1, "FFV1", 24, 33, 17, 0.0, 0 },
        { AVICompressionOptions::FFV1, AV_CODEC_ID_FFV1, "FFV1", 32, 20, 10, 0.0, 0 },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fourcc << " " << c.bitsPerPixel << " bits " << c.width << "x" << c.height);
        const ChooserScope chooser(Confirm(c.codec));
        const QString path = dir.filePath(QStringLiteral("%1-%2.avi").arg(QLatin1String(c.fourcc)).arg(c.bitsPerPixel));
        const int frameCount = 7;
        std::vector<QImage> sources;
        {
            CAVIFile avi;
            ASSERT_EQ(avi.OpenNewAVI(path, 5, c.width, c.height, c.bitsPerPixel, true, true), 1);
            EXPECT_TRUE(avi.IsCompressed());
            for (int f = 0; f < frameCount; ++f) {
                sources.push_back(SmoothFrame(c.width, c.height, f));
                EXPECT_EQ(avi.AppendFrame(sources.back(), 0, 0, c.width, c.height), 1);
            }
        }
        const DecodedClip clip = DecodeWithFFmpeg(path);
        EXPECT_EQ(clip.codec, c.id);
        EXPECT_EQ(clip.tag, Tag(c.fourcc));
        EXPECT_EQ(clip.width, c.width);
        EXPECT_EQ(clip.height, c.height);
        ASSERT_EQ(clip.frames.size(), std::size_t(frameCount));
        for (int f = 0; f < frameCount; ++f) {
            const Difference d = Compare(sources[f], clip.frames[f]);
            EXPECT_LE(d.mean, c.meanError) << "frame " << f;
            EXPECT_LE(d.largest, c.largestError) << "frame " << f;
        }
    }
}

QByteArray Le32(quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    return QByteArray(b, 4);
}

// The headers of a 16 x 8 Motion JPEG recording at 10 frames per second, against bytes worked out by hand. The
// buffer sizes follow from the largest chunk, which only the encoder knows, so they are taken from the chunks.
TEST(CAVIFileCompressed, HeadersNameTheCodecAndIndexTheKeyFrames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mjpg.avi"));
    {
        const ChooserScope chooser(Confirm(AVICompressionOptions::MotionJPEG));
        CAVIFile avi;
        ASSERT_EQ(avi.OpenNewAVI(path, 10, 16, 8, 24, true), 1);
        ASSERT_EQ(avi.AppendFrame(SmoothFrame(16, 8, 0), 0, 0, 16, 8), 1);
        ASSERT_EQ(avi.AppendFrame(SmoothFrame(16, 8, 1), 0, 0, 16, 8), 1);
    }
    const QByteArray file = TestFiles::ReadAll(path);
    ASSERT_GT(file.size(), 12);
    EXPECT_EQ(U32(file, 4), quint32(file.size() - 8));
    const std::vector<Chunk> top = Walk(file, 12, file.size());
    const Chunk& movi = Find(top, file, "LIST", "movi");
    const std::vector<Chunk> frames = Walk(file, movi.data + 4, movi.data + movi.size);
    ASSERT_EQ(frames.size(), 2u);
    quint32 largest = 0;
    for (const Chunk& frame : frames) {
        EXPECT_EQ(frame.code, QByteArray("00dc"));
        EXPECT_EQ(file.mid(frame.data, 2).toHex(), QByteArray("ffd8")); // a whole JPEG picture
        EXPECT_EQ(file.mid(frame.data + frame.size - 2, 2).toHex(), QByteArray("ffd9"));
        largest = std::max(largest, frame.size);
    }

    // Right after 'RIFF' size 'AVI ' 'LIST' size 'hdrl': the main header, then the stream's list.
    const QByteArray avih = QByteArray::fromHex("61766968 38000000"             // 'avih', 56 bytes
                                                "a0860100")                     // 100000 microseconds per frame
                            + Le32(largest * 10)                                // bytes per second
                            + QByteArray::fromHex("00000000 10000000"           // granularity, has an index
                                                  "02000000 00000000 01000000") // frames, initial, streams
                            + Le32(largest)
                            + QByteArray::fromHex("10000000 08000000" // 16 x 8
                                                  "00000000 00000000 00000000 00000000");
    EXPECT_EQ(file.mid(24, avih.size()).toHex(' '), avih.toHex(' '));
    const QByteArray strh = QByteArray::fromHex("73747268 38000000"           // 'strh', 56 bytes
                                                "76696473 4d4a5047"           // 'vids' 'MJPG'
                                                "00000000 0000 0000 00000000" // flags, priority, language, initial
                                                "01000000 0a000000"           // scale 1, rate 10
                                                "00000000 02000000")          // start, length 2
                            + Le32(largest)
                            + QByteArray::fromHex("ffffffff 00000000"        // default quality, sample size
                                                  "0000 0000 1000 0800");    // frame rectangle
    const QByteArray strf = QByteArray::fromHex("73747266 28000000"          // 'strf', 40 bytes
                                                "28000000 10000000 08000000" // size 40, 16 x 8
                                                "0100 1800 4d4a5047"         // 1 plane, 24 bits, 'MJPG'
                                                "80010000"                   // 48 bytes a row x 8 rows = 384
                                                "00000000 00000000 00000000 00000000");
    const qint64 strl = 24 + avih.size();
    EXPECT_EQ(file.mid(strl, 12).toHex(' '), (QByteArrayLiteral("LIST") + Le32(4 + 64 + 48) + "strl").toHex(' '));
    EXPECT_EQ(file.mid(strl + 12, strh.size()).toHex(' '), strh.toHex(' '));
    EXPECT_EQ(file.mid(strl + 12 + strh.size(), strf.size()).toHex(' '), strf.toHex(' '));

    const Chunk& idx1 = Find(top, file, "idx1");
    ASSERT_EQ(idx1.size, 32u);
    for (std::size_t f = 0; f < 2; ++f) {
        const QByteArray expected = QByteArrayLiteral("00dc") + Le32(0x10) // every JPEG picture is a key frame
                                    + Le32(quint32(frames[f].data - 8 - movi.data)) + Le32(frames[f].size);
        EXPECT_EQ(file.mid(idx1.data + qint64(f) * 16, 16).toHex(' '), expected.toHex(' '));
    }
}

// MPEG-4 predicts frames from earlier ones: a key frame each second, the frames between marked as such in the
// index, so players seek to the right places.
TEST(CAVIFileCompressed, OnlyKeyFramesCarryTheKeyFrameFlag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mpeg4.avi"));
    {
        const ChooserScope chooser(Confirm(AVICompressionOptions::MPEG4));
        CAVIFile avi;
        ASSERT_EQ(avi.OpenNewAVI(path, 2, 32, 16, 32, true), 1);
        for (int f = 0; f < 5; ++f)
            ASSERT_EQ(avi.AppendFrame(SmoothFrame(32, 16, f), 0, 0, 32, 16), 1);
    }
    const QByteArray file = TestFiles::ReadAll(path);
    const std::vector<Chunk> top = Walk(file, 12, file.size());
    const Chunk& idx1 = Find(top, file, "idx1");
    ASSERT_EQ(idx1.size, 5u * 16u);
    const quint32 flags[] = { 0x10, 0, 0x10, 0, 0x10 };
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(file.mid(idx1.data + f * 16, 4), QByteArray("00dc"));
        EXPECT_EQ(U32(file, idx1.data + f * 16 + 4), flags[f]) << "frame " << f;
    }
}

// The request to choose: what the chooser answers decides the recording, and the next request starts from the
// last confirmed choice.
TEST(CAVIFileCompressed, TheChoiceDecidesTheRecording)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("choice.avi"));
    std::vector<AVICompressionOptions> offered; // what the chooser was started with, request by request
    std::vector<std::pair<bool, AVICompressionOptions>> answers;
    const ChooserScope chooser([&](AVICompressionOptions& options) {
        offered.push_back(options);
        const auto answer = answers.front();
        answers.erase(answers.begin());
        if (answer.first)
            options = answer.second;
        return answer.first;
    });
    const auto handler = [&] {
        const QByteArray file = TestFiles::ReadAll(path);
        return file.size() > 116 ? file.mid(112, 4) : QByteArray();
    };

    CAVIFile avi;
    answers = { { false, {} } }; // cancelled, compression required: nothing is made
    EXPECT_EQ(avi.OpenNewAVI(path, 10, 8, 8, 24, true, true), 0);
    EXPECT_FALSE(avi.IsOpen());
    EXPECT_FALSE(QFile::exists(path));

    answers = { { false, {} } }; // cancelled without the requirement: full frames
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 8, 8, 24, true, false), 1);
    EXPECT_FALSE(avi.IsCompressed());
    avi.CloseAVI();
    EXPECT_EQ(handler(), QByteArray("DIB "));

    answers = { { true, { AVICompressionOptions::MotionJPEG, 40 } } };
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 8, 8, 24, true, true), 1);
    EXPECT_TRUE(avi.IsCompressed());
    avi.CloseAVI();
    EXPECT_EQ(handler(), QByteArray("MJPG"));

    // Confirming full frames is an answer too, even where compression was required.
    answers = { { true, { AVICompressionOptions::FullFrames, 40 } } };
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 8, 8, 24, true, true), 1);
    EXPECT_FALSE(avi.IsCompressed());
    avi.CloseAVI();
    EXPECT_EQ(handler(), QByteArray("DIB "));

    // Without the ask flag the chooser is not consulted.
    ASSERT_EQ(avi.OpenNewAVI(path, 10, 8, 8, 24), 1);
    avi.CloseAVI();

    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0], AVICompressionOptions{});
    EXPECT_EQ(offered[1], AVICompressionOptions{}); // a cancel keeps what was there
    EXPECT_EQ(offered[3], (AVICompressionOptions{ AVICompressionOptions::MotionJPEG, 40 }));
}

// A codec that refuses the frame size fails the open like any other failure: nothing open, no file.
TEST(CAVIFileCompressed, ACodecThatRefusesTheFramesFailsTheOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.avi"));
    const ChooserScope chooser(Confirm(AVICompressionOptions::MPEG4));
    CAVIFile avi;
    EXPECT_EQ(avi.OpenNewAVI(path, 10, 9000, 2, 24, true), 0);
    EXPECT_FALSE(avi.IsOpen());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(avi.AppendFrame(SmoothFrame(4, 4, 0), 0, 0, 4, 4), 0);
}

} // namespace
