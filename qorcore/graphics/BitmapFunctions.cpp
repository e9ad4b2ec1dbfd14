/*
 * Smooths, scales and frames pictures, and moves them between files, DIB data and QImage. The
 * functions share no state; they check their input first and report failure as null or 0, except
 * for smoothing, which then does nothing. New pictures for scaling and stretching start out black
 * and are painted over. A BMP file takes two steps: loading checks it and yields a header with
 * pixel bytes, and the blit turns that pair into a picture, checking the sizes again because the
 * pair may come from elsewhere.
 */
#include "qorcore/graphics/BitmapFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <exception>

namespace {

QColor FromColorRef(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::unique_ptr<QImage> NewBitmap(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    auto bitmap = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    if (bitmap->isNull())
        return nullptr;
    // QImage leaves new pixels uninitialised; whatever the caller does not paint stays black.
    bitmap->fill(Qt::black);
    return bitmap;
}

// The image writer's format for a file name's extension; empty for one we do not write.
QByteArray ImageFormatForPath(const QString& path)
{
    // Only the part after the last dot counts, in lower case: "a.b.PNG" gives "png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return "tiff";
    return {};
}

} // namespace

void SmoothBitmap(QImage* bitmap, int passes)
{
    if (!bitmap || bitmap->isNull())
        return;
    // Three bytes a pixel put the same channel of the left and right neighbours at i - 3 and i +
    // 3. The result goes back to the bitmap's own format at the end.
    QImage work = bitmap->convertToFormat(QImage::Format_RGB888);
    // The outermost rows and columns lack a neighbour and keep their values, so a picture under
    // three pixels wide or high is not smoothed at all.
    const int w = work.width();
    const int h = work.height();
    for (int pass = 0; pass < passes; ++pass) {
        // The work is in place and runs through the rows in their stored order, bottom row first: the row below
        // and the pixel to the left already hold smoothed values when a pixel is smoothed.
        for (int y = h - 2; y >= 1; --y) {
            const uchar* below = work.constScanLine(y + 1);
            const uchar* above = work.constScanLine(y - 1);
            uchar* row = work.scanLine(y);
            for (int x = 1; x < w - 1; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int i = 3 * x + c;
                    const int sum = 2 * row[i - 3] + below[i - 3] + below[i] + below[i + 3] + above[i - 3] + above[i]
                                    + above[i + 3];
                    // The weights add up to eight, the left neighbour counting twice, so the shift
                    // is a mean rounded down and cannot exceed 255. With 80 on the left and 100 in
                    // the other six places, 760 >> 3 gives 95.
                    row[i] = uchar(sum >> 3);
                }
        }
    }
    *bitmap = work.convertToFormat(bitmap->format());
}

std::unique_ptr<QImage> ScaleBitmap(const QImage* bitmap, double factor)
{
    if (!bitmap || bitmap->isNull())
        return nullptr;
    // Both sides are cut to whole pixels: 5 x 3 at 0.5 becomes 2 x 1. A side that falls to 0 gives
    // null.
    auto result = NewBitmap(int(bitmap->width() * factor), int(bitmap->height() * factor));
    if (result) {
        QPainter painter(result.get());
        painter.drawImage(result->rect(), *bitmap);
    }
    return result;
}

std::unique_ptr<QImage> StretchBitmap(const QImage* bitmap, int width, int height, int stretchMethod, int alignMethod,
                                      COLORREF background, bool border, COLORREF borderColour)
{
    if (!bitmap || bitmap->isNull())
        return nullptr;
    auto result = NewBitmap(width, height);
    if (!result)
        return nullptr;
    QRect drawn(0, 0, width, height);
    QPainter painter(result.get());
    if (stretchMethod == BSM_STRETCH) {
        painter.drawImage(drawn, *bitmap);
    } else if (stretchMethod == BSM_KEEP_ASPECT) {
        // Painted first, so the bars beside or below the fitted picture show the background.
        painter.fillRect(result->rect(), FromColorRef(background));
        const double sw = bitmap->width();
        const double sh = bitmap->height();
        // A source relatively wider than the target is fitted to the width, another to the height.
        // For 200 x 100 into 100 x 100, 2 >= 1 gives s = 0.5 and a picture of 100 x 50, which
        // centring puts at y = 25.
        const double s = sw / sh >= double(width) / height ? width / sw : height / sh;
        const int dw = int(sw * s);
        const int dh = int(sh * s);
        int x = 0;
        int y = 0;
        if (alignMethod == BAM_CENTRE) {
            x = dw < width ? int((width - dw) * 0.5) : 0;
            y = dh < height ? int((height - dh) * 0.5) : 0;
        }
        drawn = QRect(x, y, dw, dh);
        painter.drawImage(drawn, *bitmap);
    }
    if (border) {
        // The border follows the drawn picture, not the whole target, and is clipped to the
        // target. The -1 makes the corner inclusive, as QRect expects: a picture at y = 25, 50
        // high, is framed from row 25 to row 74.
        const QRect frame(QPoint(std::max(drawn.left(), 0), std::max(drawn.top(), 0)),
                          QPoint(std::min(width, drawn.left() + drawn.width()) - 1,
                                 std::min(height, drawn.top() + drawn.height()) - 1));
        const QColor colour = FromColorRef(borderColour);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), colour);
        painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), colour);
        painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), colour);
        painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), colour);
    }
    return result;
}

int LoadBmpFile(const QString& path, std::unique_ptr<BITMAPINFO>& info, QByteArray& bits)
{
    // Cleared before anything can fail, so every early return leaves both empty; they are filled
    // only after the last check.
    info.reset();
    bits.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    uchar fileHeader[14];
    auto header = std::make_unique<BITMAPINFO>();
    BITMAPINFOHEADER& h = header->bmiHeader;
    // The order of the conditions matters: the second read carries on at byte 14, right behind the
    // file header.
    if (file.read(reinterpret_cast<char*>(fileHeader), 14) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M'
        || file.read(reinterpret_cast<char*>(&h), 40) != 40 || h.biSize != 40 || h.biPlanes != 1)
        return 0;
    // A count of 0 stands for the full table of the depth: 256 colours at 8 bits, none at 24.
    const quint32 colours = h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount < 16 ? 1u << h.biBitCount : 0u);
    // The header's own counts are only the file's word: the table must fit the header's room and the pixel bytes
    // must cover the rows the header describes, or a later reader of the rows runs past the block.
    const qint64 rows = Dib::ImageBytes(h.biWidth, qAbs(qint64(h.biHeight)), h.biBitCount);
    if (colours > 256 || rows < 0)
        return 0;
    const qint64 tableBytes = 4 * qint64(colours);
    if (file.read(reinterpret_cast<char*>(header->bmiColors), tableBytes) != tableBytes)
        return 0;
    // A stored size of 0 is allowed, and the computed row bytes then stand in for it.
    const qint64 pixelBytes = h.biSizeImage != 0 ? qint64(h.biSizeImage) : rows;
    // Widened before shifting, so a high top byte cannot turn the offset negative. The bytes 36 04
    // 00 00 give 1078, which is 14 + 40 + 1024, the start of the pixels behind a 256-colour table.
    const qint64 offset = qint64(fileHeader[10]) | qint64(fileHeader[11]) << 8 | qint64(fileHeader[12]) << 16
                          | qint64(fileHeader[13]) << 24;
    // The sizes are held against the real file length before the read, so a false size in the
    // header does not cause a huge allocation.
    if (pixelBytes < rows || offset > file.size() || pixelBytes > file.size() - offset || !file.seek(offset))
        return 0;
    QByteArray pixels = file.read(pixelBytes);
    if (pixels.size() != pixelBytes)
        return 0;
    info = std::move(header);
    bits = std::move(pixels);
    return 1;
}

std::unique_ptr<QImage> BlitDiBitmapToBitmap(const BITMAPINFO* info, const QByteArray& bits, const CDC*)
{
    // The byte count worked out below holds only for uncompressed rows.
    if (!info || info->bmiHeader.biCompression != BI_RGB)
        return nullptr;
    // A copy, because the height's sign is changed below and the caller's header must stay as it
    // is.
    BITMAPINFO upright = *info;
    const bool topDown = upright.bmiHeader.biHeight < 0;
    if (topDown)
        upright.bmiHeader.biHeight = -upright.bmiHeader.biHeight;
    const BITMAPINFOHEADER& h = upright.bmiHeader;
    const qint64 needed = Dib::ImageBytes(h.biWidth, h.biHeight, h.biBitCount);
    if (needed < 0 || bits.size() < needed)
        return nullptr;
    QImage image = Dib::ToImage(upright, reinterpret_cast<const BYTE*>(bits.constData()));
    if (image.isNull())
        return nullptr;
    // A negative height means the top row is stored first. Read with a positive height, as
    // bottom-up, such a picture comes out upside down, and the vertical mirroring sets it right.
    return std::make_unique<QImage>(topDown ? image.mirrored(false, true) : image);
}

int SaveImageFile(const QImage* bitmap, const QString& path)
{
    if (!bitmap || bitmap->isNull())
        return 0;
    // Settled before the file is opened, so an unknown extension touches nothing on disk.
    const QByteArray format = ImageFormatForPath(path);
    if (format.isEmpty())
        return 0;
    try {
        // The file is replaced only once the new one is complete; a failed write leaves the old one (or none).
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        QImageWriter writer(&file, format);
        if (!writer.write(*bitmap)) {
            file.cancelWriting();
            return 0;
        }
        // The new file takes the path's name only here, so a failure to commit counts as a failed
        // save.
        return file.commit() ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
