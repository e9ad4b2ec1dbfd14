#include "qorcore/graphics/CAVIFile.h"

#include "qorcore/graphics/AVIVideoEncoder.h"

#include <QImage>
#include <QSaveFile>
#include <QtEndian>

namespace {

// AVI 1.0 keeps sizes and offsets in 32 bits and many readers stop at 1 GiB; a recording stops growing there.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
constexpr quint32 kAviHasIndex = 0x10;
constexpr quint32 kKeyFrame = 0x10;
constexpr int kMainHeaderBytes = 56;
constexpr int kStreamHeaderBytes = 56;
constexpr int kBitmapHeaderBytes = 40;
// Offsets of the fields patched when the recording closes.
constexpr qint64 kRiffSizeAt = 4;
constexpr qint64 kMainHeaderAt = 12 + 12 + 8; // RIFF, LIST hdrl, 'avih' chunk
constexpr qint64 kMaxBytesPerSecAt = kMainHeaderAt + 4;
constexpr qint64 kTotalFramesAt = kMainHeaderAt + 16;
constexpr qint64 kMainBufferSizeAt = kMainHeaderAt + 28;
constexpr qint64 kStreamLengthAt = kMainHeaderAt + kMainHeaderBytes + 12 + 8 + 32;
constexpr qint64 kStreamBufferSizeAt = kStreamLengthAt + 4;

class Writer
{
public:
    void FourCC(const char* code) { m_bytes.append(code, 4); }
    void Bytes(const QByteArray& bytes) { m_bytes.append(bytes); }
    void U32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void U16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_bytes.append(b, 2);
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

bool WriteU32At(QSaveFile& file, qint64 offset, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    return file.seek(offset) && file.write(b, 4) == 4;
}

} // namespace

CAVIFile::CAVIFile() = default;

CAVIFile::~CAVIFile()
{
    CloseAVI();
}

qint64 CAVIFile::FrameBytes(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return -1;
    const qint64 bytes = ((qint64(width) * bitsPerPixel + 31) / 32) * 4 * height;
    return bytes < kMaxFileBytes ? bytes : -1;
}

int CAVIFile::OpenNewAVI(const QString& path, int framesPerSecond, int width, int height, int bitsPerPixel,
                         bool askForCompression, bool compressionRequired)
{
    CloseAVI();
    const qint64 frameBytes = FrameBytes(width, height, bitsPerPixel);
    if (framesPerSecond <= 0 || frameBytes < 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return 0;

    AVICompressionOptions use; // full frames unless the user confirms something else
    if (askForCompression) {
        AVICompressionOptions chosen = m_compression;
        if (ChooseAVICompression(chosen))
            use = m_compression = chosen;
        else if (compressionRequired)
            return 0;
    }
    QByteArray extradata;
    if (use.codec != AVICompressionOptions::FullFrames) {
        m_encoder = std::make_unique<AVIVideoEncoder>();
        if (!m_encoder->Open(use, width, height, bitsPerPixel, framesPerSecond)) {
            Discard();
            return 0;
        }
        extradata = m_encoder->Extradata();
    }

    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        Discard();
        return 0;
    }
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_framesPerSecond = framesPerSecond;
    m_frameBytes = int(frameBytes);
    m_frameCounter = 0;
    m_framesWritten = 0;
    m_largestChunk = 0;
    m_index.clear();
    if (!WriteHeaders(AVICodecDescription(use.codec), extradata)) {
        Discard();
        return 0;
    }
    return 1;
}

bool CAVIFile::WriteHeaders(const AVICodecInfo& codec, const QByteArray& extradata)
{
    const bool compressed = m_encoder != nullptr;
    // Compressed streams name the decoded picture's depth and size; full frames are the frame buffer itself.
    const int bitCount = codec.bitCount > 0 ? codec.bitCount : m_bitsPerPixel;
    const quint32 imageBytes = quint32(FrameBytes(m_width, m_height, bitCount));
    // Full frames all have one size; a compressed stream's largest chunk is known only at the end.
    const quint32 bufferBytes = compressed ? 0 : quint32(m_frameBytes);
    const quint32 strfBytes = quint32(kBitmapHeaderBytes + extradata.size());
    const quint32 strlBytes = 4 + 8 + kStreamHeaderBytes + 8 + strfBytes + (strfBytes & 1);
    const quint32 hdrlBytes = 4 + 8 + kMainHeaderBytes + 8 + strlBytes;
    Writer w;
    w.FourCC("RIFF");
    w.U32(0); // patched on close
    w.FourCC("AVI ");
    w.FourCC("LIST");
    w.U32(hdrlBytes);
    w.FourCC("hdrl");

    w.FourCC("avih");
    w.U32(kMainHeaderBytes);
    w.U32(quint32(1000000 / m_framesPerSecond));
    w.U32(quint32(qMin<qint64>(qint64(bufferBytes) * m_framesPerSecond, 0xFFFFFFFF)));
    w.U32(0);            // padding granularity
    w.U32(kAviHasIndex); // flags
    w.U32(0);            // total frames, patched on close
    w.U32(0);            // initial frames
    w.U32(1);            // streams
    w.U32(bufferBytes);
    w.U32(quint32(m_width));
    w.U32(quint32(m_height));
    for (int i = 0; i < 4; ++i)
        w.U32(0);

    w.FourCC("LIST");
    w.U32(strlBytes);
    w.FourCC("strl");
    w.FourCC("strh");
    w.U32(kStreamHeaderBytes);
    w.FourCC("vids");
    w.FourCC(codec.fourcc);
    w.U32(0);                          // flags
    w.U16(0);                          // priority
    w.U16(0);                          // language
    w.U32(0);                          // initial frames
    w.U32(1);                          // scale
    w.U32(quint32(m_framesPerSecond)); // rate
    w.U32(0);                          // start
    w.U32(0);                          // length, patched on close
    w.U32(bufferBytes);
    w.U32(0xFFFFFFFF); // quality: the default
    w.U32(0);          // sample size: frames vary in principle
    w.U16(0);
    w.U16(0);
    w.U16(quint16(m_width));
    w.U16(quint16(m_height));

    w.FourCC("strf");
    w.U32(strfBytes);
    w.U32(strfBytes); // the bitmap header's size counts the codec's data that follows it
    w.U32(quint32(m_width));
    w.U32(quint32(m_height)); // positive: full frames are bottom-up, compressed ones as their codec has them
    w.U16(1);
    w.U16(quint16(bitCount));
    if (compressed)
        w.FourCC(codec.fourcc);
    else
        w.U32(0); // BI_RGB
    w.U32(imageBytes);
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.Bytes(extradata);
    if (strfBytes & 1)
        w.Bytes(QByteArray(1, '\0'));

    w.FourCC("LIST");
    w.U32(0); // patched on close
    m_moviStart = w.Bytes().size();
    w.FourCC("movi");
    return m_file->write(w.Bytes()) == w.Bytes().size();
}

int CAVIFile::AppendFrame(const QImage& source, int x, int y, int width, int height)
{
    if (!m_file)
        return 0;
    ++m_frameCounter;
    if (source.isNull() || width <= 0 || height <= 0)
        return 0;

    // Nearest source pixel for each frame pixel, as a colour-on-colour stretch picks it.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int bytesPerPixel = m_bitsPerPixel / 8;
    const int stride = m_frameBytes / m_height;
    QByteArray pixels(m_frameBytes, '\0');
    for (int row = 0; row < m_height; ++row) {
        const int sy = y + int(qint64(m_height - 1 - row) * height / m_height); // rows bottom-up
        char* out = pixels.data() + qint64(row) * stride;
        if (sy < 0 || sy >= image.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
        for (int i = 0; i < m_width; ++i) {
            const int sx = x + int(qint64(i) * width / m_width);
            const QRgb c = sx >= 0 && sx < image.width() ? in[sx] : 0;
            char* p = out + qint64(i) * bytesPerPixel;
            p[0] = char(qBlue(c));
            p[1] = char(qGreen(c));
            p[2] = char(qRed(c));
            if (bytesPerPixel == 4)
                p[3] = char(qAlpha(c));
        }
    }

    if (!m_encoder)
        return WriteChunk(pixels, true) ? 1 : 0;
    std::vector<AVIVideoEncoder::Packet> packets;
    bool written = m_encoder->Encode(reinterpret_cast<const unsigned char*>(pixels.constData()), stride, packets);
    for (const AVIVideoEncoder::Packet& packet : packets)
        written = WriteChunk(packet.bytes, packet.key) && written;
    return written ? 1 : 0;
}

bool CAVIFile::WriteChunk(const QByteArray& data, bool key)
{
    const quint32 size = quint32(data.size());
    const qint64 padded = size + (size & 1);
    if (m_file->pos() + 8 + padded + m_index.size() + 16 + 8 > kMaxFileBytes)
        return false;
    const char* code = m_encoder ? "00dc" : "00db";
    const qint64 offset = m_file->pos() - m_moviStart;
    Writer chunk;
    chunk.FourCC(code);
    chunk.U32(size);
    chunk.Bytes(data);
    if (size & 1)
        chunk.Bytes(QByteArray(1, '\0'));
    if (m_file->write(chunk.Bytes()) != chunk.Bytes().size())
        return false;

    Writer entry;
    entry.FourCC(code);
    entry.U32(key ? kKeyFrame : 0);
    entry.U32(quint32(offset));
    entry.U32(size);
    m_index.append(entry.Bytes());
    ++m_framesWritten;
    m_largestChunk = qMax(m_largestChunk, size);
    return true;
}

void CAVIFile::CloseAVI()
{
    if (!m_file)
        return;
    QSaveFile& file = *m_file;
    if (m_encoder) {
        // What the codec still holds belongs at the end of the stream; a failure there loses only those frames.
        std::vector<AVIVideoEncoder::Packet> packets;
        m_encoder->Flush(packets);
        for (const AVIVideoEncoder::Packet& packet : packets)
            WriteChunk(packet.bytes, packet.key);
    }
    const qint64 moviEnd = file.pos();
    Writer idx;
    idx.FourCC("idx1");
    idx.U32(quint32(m_index.size()));
    bool ok = file.write(idx.Bytes()) == idx.Bytes().size() && file.write(m_index) == m_index.size();
    const qint64 end = file.pos();
    ok = ok && WriteU32At(file, kRiffSizeAt, quint32(end - 8))
         && WriteU32At(file, m_moviStart - 4, quint32(moviEnd - m_moviStart))
         && WriteU32At(file, kTotalFramesAt, quint32(m_framesWritten))
         && WriteU32At(file, kStreamLengthAt, quint32(m_framesWritten)) && PatchBufferSizes();
    if (ok)
        file.commit();
    Discard();
}

bool CAVIFile::PatchBufferSizes()
{
    // A reader allocates the suggested size once: it must hold the largest chunk.
    if (!m_encoder)
        return true;
    QSaveFile& file = *m_file;
    const quint32 bytesPerSecond = quint32(qMin<qint64>(qint64(m_largestChunk) * m_framesPerSecond, 0xFFFFFFFF));
    return WriteU32At(file, kMaxBytesPerSecAt, bytesPerSecond) && WriteU32At(file, kMainBufferSizeAt, m_largestChunk)
           && WriteU32At(file, kStreamBufferSizeAt, m_largestChunk);
}

void CAVIFile::Discard()
{
    // A save file that was not committed removes its temporary file and leaves the name as it was.
    m_file.reset();
    m_encoder.reset();
    m_index.clear();
}
