#pragma once
// The small drawing layer the imaging classes work on: device-independent bitmaps in the BMP file's byte layout
// (bottom-up rows padded to four bytes, blue-green-red pixels, the 40-byte header and a 256-entry colour table),
// device contexts that are a picture surface with the extent of the window that owns them, and images. Pictures
// come from and go to QImage; the byte layout stays that of the stored forms, so no stored byte depends on Qt.
#include "platform/Types.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>

struct BITMAPINFOHEADER
{
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct RGBQUAD
{
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// The header with room for the largest colour table.
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the stored header is 40 bytes");
static_assert(sizeof(BITMAPINFO) == 1064, "the stored header with its colour table is 1064 bytes");

constexpr DWORD BI_RGB = 0;
// Colours as 0x00BBGGRR.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}

namespace Dib {

// Bytes of one row, padded to four.
constexpr qint64 RowBytes(qint64 width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

// The largest pixel block taken from a file or a peer: far above any screen, far below what would exhaust memory.
constexpr qint64 kMaxImageBytes = qint64(1) << 28;

// The pixel bytes of a bottom-up DIB of that geometry, or -1 when the geometry is not one a DIB can have here
// (width and height above 0, a known bit count, no more than kMaxImageBytes).
qint64 ImageBytes(qint64 width, qint64 height, int bitCount);

// Fills a header for an uncompressed bottom-up DIB; the colour table is cleared.
void FillHeader(BITMAPINFO& info, int width, int height, int bitCount);

// The DIB as a picture (RGB32). The bits must hold the header's image size; colour tables apply at 8 bits and
// fewer, 16 bits are 5-5-5.
QImage ToImage(const BITMAPINFO& info, const BYTE* bits);

// Copies the source rectangle of a picture into the DIB at the destination (x, y counted from the top), clipped
// to both; the parts of the rectangle outside the picture become black. Writes 16, 24 and 32-bit DIBs only.
bool CopyFromImage(const QImage& source, const QRect& from, const BITMAPINFO& info, BYTE* bits, QPoint to);

} // namespace Dib

// A device context: a picture surface to read from and paint on, the stretch mode used when painting with scaling,
// and the extent of the window that owns it (the surface's own extent when no window does).
class CDC
{
public:
    enum StretchMode { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

    CDC() = default;
    explicit CDC(QImage surface, QSize windowSize = QSize());

    // The whole screen as it is shown now; null when the process has no screen.
    static std::unique_ptr<CDC> CreateDisplayDC();

    bool IsAttached() const { return !m_surface.isNull(); }
    QImage& Surface() { return m_surface; }
    const QImage& Surface() const { return m_surface; }
    QSize WindowSize() const { return m_windowSize.isValid() ? m_windowSize : m_surface.size(); }

    int GetStretchBltMode() const { return m_stretchMode; }
    // Returns the previous mode.
    int SetStretchBltMode(int mode);

private:
    QImage m_surface;
    QSize m_windowSize;
    int m_stretchMode = BLACKONWHITE;
};

// A picture with a bit depth, as the class library's image class: empty until created or loaded.
class CImage
{
public:
    // False for a size below 1 or a depth other than 1, 8, 16, 24 or 32; the old picture is kept then.
    bool Create(int width, int height, int bpp);
    void Destroy();
    bool IsNull() const { return m_image.isNull(); }
    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    int GetBPP() const { return IsNull() ? 0 : m_bpp; }

    const QImage& Image() const { return m_image; }
    // Takes a picture over; its depth follows from its format (32 with alpha or as 32-bit, 24 otherwise).
    void Attach(const QImage& image);
    // Paints the picture onto the surface with its top-left at the origin of the image's own coordinates.
    void SetPixels(const QImage& picture);

    // A picture read from encoded bytes keeps them until it changes, so storing it again writes the same bytes
    // (re-encoding a JPEG would lose a little more of it every time a batch is passed on).
    void AttachEncoded(const QImage& image, const QByteArray& encoded, const QByteArray& format);
    const QByteArray& EncodedBytes() const { return m_encoded; }
    const QByteArray& EncodedFormat() const { return m_encodedFormat; }

private:
    QImage m_image;
    int m_bpp = 0;
    QByteArray m_encoded;
    QByteArray m_encodedFormat;
};
