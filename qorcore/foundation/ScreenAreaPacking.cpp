/*
 * Captures a rectangle of a drawing context as a bitmap, and draws it back, saves it as a BMP file
 * or sends it through an archive. CImagePacker owns one CDibSection, which holds header and
 * pixels; m_packed tells whether that picture may be used, and the packer's methods other than
 * capture and loading refuse to work without it. New pictures enter through CDibSection::Adopt,
 * both from PrepareSurface and from the archive, where header and length are checked before any
 * pixel is read.
 */
#include "qorcore/foundation/ScreenAreaPacking.h"

#include <QPainter>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

IMPLEMENT_SERIAL(CDibSection, CObject, 0)
IMPLEMENT_SERIAL(CImagePacker, CObject, 0)

// The headers are written as their bytes in memory, which is the stored form on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the bitmap headers are stored in memory order");

namespace {

constexpr BYTE kDibVersion = 0;

// The pixels that a stored header announces, or the archive exception when the header and the announced length
// do not describe the same bottom-up picture: a peer's sizes never reach an allocation unchecked, and a stream
// is never left part-read.
qint64 CheckedImageLength(CArchive& ar, const BITMAPINFOHEADER& h, qint64 storedLength)
{
    // DIB rows are padded to four bytes, so a 24-bit picture 3 wide and 2 high needs 12 bytes a
    // row and 24 in all. A header or length announcing another number is refused.
    const qint64 expected = Dib::ImageBytes(h.biWidth, h.biHeight, h.biBitCount);
    if (expected < 0 || h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB
        || qint64(h.biSizeImage) != expected || storedLength != expected)
        ar.Fail(CArchiveException::genericException);
    return expected;
}

std::vector<BYTE> ReadPixels(CArchive& ar, qint64 length)
{
    const QByteArray block = ar.ReadBlock(quint64(length)); // grows as the bytes arrive
    return std::vector<BYTE>(block.begin(), block.end());
}

} // namespace

// ---- CDibSection

// The surface is a plain memory picture: it needs nothing of the context it is made for.
CDibSection::CDibSection(const CDC*) {}

CDibSection::~CDibSection() = default;

// A source without a surface leaves this picture as it is instead of emptying it, and so does a
// failed allocation.
CDibSection& CDibSection::operator=(const CDibSection& other)
{
    if (this == &other || !other.HasSurface())
        return *this;
    if (PrepareSurface(other.GetSize(), WORD(other.m_depth)))
        m_bits = other.m_bits;
    return *this;
}

// A surface that already has this size and depth is kept with its old pixels; otherwise the new
// one starts with zero bytes. On a result of 0 the previous surface is still there, since Adopt is
// reached only after the allocation.
int CDibSection::PrepareSurface(const QSize& size, WORD depth)
{
    if (HasSurface() && size.width() == m_width && size.height() == m_height && depth == m_depth)
        return 1;
    const qint64 bytes = Dib::ImageBytes(size.width(), size.height(), depth);
    if (bytes < 0)
        return 0;
    BITMAPINFO info;
    Dib::FillHeader(info, size.width(), size.height(), depth);
    std::vector<BYTE> bits;
    try {
        bits.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return Adopt(info.bmiHeader, std::move(bits)) ? 1 : 0;
}

// Header, pixels and the separately kept size and depth change together here, after the pixel
// count has been found to fit the header. On false nothing has changed.
bool CDibSection::Adopt(const BITMAPINFOHEADER& header, std::vector<BYTE> bits)
{
    if (Dib::ImageBytes(header.biWidth, header.biHeight, header.biBitCount) != qint64(bits.size()))
        return false;
    // Clears the colour table as well, so no entries of the previous picture remain behind the new
    // header.
    m_info = BITMAPINFO{};
    m_info.bmiHeader = header;
    m_bits = std::move(bits);
    m_depth = header.biBitCount;
    m_width = header.biWidth;
    m_height = header.biHeight;
    return true;
}

int CDibSection::Resize(const QSize& size)
{
    if (!HasSurface())
        return 0;
    if (size == GetSize())
        return 1;
    // A new memory context stretches with its default mode, which keeps whole pixels.
    const QImage scaled = ToImage().scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Scaling comes before PrepareSurface, which replaces the pixels that are being scaled.
    if (scaled.isNull() || !PrepareSurface(size, WORD(m_depth)))
        return 0;
    return Dib::CopyFromImage(scaled, scaled.rect(), m_info, GetBits(), QPoint(0, 0)) ? 1 : 0;
}

QImage CDibSection::ToImage() const
{
    return HasSurface() ? Dib::ToImage(m_info, GetBits()) : QImage();
}

// Copies into the surface as prepared beforehand, with the source's top left corner landing at (0,
// 0); it does not make or resize the surface itself.
bool CDibSection::BitBltFrom(const CDC& dc, const QRect& source)
{
    if (!HasSurface() || !dc.IsAttached())
        return false;
    return Dib::CopyFromImage(dc.Surface(), source, m_info, GetBits(), QPoint(0, 0));
}

// A stream that says it has no bitmap leaves the present surface unchanged. Otherwise header and
// pixels are read completely before Adopt, so an archive exception on the way also leaves the old
// picture whole.
void CDibSection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kDibVersion << BYTE(HasSurface() ? 1 : 0);
        if (HasSurface()) {
            ar.Write(&m_info.bmiHeader, sizeof(BITMAPINFOHEADER));
            ar.Write(m_bits.data(), qint64(m_bits.size()));
        }
        return;
    }
    BYTE version = 0;
    BYTE hasBitmap = 0;
    ar >> version >> hasBitmap;
    if (hasBitmap == 0)
        return;
    BITMAPINFOHEADER header;
    ar.ReadExact(&header, sizeof header);
    // This stream has no length field of its own, so the header's size serves as the stored
    // length.
    const qint64 length = CheckedImageLength(ar, header, header.biSizeImage);
    std::vector<BYTE> bits = ReadPixels(ar, length);
    Adopt(header, std::move(bits));
}

// ---- CImagePacker

CImagePacker::CImagePacker() : m_dib(std::make_unique<CDibSection>()) {}

CImagePacker::~CImagePacker() = default;

// The flag is cleared first, so after a failed capture an older picture is not drawn or saved as
// if it were the new one. At 24 bits a pixel the picture needs no colour table.
int CImagePacker::PackFromDC(const CDC* dc, const QRect& rect)
{
    m_packed = 0;
    if (!m_dib || !dc || !dc->IsAttached())
        return 0;
    if (!m_dib->PrepareSurface(rect.size(), 24) || !m_dib->BitBltFrom(*dc, rect))
        return 0;
    m_packed = 1;
    return 1;
}

// With fit set, the picture is stretched to the rectangle. Without it, only the rectangle's top
// left corner counts: the picture keeps its own size and the window around it is painted white.
int CImagePacker::UnpackToDC(CDC* dc, const QRect& rect, int stretchMode, int fit)
{
    if (!m_dib || !m_packed || !dc || !dc->IsAttached())
        return 0;
    const int oldMode = dc->SetStretchBltMode(stretchMode);
    const QSize image = m_dib->GetSize();
    const QRect target = fit ? rect : QRect(rect.topLeft(), image);
    QPainter painter(&dc->Surface());
    if (!fit) {
        // In a 100 by 80 window, a 30 by 40 picture at (10, 20) gets a left strip 10 wide, a right
        // strip from x = 40, a top strip 20 high and a bottom strip from y = 60. A strip without
        // width or height is skipped.
        const QSize window = dc->WindowSize();
        const int w = window.width();
        const int h = window.height();
        if (rect.left() > 0)
            painter.fillRect(QRect(0, 0, rect.left(), h), Qt::white);
        const int right = rect.left() + image.width();
        if (right < w)
            painter.fillRect(QRect(right, 0, w - right, h), Qt::white);
        if (rect.top() > 0)
            painter.fillRect(QRect(0, 0, w, rect.top()), Qt::white);
        const int bottom = rect.top() + image.height();
        if (bottom < h)
            painter.fillRect(QRect(0, bottom, w, h - bottom), Qt::white);
    }
    // Pixels are blended only in HALFTONE mode; other modes keep whole pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretchMode == CDC::HALFTONE);
    painter.drawImage(target, m_dib->ToImage());
    painter.end();
    dc->SetStretchBltMode(oldMode);
    return 1;
}

int CImagePacker::GetImageSize(QSize& size) const
{
    if (!m_dib || !m_packed)
        return 0;
    size = m_dib->GetSize();
    return 1;
}

int CImagePacker::GetBPP(int& bpp) const
{
    if (!m_dib || !m_packed)
        return 0;
    bpp = m_dib->GetDepth();
    return 1;
}

int CImagePacker::SaveImageToBMPFile(const QString& path) const
{
    if (!m_dib || !m_packed)
        return 0;
    return SaveBmpFileFromDIB(path, &m_dib->GetInfo(), m_dib->GetBits());
}

int CImagePacker::SaveBmpFileFromDIB(const QString& path, const BITMAPINFO* info, const BYTE* bits)
{
    if (!info || !bits)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A colour count of zero means the full table for depths below 16: 8 bits give 256 entries, 24
    // bits give none.
    const quint32 colours = h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount < 16 ? 1u << h.biBitCount : 0u);
    const qint64 pixelBytes = Dib::ImageBytes(h.biWidth, h.biHeight, h.biBitCount);
    if (colours > 256 || pixelBytes < 0) // the table and the pixels must lie inside what the header describes
        return 0;
    // With 256 colours this is 40 + 1024 = 1064 bytes and the pixels start at 1078 in the file;
    // without a table they start at 54.
    const quint32 headerBytes = 40 + 4 * colours;
    uchar fileHeader[14] = { 'B', 'M' };
    // The file's whole size goes to offset 2 and the start of the pixels to offset 10; the
    // reserved bytes between them stay zero.
    qToLittleEndian(quint32(14 + headerBytes + pixelBytes), fileHeader + 2);
    qToLittleEndian(quint32(14 + headerBytes), fileHeader + 10);

    // Written beside the target and renamed over it only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    // The chain stops at the first short write, and the file under the final name is then left as
    // it was.
    const bool written = file.write(reinterpret_cast<const char*>(fileHeader), 14) == 14
                         && file.write(reinterpret_cast<const char*>(info), headerBytes) == qint64(headerBytes)
                         && file.write(reinterpret_cast<const char*>(bits), pixelBytes) == pixelBytes;
    if (!written) {
        file.cancelWriting();
        return 0;
    }
    return file.commit() ? 1 : 0;
}

// The order is version, packed flag, header length, header with table, image length and pixels;
// storing and loading have to stay in step.
void CImagePacker::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const bool packed = m_packed && m_dib && m_dib->HasSurface();
        ar << kDibVersion << int(packed ? 1 : 0);
        if (!packed)
            return;
        // The colour table travels as zeros; the receiver ignores it.
        BITMAPINFO info{};
        info.bmiHeader = m_dib->GetInfo().bmiHeader;
        ar << int(kHeaderLength);
        ar.Write(&info, kHeaderLength);
        ar << int(info.bmiHeader.biSizeImage);
        ar.Write(m_dib->GetBits(), info.bmiHeader.biSizeImage);
        return;
    }
    BYTE version = 0;
    int packed = 0;
    ar >> version >> packed;
    // Cleared before the rest is read, so an empty stream or an exception further on leaves the
    // packer without a usable picture.
    m_packed = 0;
    if (packed == 0)
        return;
    int headerLength = 0;
    ar >> headerLength;
    // Another length would shift every field after it, so reading stops here.
    if (headerLength != kHeaderLength)
        ar.Fail(CArchiveException::genericException);
    BITMAPINFO info;
    ar.ReadExact(&info, kHeaderLength);
    int imageLength = 0;
    ar >> imageLength;
    const qint64 length = CheckedImageLength(ar, info.bmiHeader, imageLength);
    std::vector<BYTE> bits = ReadPixels(ar, length);
    if (m_dib && m_dib->Adopt(info.bmiHeader, std::move(bits)))
        m_packed = 1;
}
