// Screen areas packed into DIB sections: stored forms against bytes worked out by hand, damaged streams, painting
// back with white bands, BMP files, and a capture of a real window.
#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/graphics/RemoteWndViewable.h"

#include "AddressSpaceCap.h"
#include "StoredFormTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using TestBytes::Hex;

namespace {

const QRgb kPackRed = qRgb(255, 0, 0);
const QRgb kPackGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

// A context whose surface is a 2 x 1 picture: red, then green.
CDC RedGreen()
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, kPackRed);
    picture.setPixel(1, 0, kPackGreen);
    return CDC(picture);
}

// The starting point of several tests: a packer whose stored form is kHeader2x1 and kPixels2x1.
// EXPECT is used because ASSERT returns without a value and would not compile in a function with a
// result.
std::unique_ptr<CImagePacker> PackedRedGreen()
{
    auto packer = std::make_unique<CImagePacker>();
    const CDC dc = RedGreen();
    EXPECT_EQ(packer->PackFromDC(&dc, QRect(0, 0, 2, 1)), 1);
    return packer;
}

// The 40-byte header of a bottom-up 24-bit DIB of 2 x 1: size 40, width 2, height 1, one plane, 24 bits, no
// compression, image size 8 (one row of 6 bytes padded to 8), the rest 0.
const char* kHeader2x1 = "28000000 02000000 01000000 0100 1800 00000000 08000000 00000000 00000000 00000000 00000000";
// Its pixels: blue-green-red order, red then green, two bytes of padding.
const char* kPixels2x1 = "0000ff 00ff00 0000";

// Builds a packed stream by hand, numbers in little-endian order: version byte 0, packed flag 1,
// header length 0x428 = 1064, the 40-byte header, a colour table of 256 * 4 = 1024 zero bytes, the
// image length and the rows. The pieces are separate hex strings, so a test can damage one field
// and keep the others intact.
QByteArray PackedForm(const char* header, const char* imageLength, const char* pixels)
{
    return Hex("00 01000000 28040000") + Hex(header) + QByteArray(1024, '\0') + Hex(imageLength) + Hex(pixels);
}

} // namespace

TEST(ScreenAreaPacking, StoredFormsAndRoundTrips)
{
    TestBytes::ExpectStoredForms({
        { "empty packer: version and packed 0", [] { return std::make_unique<CImagePacker>(); }, Hex("00 00000000") },
        { "2 x 1 area: header length 1064, the header with a zero colour table, the image length and the rows",
          [] { return PackedRedGreen(); }, PackedForm(kHeader2x1, "08000000", kPixels2x1) },
        { "empty DIB section", [] { return std::make_unique<CDibSection>(); }, Hex("00 00") },
        { "2 x 1 DIB section: has-bitmap 1, the 40-byte header and the rows",
          [] {
              auto dib = std::make_unique<CDibSection>();
              // PrepareSurface must come first, as it creates the bits that BitBltFrom copies
              // into. Unlike the packer, the section's stored form has no colour table and no
              // image length.
              dib->PrepareSurface(QSize(2, 1), 24);
              dib->BitBltFrom(RedGreen(), QRect(0, 0, 2, 1));
              return dib;
          },
          Hex("00 01") + Hex(kHeader2x1) + Hex(kPixels2x1) },
    });

    // Loading bytes written by hand, not ones stored a moment ago, keeps a matching mistake in
    // storing and loading from cancelling out.
    CImagePacker back;
    ASSERT_TRUE(TestBytes::LoadObject(PackedForm(kHeader2x1, "08000000", kPixels2x1), back));
    const QImage picture = back.GetDibSection()->ToImage();
    EXPECT_EQ(picture.pixel(0, 0), kPackRed);
    EXPECT_EQ(picture.pixel(1, 0), kPackGreen);
}

TEST(ScreenAreaPacking, SurfacesArePaddedRowsAndReusedAtTheSameSizeAndDepth)
{
    CDibSection dib;
    ASSERT_EQ(dib.PrepareSurface(QSize(3, 2), 24), 1);
    EXPECT_EQ(dib.GetInfo().bmiHeader.biSizeImage, 24u); // 3 pixels of 3 bytes padded to 12, twice
    const BYTE* bits = dib.GetBits();
    EXPECT_EQ(dib.PrepareSurface(QSize(3, 2), 24), 1);
    // An equal request keeps the same buffer, so pointers from GetBits stay usable across it.
    EXPECT_EQ(dib.GetBits(), bits);
    // An empty area is refused, and so is a depth of 7, which is no DIB bit count.
    EXPECT_EQ(dib.PrepareSurface(QSize(0, 2), 24), 0);
    EXPECT_EQ(dib.PrepareSurface(QSize(3, 2), 7), 0);
    EXPECT_EQ(dib.GetSize(), QSize(3, 2)); // a failed preparation keeps the old surface

    CDibSection small;
    ASSERT_EQ(small.PrepareSurface(QSize(2, 1), 24), 1);
    small.BitBltFrom(RedGreen(), QRect(0, 0, 2, 1));
    // Resize stretches the old content. Each source pixel becomes a 2 x 2 block, red in columns 0
    // and 1 and green in columns 2 and 3, and the two samples lie on either side of that border.
    ASSERT_EQ(small.Resize(QSize(4, 2)), 1);
    const QImage wide = small.ToImage();
    EXPECT_EQ(wide.pixel(1, 1), kPackRed);
    EXPECT_EQ(wide.pixel(2, 0), kPackGreen);

    // The target still has its 3 x 2 surface, so assignment has to take over the size as well as
    // the pixels.
    dib = small;
    EXPECT_EQ(dib.GetSize(), QSize(4, 2));
    EXPECT_EQ(dib.ToImage(), wide);
}

TEST(ScreenAreaPacking, DamagedStreamsAreRefusedAndLeaveNoImage)
{
    // Each case upsets a length or a header field, or ends the stream early. 0x427 is 1063, one
    // less than the required 1064; 0x17 is 23 bits; ffffffff read as a signed height is -1. In the
    // wrapping case a row takes 65536 * 3 = 196608 bytes and 65536 rows make 3 * 2^32, which is 0
    // in 32 bits, so the announced 0 would match a size computed in 32 bits.
    const struct
    {
        const char* what;
        QByteArray bytes;
        // Values that contradict each other or are not allowed give genericException; a stream
        // that ends before the announced data gives endOfFile.
        CArchiveException::Cause cause;
    } cases[] = {
        { "header length 1063", Hex("00 01000000 27040000") + QByteArray(1063, '\0'),
          CArchiveException::genericException },
        { "image length other than the header's", PackedForm(kHeader2x1, "07000000", "0000ff 00ff00 00"),
          CArchiveException::genericException },
        { "header image size other than the rows'",
          PackedForm("28000000 02000000 01000000 0100 1800 00000000 09000000 00000000 00000000 00000000 00000000",
                     "09000000", "0000ff 00ff00 0000 00"),
          CArchiveException::genericException },
        { "negative height",
          PackedForm("28000000 02000000 ffffffff 0100 1800 00000000 08000000 00000000 00000000 00000000 00000000",
                     "08000000", kPixels2x1),
          CArchiveException::genericException },
        { "unknown bit count",
          PackedForm("28000000 02000000 01000000 0100 1700 00000000 08000000 00000000 00000000 00000000 00000000",
                     "08000000", kPixels2x1),
          CArchiveException::genericException },
        { "sizes whose product wraps 32 bits (65536 x 65536 x 24 bits announces 0 bytes)",
          PackedForm("28000000 00000100 00000100 0100 1800 00000000 00000000 00000000 00000000 00000000 00000000",
                     "00000000", ""),
          CArchiveException::genericException },
        { "pixels cut short", PackedForm(kHeader2x1, "08000000", "0000ff"), CArchiveException::endOfFile },
        { "header cut short", Hex("00 01000000 28040000 28000000"), CArchiveException::endOfFile },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The packer starts with a good image. A fresh one would pass the IsPacked check below
        // even if a failed load left the old picture in place.
        std::unique_ptr<CImagePacker> packer = PackedRedGreen();
        try {
            TestBytes::LoadDamaged(c.bytes, *packer);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), c.cause);
        }
        EXPECT_FALSE(packer->IsPacked());
        // The odd starting value shows that a failing GetImageSize leaves its argument untouched.
        QSize size(-1, -1);
        EXPECT_EQ(packer->GetImageSize(size), 0);
        EXPECT_EQ(size, QSize(-1, -1));
    }

    CDibSection dib;
    // Three of the eight announced pixel bytes arrive. The surface must not survive half filled.
    EXPECT_THROW(TestBytes::LoadDamaged(Hex("00 01") + Hex(kHeader2x1) + Hex("0000ff"), dib), CArchiveException);
    EXPECT_FALSE(dib.HasSurface());
}

TEST(ScreenAreaPacking, AnnouncedPixelsAreNotSetAsideBeforeTheyArrive)
{
    // 8192 x 8192 at 24 bits announces 192 MiB; three bytes follow, through a pipe that cannot tell what remains.
    TestBytes::SequentialBytes pipe(
        PackedForm("28000000 00200000 00200000 0100 1800 00000000 0000000c 00000000 00000000 00000000 00000000",
                   "0000000c", "010203"));
    CArchive ar(&pipe, CArchive::load);
    CImagePacker packer;
    // The cap of 64 << 20 bytes, 64 MiB, is a third of what the header announces. Reserving the
    // full length would throw bad_alloc and end in the second handler, while a load that grows
    // with the bytes received meets the end of the stream first.
    AddressSpaceCap cap(quint64(64) << 20);
    try {
        packer.Serialize(ar);
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.cause(), CArchiveException::endOfFile);
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "the pixels were sized from the announced length";
    }
}

TEST(ScreenAreaPacking, PaintingAtImageSizeWhitensTheRestOfTheWindow)
{
    std::unique_ptr<CImagePacker> packer = PackedRedGreen();
    QImage surface(4, 3, QImage::Format_RGB32);
    // Blue tells three outcomes apart: picture pixels, whitened bands and pixels nobody touched.
    surface.fill(kBlue);
    CDC dc(surface);
    // Differs from the mode passed to UnpackToDC, as otherwise the check that the old mode is
    // restored would prove nothing.
    dc.SetStretchBltMode(CDC::HALFTONE);
    // With 0 as the last argument the picture keeps its 2 x 1 size at the rectangle's corner (1,
    // 1). The bands reach beyond the rectangle to the surface's edges, so row 0 and column 0 turn
    // white too.
    ASSERT_EQ(packer->UnpackToDC(&dc, QRect(1, 1, 3, 2), CDC::COLORONCOLOR, 0), 1);
    EXPECT_EQ(dc.GetStretchBltMode(), CDC::HALFTONE); // restored
    const QImage& out = dc.Surface();
    EXPECT_EQ(out.pixel(1, 1), kPackRed);
    EXPECT_EQ(out.pixel(2, 1), kPackGreen);
    // One point left, right, above and below the picture, then two opposite corners of the
    // surface.
    for (QPoint band : { QPoint(0, 1), QPoint(3, 1), QPoint(1, 0), QPoint(2, 2), QPoint(0, 0), QPoint(3, 2) })
        EXPECT_EQ(out.pixel(band), kWhite) << band.x() << "," << band.y();

    // At the window's origin, and larger than the window: no band at all.
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(kBlue);
    CDC small(tiny);
    // The band to the right would be 1 - 2 = -1 pixels wide here. The picture is cut at the
    // surface's edge and its red pixel stays visible.
    ASSERT_EQ(packer->UnpackToDC(&small, QRect(0, 0, 1, 1), CDC::COLORONCOLOR, 0), 1);
    EXPECT_EQ(small.Surface().pixel(0, 0), kPackRed);

    // Fitted: stretched over the whole rectangle, nothing else touched.
    QImage wide(4, 3, QImage::Format_RGB32);
    wide.fill(kBlue);
    CDC fitted(wide);
    // With 1 as the last argument the 2 x 1 picture fills 4 x 2 pixels from row 1 down: red in
    // columns 0 and 1, green in 2 and 3. Row 0 stays blue.
    ASSERT_EQ(packer->UnpackToDC(&fitted, QRect(0, 1, 4, 2), CDC::COLORONCOLOR, 1), 1);
    EXPECT_EQ(fitted.Surface().pixel(0, 0), kBlue);
    EXPECT_EQ(fitted.Surface().pixel(1, 2), kPackRed);
    EXPECT_EQ(fitted.Surface().pixel(2, 1), kPackGreen);

    CImagePacker empty;
    int bpp = -1;
    // An unpacked packer reports 0 and paints nothing, and GetBPP leaves bpp at -1.
    EXPECT_EQ(empty.UnpackToDC(&fitted, QRect(0, 0, 4, 3), CDC::COLORONCOLOR, 1), 0);
    EXPECT_EQ(empty.GetBPP(bpp), 0);
    EXPECT_EQ(bpp, -1);
    EXPECT_EQ(packer->GetBPP(bpp), 1);
    EXPECT_EQ(bpp, 24);
}

TEST(ScreenAreaPacking, FailedCaptureLeavesNoStaleImage)
{
    std::unique_ptr<CImagePacker> packer = PackedRedGreen();
    // The packer holds an image when the capture fails. It must end up like a new one, down to its
    // stored bytes, so that a caller who ignores the 0 cannot send the old picture.
    EXPECT_EQ(packer->PackFromDC(nullptr, QRect(0, 0, 2, 1)), 0);
    EXPECT_FALSE(packer->IsPacked());
    EXPECT_EQ(TestBytes::StoreObject(*packer), Hex("00 00000000"));
}

TEST(ScreenAreaPacking, BmpFilesHaveTheirHeadersWorkedOutFromTheDib)
{
    QTemporaryDir dir;
    const QString path24 = dir.filePath(QStringLiteral("area.bmp"));
    ASSERT_EQ(PackedRedGreen()->SaveImageToBMPFile(path24), 1);
    QFile file24(path24);
    ASSERT_TRUE(file24.open(QIODevice::ReadOnly));
    // "BM", size 14 + 40 + 8 = 62, two reserved zeros, pixels at 54; the header; the rows.
    EXPECT_EQ(file24.readAll().toHex(' '),
              (Hex("424d 3e000000 0000 0000 36000000") + Hex(kHeader2x1) + Hex(kPixels2x1)).toHex(' '));

    // 8 bits with no used-colour count: a full table of 256 entries, pixels at 14 + 40 + 1024 = 1078.
    BITMAPINFO info;
    Dib::FillHeader(info, 2, 1, 8);
    info.bmiColors[1].rgbRed = 0xAB;
    // Two pixels of one byte, colour indices 1 and 0, padded to the 4-byte row that a DIB
    // requires.
    const BYTE bits[4] = { 1, 0, 0, 0 };
    const QString path8 = dir.filePath(QStringLiteral("palette.bmp"));
    ASSERT_EQ(CImagePacker::SaveBmpFileFromDIB(path8, &info, bits), 1);
    QFile file8(path8);
    ASSERT_TRUE(file8.open(QIODevice::ReadOnly));
    const QByteArray bytes = file8.readAll();
    // 0x43a is the file size, 1078 + 4 = 1082, and 0x436 is the pixel offset 1078.
    EXPECT_EQ(bytes.left(14).toHex(' '), Hex("424d 3a040000 0000 0000 36040000").toHex(' '));
    ASSERT_EQ(bytes.size(), 1082);
    // Skips the 54 header bytes and the first 4-byte entry. Entries are stored blue, green, red,
    // so red is at offset 2.
    EXPECT_EQ(quint8(bytes[54 + 4 + 2]), 0xAB); // the second colour entry's red
    EXPECT_EQ(bytes.right(4), QByteArray::fromRawData(reinterpret_cast<const char*>(bits), 4));

    EXPECT_EQ(CImagePacker::SaveBmpFileFromDIB(path8, nullptr, bits), 0);
    CImagePacker empty;
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_EQ(empty.SaveImageToBMPFile(dir.filePath(QStringLiteral("none.bmp"))), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.bmp"))));
}

TEST(ScreenAreaPacking, CapturesAWindowsPixels)
{
    QWidget window;
    window.resize(30, 20);
    // Makes Qt paint the palette's Window colour as the background. The widget is never shown;
    // GrabWindow has to render it off screen.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    window.setPalette(palette);
    std::unique_ptr<CDC> dc = RemoteWndViewable::GrabWindow(window);
    ASSERT_TRUE(dc);

    CImagePacker packer;
    ASSERT_EQ(packer.PackFromDC(dc.get(), QRect(5, 5, 8, 4)), 1);
    QSize size;
    ASSERT_EQ(packer.GetImageSize(size), 1);
    EXPECT_EQ(size, QSize(8, 4));

    CImagePacker received;
    ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(packer), received));
    // (7, 3) is the last pixel of the 8 x 4 area, so a wrong row length or height after the round
    // trip would be likely to show here.
    EXPECT_EQ(received.GetDibSection()->ToImage().pixel(7, 3), qRgb(10, 200, 30));
}
