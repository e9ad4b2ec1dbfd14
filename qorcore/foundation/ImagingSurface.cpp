/*
 * Converts between bottom-up DIB bytes and QImage pixels, captures the screen and holds pictures
 * for drawing and storage. Both DIB conversions check the geometry through ImageBytes before they
 * touch a row, and both pass through RGB32. CImage pairs a QImage with its bit depth and, after
 * AttachEncoded, with the file bytes it came from; methods that change the pixels drop those
 * bytes, so that the two cannot disagree.
 */
#include "qorcore/foundation/ImagingSurface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstring>

namespace Dib {

namespace {

bool KnownBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

QRgb TableColour(const BITMAPINFO& info, int index)
{
    const RGBQUAD& q = info.bmiColors[index & 0xFF];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

} // namespace

qint64 ImageBytes(qint64 width, qint64 height, int bitCount)
{
    // The single limits come first so that RowBytes cannot overflow: 2^28 pixels of 32 bits are
    // 2^33 bits, well within 64-bit range.
    if (width <= 0 || height <= 0 || !KnownBitCount(bitCount) || width > kMaxImageBytes || height > kMaxImageBytes)
        return -1;
    const qint64 row = RowBytes(width, bitCount);
    // Dividing tests the limit before the product is formed. A 24-bit image 3 wide and 2 high has
    // 72 bits a row, padded to 12 bytes, and 24 bytes in all.
    if (row > kMaxImageBytes / height)
        return -1;
    return row * height;
}

void FillHeader(BITMAPINFO& info, int width, int height, int bitCount)
{
    info = BITMAPINFO{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(RowBytes(width, bitCount) * height);
}

QImage ToImage(const BITMAPINFO& info, const BYTE* bits)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int bpp = h.biBitCount;
    // A negative height, which marks a top-down DIB, fails this test as well and gives an empty
    // picture.
    if (!bits || ImageBytes(h.biWidth, h.biHeight, bpp) < 0)
        return {};
    const int width = h.biWidth;
    const int height = h.biHeight;
    const qint64 stride = RowBytes(width, bpp);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + stride * (height - 1 - y); // bottom row first
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            case 32:
            case 24: {
                const BYTE* p = row + qint64(x) * (bpp / 8);
                out[x] = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 16: {
                const int v = row[2 * x] | row[2 * x + 1] << 8;
                // Five bits are spread over 0 to 255, so 16 becomes 131; the shift by 3 in
                // CopyFromImage turns 131 back into 16.
                out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
                break;
            }
            case 8: out[x] = TableColour(info, row[x]); break;
            case 4: out[x] = TableColour(info, (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
            // The leftmost pixel is the highest bit: x = 9 reads bit 6 of the second byte.
            default: out[x] = TableColour(info, (row[x / 8] >> (7 - x % 8)) & 1); break;
            }
        }
    }
    return image;
}

bool CopyFromImage(const QImage& source, const QRect& from, const BITMAPINFO& info, BYTE* bits, QPoint to)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int bpp = h.biBitCount;
    // Pixels of 8 bits and fewer are table indices, not colours, so those depths are refused
    // before anything is written.
    if (!bits || (bpp != 16 && bpp != 24 && bpp != 32) || ImageBytes(h.biWidth, h.biHeight, bpp) < 0)
        return false;
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    const qint64 stride = RowBytes(h.biWidth, bpp);
    for (int dy = 0; dy < from.height(); ++dy) {
        // Rows and columns outside the DIB are skipped while the source position still follows dy
        // and dx, so clipping does not shift the picture: with to.y() at -2 the first two source
        // rows are left out.
        const int ty = to.y() + dy;
        if (ty < 0 || ty >= h.biHeight)
            continue;
        BYTE* row = bits + stride * (h.biHeight - 1 - ty);
        const int sy = from.top() + dy;
        for (int dx = 0; dx < from.width(); ++dx) {
            const int tx = to.x() + dx;
            if (tx < 0 || tx >= h.biWidth)
                continue;
            const int sx = from.left() + dx;
            // A null source is valid nowhere and so paints the rectangle black.
            const QRgb c = rgb.valid(sx, sy) ? rgb.pixel(sx, sy) : qRgb(0, 0, 0);
            if (bpp == 16) {
                const int v = (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3;
                row[2 * tx] = BYTE(v);
                row[2 * tx + 1] = BYTE(v >> 8);
            } else {
                BYTE* p = row + qint64(tx) * (bpp / 8);
                p[0] = BYTE(qBlue(c));
                p[1] = BYTE(qGreen(c));
                p[2] = BYTE(qRed(c));
                if (bpp == 32)
                    p[3] = 0;
            }
        }
    }
    return true;
}

} // namespace Dib

CDC::CDC(QImage surface, QSize windowSize) : m_surface(std::move(surface)), m_windowSize(windowSize) {}

std::unique_ptr<CDC> CDC::CreateDisplayDC()
{
    // Screens need a QGuiApplication; with a plain QCoreApplication, or none, the cast gives null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    QImage picture = screen->grabWindow(0).toImage();
    if (picture.isNull())
        return nullptr;
    return std::make_unique<CDC>(std::move(picture));
}

int CDC::SetStretchBltMode(int mode)
{
    const int old = m_stretchMode;
    m_stretchMode = mode;
    return old;
}

namespace {

QImage::Format FormatForDepth(int bpp)
{
    switch (bpp) {
    case 1: return QImage::Format_Mono;
    case 8: return QImage::Format_Grayscale8;
    case 16: return QImage::Format_RGB555;
    case 24: return QImage::Format_RGB888;
    case 32: return QImage::Format_RGB32;
    default: return QImage::Format_Invalid;
    }
}

} // namespace

bool CImage::Create(int width, int height, int bpp)
{
    const QImage::Format format = FormatForDepth(bpp);
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return false;
    QImage image(width, height, format);
    if (image.isNull())
        return false;
    // QImage leaves new pixels uninitialised, and SetPixels() keeps those its picture does not
    // cover.
    image.fill(0);
    m_image = std::move(image);
    m_bpp = bpp;
    // Old encoded bytes would otherwise be stored in place of the new picture.
    m_encoded.clear();
    m_encodedFormat.clear();
    return true;
}

void CImage::Destroy()
{
    m_image = QImage();
    m_bpp = 0;
    m_encoded.clear();
    m_encodedFormat.clear();
}

void CImage::Attach(const QImage& image)
{
    if (image.isNull()) {
        Destroy();
        return;
    }
    m_encoded.clear();
    m_encodedFormat.clear();
    // Alpha decides first: an indexed picture with a transparent table entry becomes 32-bit, one
    // without becomes 24-bit.
    if (image.hasAlphaChannel() || image.depth() == 32) {
        m_image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        m_bpp = 32;
    } else {
        m_image = image.convertToFormat(QImage::Format_RGB888);
        m_bpp = 24;
    }
}

void CImage::SetPixels(const QImage& picture)
{
    if (IsNull())
        return;
    QImage canvas = m_image.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), picture);
    }
    // Converted back to the old format, so that it keeps matching m_bpp.
    m_image = canvas.convertToFormat(m_image.format());
    m_encoded.clear();
    m_encodedFormat.clear();
}

void CImage::AttachEncoded(const QImage& image, const QByteArray& encoded, const QByteArray& format)
{
    Attach(image);
    // Attach() clears the encoded bytes, so they are set after it; a null picture leaves none.
    if (!IsNull()) {
        m_encoded = encoded;
        m_encodedFormat = format;
    }
}
