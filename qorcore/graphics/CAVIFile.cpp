#include "qorcore/graphics/CAVIFile.h"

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
constexpr qint64 kTotalFramesAt = 12 + 12 + 8 + 16;              // RIFF, LIST hdrl, 'avih' chunk, 4 fields
constexpr qint64 kStreamLengthAt = 12 + 12 + 8 + kMainHeaderBytes + 12 + 8 + 32;

class Writer
{
public:
    void FourCC(const char* code) { m_bytes.append(code, 4); }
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
    // No chooser to ask: the answer is "cancelled".
    if (askForCompression && compressionRequired)
        return 0;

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
    m_index.clear();
    if (!WriteHeaders()) {
        Discard();
        return 0;
    }
    return 1;
}

bool CAVIFile::WriteHeaders()
{
    const quint32 strlBytes = 4 + 8 + kStreamHeaderBytes + 8 + kBitmapHeaderBytes;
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
    w.U32(quint32(qMin<qint64>(qint64(m_frameBytes) * m_framesPerSecond, 0xFFFFFFFF)));
    w.U32(0);            // padding granularity
    w.U32(kAviHasIndex); // flags
    w.U32(0);            // total frames, patched on close
    w.U32(0);            // initial frames
    w.U32(1);            // streams
    w.U32(quint32(m_frameBytes));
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
    w.FourCC("DIB ");
    w.U32(0);          // flags
    w.U16(0);          // priority
    w.U16(0);          // language
    w.U32(0);          // initial frames
    w.U32(1);          // scale
    w.U32(quint32(m_framesPerSecond)); // rate
    w.U32(0);          // start
    w.U32(0);          // length, patched on close
    w.U32(quint32(m_frameBytes));
    w.U32(0xFFFFFFFF); // quality: the default
    w.U32(0);          // sample size: frames vary in principle
    w.U16(0);
    w.U16(0);
    w.U16(quint16(m_width));
    w.U16(quint16(m_height));

    w.FourCC("strf");
    w.U32(kBitmapHeaderBytes);
    w.U32(kBitmapHeaderBytes);
    w.U32(quint32(m_width));
    w.U32(quint32(m_height)); // positive: rows bottom-up
    w.U16(1);
    w.U16(quint16(m_bitsPerPixel));
    w.U32(0); // BI_RGB
    w.U32(quint32(m_frameBytes));
    for (int i = 0; i < 4; ++i)
        w.U32(0);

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
    const qint64 chunkBytes = 8 + m_frameBytes + (m_frameBytes & 1);
    if (m_file->pos() + chunkBytes + m_index.size() + 16 + 8 > kMaxFileBytes)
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

    const qint64 offset = m_file->pos() - m_moviStart;
    Writer chunk;
    chunk.FourCC("00db");
    chunk.U32(quint32(m_frameBytes));
    QByteArray bytes = chunk.Bytes() + pixels;
    if (m_frameBytes & 1)
        bytes.append('\0');
    if (m_file->write(bytes) != bytes.size())
        return 0;

    Writer entry;
    entry.FourCC("00db");
    entry.U32(kKeyFrame);
    entry.U32(quint32(offset));
    entry.U32(quint32(m_frameBytes));
    m_index.append(entry.Bytes());
    ++m_framesWritten;
    return 1;
}

void CAVIFile::CloseAVI()
{
    if (!m_file)
        return;
    QSaveFile& file = *m_file;
    const qint64 moviEnd = file.pos();
    Writer idx;
    idx.FourCC("idx1");
    idx.U32(quint32(m_index.size()));
    bool ok = file.write(idx.Bytes()) == idx.Bytes().size() && file.write(m_index) == m_index.size();
    const qint64 end = file.pos();
    ok = ok && WriteU32At(file, kRiffSizeAt, quint32(end - 8)) &&
         WriteU32At(file, m_moviStart - 4, quint32(moviEnd - m_moviStart)) &&
         WriteU32At(file, kTotalFramesAt, quint32(m_framesWritten)) &&
         WriteU32At(file, kStreamLengthAt, quint32(m_framesWritten));
    if (ok)
        file.commit();
    Discard();
}

void CAVIFile::Discard()
{
    // A save file that was not committed removes its temporary file and leaves the name as it was.
    m_file.reset();
    m_index.clear();
}
