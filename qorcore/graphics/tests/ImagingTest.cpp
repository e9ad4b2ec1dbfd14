// Images stored as PNG or JPEG files in archives, conversions between images and DIB sections, and the bitmap
// functions (smoothing worked out by hand, stretching, BMP files built byte by byte).
#include "qorcore/foundation/Imaging.h"
#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/graphics/BitmapFunctions.h"

#include "ArchiveBytes.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>

using TestBytes::Hex;

namespace {

// Red turns blue when the channels are swapped, and the different neighbour shows when the columns
// are.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);

// Two pixels are the smallest picture whose left and right differ. The checks use EXPECT because
// ASSERT macros return without a value and so cannot stand in a function that returns an image.
CImage RedGreenImage(int bpp = 24)
{
    CImage image;
    EXPECT_TRUE(image.Create(2, 1, bpp));
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, kRed);
    picture.setPixel(1, 0, kGreen);
    image.SetPixels(picture);
    return image;
}

// The image is not const because SerializeCImage takes the same reference for storing and for
// loading. Its return value is produced inside the callback, so it is passed out through the
// pointer when the caller wants it.
QByteArray StoreImage(CImage& image, QorImageHelper::CodecFormatType type, bool* result = nullptr)
{
    return TestBytes::Store([&](CArchive& ar) {
        const bool ok = QorImageHelper::SerializeCImage(ar, image, type);
        if (result)
            *result = ok;
    });
}

// A grey picture whose rows are given top row first.
QImage Grey(std::initializer_list<std::initializer_list<int>> rows)
{
    // The first row sets the width, so there must be at least one row and no row may be longer
    // than the first.
    QImage image(int(rows.begin()->size()), int(rows.size()), QImage::Format_RGB32);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (int v : row)
            image.setPixel(x++, y, qRgb(v, v, v));
        ++y;
    }
    return image;
}

// One channel is enough, since Grey writes the same value to all three.
int GreyAt(const QImage& image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

// Writes the low byte first whatever the byte order of the machine, as BMP fields require.
QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A BMP file: the 14-byte file header (pixels right after the header and table), then the given header bytes,
// table and pixels.
QByteArray BmpFile(const QByteArray& header, const QByteArray& table, const QByteArray& pixels)
{
    // For a 40-byte header and a table of two entries the pixels begin at 14 + 40 + 8 = 62; with 4
    // pixel bytes the file size field holds 66.
    const quint32 offset = quint32(14 + header.size() + table.size());
    return "BM" + Le32(offset + quint32(pixels.size())) + Hex("0000 0000") + Le32(offset) + header + table + pixels;
}

// Writes 40 bytes whatever size says, as that argument changes only the number in the first field.
// This lets a test claim a 12-byte header without moving anything that follows. The compression
// field stays 0, meaning plain pixels.
QByteArray Header(int width, int height, int bits, quint32 sizeImage, quint32 used = 0, quint32 size = 40)
{
    return Le32(size) + Le32(quint32(width)) + Le32(quint32(height)) + Hex("0100") + QByteArray(1, char(bits))
           + QByteArray(1, '\0') + Le32(0) + Le32(sizeImage) + Le32(0) + Le32(0) + Le32(used) + Le32(0);
}

} // namespace

TEST(Imaging, ImagesTravelAsACompleteFileBehindItsLength)
{
    const struct
    {
        QorImageHelper::CodecFormatType type;
        QByteArray magic;
        bool lossless;
    } cases[] = {
        { QorImageHelper::PNG, Hex("89504e470d0a1a0a"), true },
        { QorImageHelper::JPEG, Hex("ffd8ff"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        CImage image = RedGreenImage();
        bool stored = false;
        const QByteArray bytes = StoreImage(image, c.type, &stored);
        EXPECT_TRUE(stored);
        // The version byte and the four-byte length take 5 bytes; stopping here keeps the indexing
        // below within the array.
        ASSERT_GT(bytes.size(), 5);
        EXPECT_EQ(quint8(bytes[0]), 0); // version
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 1), bytes.size() - 5);
        EXPECT_TRUE(bytes.mid(5).startsWith(c.magic));

        CImage back;
        bool loaded = false;
        // JPEG is passed even when the bytes hold a PNG, so on loading the picture must be
        // recognised from its content and not from the argument.
        ASSERT_TRUE(TestBytes::Load(
            bytes, [&](CArchive& ar) { loaded = QorImageHelper::SerializeCImage(ar, back, QorImageHelper::JPEG); }));
        EXPECT_TRUE(loaded);
        EXPECT_EQ(back.Image().size(), QSize(2, 1));
        // JPEG changes pixel values, so for that format only the size is compared.
        if (c.lossless) {
            EXPECT_EQ(back.Image().pixel(0, 0), kRed);
            EXPECT_EQ(back.Image().pixel(1, 0), kGreen);
        }
    }
}

TEST(Imaging, AnImageReadAndStoredAgainKeepsItsBytesUntilItChanges)
{
    // A receiver that passes a batch on must not re-encode its JPEG: each generation would lose a little more.
    CImage image = RedGreenImage();
    const QByteArray first = StoreImage(image, QorImageHelper::JPEG);
    CImage back;
    ASSERT_TRUE(
        TestBytes::Load(first, [&](CArchive& ar) { QorImageHelper::SerializeCImage(ar, back, QorImageHelper::JPEG); }));
    EXPECT_EQ(StoreImage(back, QorImageHelper::JPEG), first);

    // Asked for the other format, or once its pixels change, the picture is encoded afresh.
    EXPECT_TRUE(StoreImage(back, QorImageHelper::PNG).mid(5).startsWith("\x89PNG"));
    QImage blue(1, 1, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    // New pixels must drop the encoded bytes kept from loading; otherwise the next store would
    // write the old picture.
    back.SetPixels(blue);
    EXPECT_TRUE(back.EncodedBytes().isEmpty());
}

TEST(Imaging, NoImageIsALengthOfZero)
{
    CImage none;
    bool stored = true;
    // A null image still writes its version and a zero length, so whatever follows in the archive
    // stays readable, but the call returns false.
    EXPECT_EQ(StoreImage(none, QorImageHelper::PNG, &stored), Hex("00 00000000"));
    EXPECT_FALSE(stored);

    // Loading a zero length is no error either: it returns false and leaves the target with the
    // picture it had. The flag starts true so that the change is seen.
    CImage kept = RedGreenImage();
    bool loaded = true;
    ASSERT_TRUE(TestBytes::Load(Hex("00 00000000"), [&](CArchive& ar) {
        loaded = QorImageHelper::SerializeCImage(ar, kept, QorImageHelper::JPEG);
    }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(kept.Image().pixel(0, 0), kRed);
}

TEST(Imaging, DamagedImageBytesAreRefusedAndLeaveTheImageAlone)
{
    CImage png = RedGreenImage();
    const QByteArray good = StoreImage(png, QorImageHelper::PNG);
    QByteArray bmp;
    {
        // The scope closes the buffer before bmp is used. The result is a sound picture, but in a
        // format that archives do not accept.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        png.Image().save(&buffer, "BMP");
    }
    // The cut PNG states 40 bytes and supplies exactly 40, so the archive read succeeds and
    // decoding has to notice the damage. The negative length is -1. The last length is 0x01000000,
    // about 16 million, with four bytes behind it, and is the one case that ends as an end of
    // file.
    const struct
    {
        const char* what;
        QByteArray bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        { "bytes that are no image", Hex("00 04000000 01020304"), CArchiveException::genericException },
        { "an image of another format", Hex("00") + Le32(quint32(bmp.size())) + bmp,
          CArchiveException::genericException },
        { "a PNG file cut inside", Hex("00") + Le32(40) + good.mid(5, 40), CArchiveException::genericException },
        { "a negative length", Hex("00 ffffffff"), CArchiveException::genericException },
        { "a length beyond the bytes", Hex("00 00000001 89504e47"), CArchiveException::endOfFile },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CImage kept = RedGreenImage();
        try {
            TestBytes::LoadDamaged(
                c.bytes, [&](CArchive& ar) { QorImageHelper::SerializeCImage(ar, kept, QorImageHelper::PNG); });
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), c.cause);
        }
        // The target already held a picture, so it may be replaced only after the new bytes have
        // been decoded in full.
        EXPECT_EQ(kept.Image().size(), QSize(2, 1));
        EXPECT_EQ(kept.Image().pixel(0, 0), kRed);
    }
}

TEST(Imaging, ImagesAndDibSectionsConvertBothWays)
{
    CDibSection section;
    ASSERT_TRUE(QorImageHelper::ConvertCImageToCDibSection(RedGreenImage(), section));
    EXPECT_EQ(section.GetDepth(), 24);
    // Bytes run blue, green, red, and a row is padded to a multiple of four: two pixels take 6
    // bytes, so 2 padding bytes bring the row to 8.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(section.GetBits()), 8), Hex("0000ff 00ff00 0000"));

    CImage back;
    ASSERT_TRUE(QorImageHelper::ConvertCDibSectionToCImage(section, back));
    EXPECT_EQ(back.GetBPP(), 24);
    EXPECT_EQ(back.Image().pixel(1, 0), kGreen);

    // A section's colour table does not travel, so a grey image becomes a 24-bit section.
    CImage grey;
    ASSERT_TRUE(grey.Create(2, 1, 8));
    grey.SetPixels(Grey({ { 200, 50 } }));
    ASSERT_TRUE(QorImageHelper::ConvertCImageToCDibSection(grey, section));
    EXPECT_EQ(section.GetDepth(), 24);
    EXPECT_EQ(GreyAt(section.ToImage(), 0, 0), 200);

    CImage copy;
    ASSERT_TRUE(QorImageHelper::CopyCImage(back, copy));
    EXPECT_EQ(copy.GetBPP(), 24);
    EXPECT_EQ(copy.Image().pixel(0, 0), kRed);
    // Copying a null image returns false and empties the target, unlike loading a zero length,
    // which keeps the old picture.
    EXPECT_FALSE(QorImageHelper::CopyCImage(CImage(), copy));
    EXPECT_TRUE(copy.IsNull());
    EXPECT_FALSE(QorImageHelper::ConvertCImageToCDibSection(CImage(), section));
    EXPECT_FALSE(QorImageHelper::ConvertCDibSectionToCImage(CDibSection(), copy));
}

TEST(Imaging, SmoothingWorksInPlaceBottomRowFirst)
{
    // The pixel itself and its right neighbour do not count: (2 x 80 + 255 from the unsmoothed row above) >> 3
    // = 51 for the lower pixel; the upper one then sees the smoothed 51 below it: (80 + 51) >> 3 = 16.
    QImage picture = Grey({ { 0, 0, 0 }, { 0, 255, 0 }, { 80, 255, 0 }, { 0, 0, 0 } });
    SmoothBitmap(&picture, 1);
    EXPECT_EQ(GreyAt(picture, 1, 2), 51);
    EXPECT_EQ(GreyAt(picture, 1, 1), 16);
    EXPECT_EQ(GreyAt(picture, 0, 2), 80); // the border stays

    // Left to right: the second pixel takes the first's smoothed value, (2 x 20) >> 3 = 5.
    QImage row = Grey({ { 0, 0, 0, 0 }, { 80, 255, 255, 0 }, { 0, 0, 0, 0 } });
    SmoothBitmap(&row, 1);
    // The left neighbour counts twice: (2 x 80) >> 3 = 20. The 255 in the pixel itself and the 255
    // to its right add nothing.
    EXPECT_EQ(GreyAt(row, 1, 1), 20);
    // Taking the neighbour's original 255 instead would give 510 >> 3 = 63, so this pins down that
    // the work is done in place.
    EXPECT_EQ(GreyAt(row, 2, 1), 5);

    // Two columns leave no pixel with neighbours on both sides, so everything is border and three
    // passes change as little as none.
    const QImage narrow = Grey({ { 9, 200 }, { 70, 3 }, { 1, 255 } });
    for (int passes : { 0, 3 }) {
        QImage copy = narrow;
        SmoothBitmap(&copy, passes);
        EXPECT_EQ(copy, narrow) << passes;
    }
    // A null picture must be accepted without a crash; there is nothing to compare afterwards.
    SmoothBitmap(nullptr, 1);
}

TEST(Imaging, ScalingAndStretching)
{
    const QImage source = RedGreenImage().Image();
    std::unique_ptr<QImage> twice = ScaleBitmap(&source, 2.0);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->size(), QSize(4, 2));
    // Columns 1 and 2 meet at the colour change, and exact colours on both sides show that
    // enlarging does not blend them.
    EXPECT_EQ(twice->pixel(1, 1), kRed);
    EXPECT_EQ(twice->pixel(2, 0), kGreen);
    EXPECT_FALSE(ScaleBitmap(&source, 0.4)); // int(0.8) = 0

    // Keeping the aspect ratio, centred: 100 x 50 in 100 x 100 is drawn at (0, 25), 100 x 50, on the background.
    QImage wide(100, 50, QImage::Format_RGB32);
    wide.fill(kRed);
    // COLORREF keeps red in the low byte and QRgb keeps blue there, so the arguments use RGB and
    // the expected pixels qRgb. Mixing the two would swap red and blue.
    const COLORREF blue = RGB(0, 0, 255);
    const COLORREF green = RGB(0, 255, 0);
    std::unique_ptr<QImage> kept = StretchBitmap(&wide, 100, 100, BSM_KEEP_ASPECT, BAM_CENTRE, blue, false, 0);
    ASSERT_TRUE(kept);
    // The picture fills rows 25 to 74. Checking the rows just inside and just outside both edges
    // catches a shift or a height that is off by one.
    EXPECT_EQ(kept->pixel(50, 24), qRgb(0, 0, 255));
    EXPECT_EQ(kept->pixel(50, 25), kRed);
    EXPECT_EQ(kept->pixel(50, 74), kRed);
    EXPECT_EQ(kept->pixel(50, 75), qRgb(0, 0, 255));

    // Top-left, with a border framing what was drawn.
    std::unique_ptr<QImage> framed = StretchBitmap(&wide, 100, 100, BSM_KEEP_ASPECT, BAM_TOP_LEFT, blue, true, green);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->pixel(0, 0), kGreen);
    // The frame lies inside the drawn area, on its last row, 49, and its last column, 99. Row 50
    // is already background.
    EXPECT_EQ(framed->pixel(50, 49), kGreen);
    EXPECT_EQ(framed->pixel(99, 20), kGreen);
    EXPECT_EQ(framed->pixel(50, 20), kRed);
    EXPECT_EQ(framed->pixel(50, 50), qRgb(0, 0, 255));

    // Without the aspect ratio the 2 x 1 source fills the whole 4 x 4 target, its left half red
    // and its right half green.
    std::unique_ptr<QImage> filled = StretchBitmap(&source, 4, 4, BSM_STRETCH, BAM_TOP_LEFT, blue, false, 0);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->pixel(0, 3), kRed);
    EXPECT_EQ(filled->pixel(3, 0), kGreen);
    EXPECT_FALSE(StretchBitmap(nullptr, 4, 4, BSM_STRETCH, BAM_TOP_LEFT, blue, false, 0));
}

TEST(Imaging, BmpFilesAreReadOnlyWhenTheyHoldTogether)
{
    QTemporaryDir dir;
    // The file object goes out of scope on return, which closes the file and writes out its data
    // before LoadBmpFile opens the path.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    std::unique_ptr<BITMAPINFO> info;
    QByteArray bits;

    // Image size 0: the pixel bytes come from the row length, 8 for one row of two 24-bit pixels.
    const QByteArray pixels = Hex("0000ff 00ff00 0000");
    ASSERT_EQ(LoadBmpFile(write("computed.bmp", BmpFile(Header(2, 1, 24, 0), {}, pixels)), info, bits), 1);
    ASSERT_TRUE(info);
    EXPECT_EQ(bits, pixels);
    std::unique_ptr<QImage> bitmap = BlitDiBitmapToBitmap(info.get(), bits, nullptr);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixel(0, 0), kRed);
    EXPECT_EQ(bitmap->pixel(1, 0), kGreen);

    // 1 bit with no used-colour count: a table of two entries.
    ASSERT_EQ(LoadBmpFile(write("mono.bmp", BmpFile(Header(2, 1, 1, 4), Hex("00000000 ff000000"), Hex("40000000"))),
                          info, bits),
              1);
    bitmap = BlitDiBitmapToBitmap(info.get(), bits, nullptr);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixel(0, 0), qRgb(0, 0, 0));
    // The pixel byte 0x40 is 01 in its top two bits, so the first pixel takes entry 0 and the
    // second entry 1. Table entries are stored blue first, which makes ff000000 blue.
    EXPECT_EQ(bitmap->pixel(1, 0), qRgb(0, 0, 255));

    // Among the rest, one table has 257 colours where 8 bits can address 256, one image size says
    // 4 where the row needs 8, one file has 3 pixel bytes where 8 are stated, and one ends 16
    // bytes into its 40-byte header.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        { "core.bmp", BmpFile(Header(2, 1, 24, 0, 0, 12), {}, pixels) }, // a header size of 12, not 40
        { "notbm.bmp", "XY" + BmpFile(Header(2, 1, 24, 0), {}, pixels).mid(2) },
        { "table.bmp", BmpFile(Header(2, 1, 8, 4, 257), QByteArray(257 * 4, '\0'), Hex("00000000")) },
        { "short-image-size.bmp", BmpFile(Header(2, 1, 24, 4), {}, pixels) },
        { "pixels-cut.bmp", BmpFile(Header(2, 1, 24, 8), {}, Hex("0000ff")) },
        { "zero-width.bmp", BmpFile(Header(0, 1, 24, 8), {}, pixels) },
        { "header-cut.bmp", BmpFile(Header(2, 1, 24, 8), {}, {}).left(30) },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // When the first refused file is read, info and bits still hold the 1-bit picture, so a
        // refusal has to clear both and not merely leave them unset.
        EXPECT_EQ(LoadBmpFile(write(c.name, c.bytes), info, bits), 0);
        EXPECT_FALSE(info);
        EXPECT_TRUE(bits.isEmpty());
    }
    EXPECT_EQ(LoadBmpFile(dir.filePath(QStringLiteral("missing.bmp")), info, bits), 0);

    // A DIB whose pixel block is shorter than its rows makes no bitmap.
    BITMAPINFO header;
    Dib::FillHeader(header, 2, 1, 24);
    // Two 24-bit pixels need a padded row of 8 bytes, and only 3 are given.
    EXPECT_FALSE(BlitDiBitmapToBitmap(&header, Hex("0000ff"), nullptr));
    EXPECT_FALSE(BlitDiBitmapToBitmap(nullptr, pixels, nullptr));
}

namespace {

// Four 8 x 8 blocks of one colour each, so that even a JPEG gives the colours back closely inside the blocks.
QImage FourBlocks()
{
    // The colour index is twice the block row plus the block column: the point (3, 12) gives 1 * 2
    // + 0 = 2, which is blue.
    QImage image(16, 16, QImage::Format_RGB32);
    const QRgb colours[4] = { kRed, kGreen, qRgb(0, 0, 255), qRgb(255, 255, 255) };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, colours[(y / 8) * 2 + x / 8]);
    return image;
}

// Compares channel by channel and includes the limit itself, so a tolerance of 0 asks for equal
// colours. Alpha is left out.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST(Imaging, SaveImageFileWritesTheFormatOfTheExtension)
{
    struct Case
    {
        const char* name;
        QByteArray signature; // the format's own first bytes
        QByteArray readAs;
        int tolerance;
    };
    // The TIFF signature contains a zero byte, so its length is given explicitly; otherwise the
    // array would stop after three bytes. The mixed-case names check that the case of an extension
    // does not matter.
    const Case cases[] = {
        { "a.png", QByteArray("\x89PNG\r\n\x1a\n", 8), "png", 0 },
        { "b.JPG", QByteArray("\xFF\xD8\xFF", 3), "jpeg", 24 },
        { "c.jpeg", QByteArray("\xFF\xD8\xFF", 3), "jpeg", 24 },
        { "d.bmp", QByteArray("BM"), "bmp", 0 },
        { "e.tif", QByteArray("II*\0", 4), "tiff", 0 }, // little-endian TIFF, as written on this machine
        { "f.TIFF", QByteArray("II*\0", 4), "tiff", 0 },
    };
    QTemporaryDir dir;
    const QImage image = FourBlocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(SaveImageFile(&image, path), 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The raw bytes are checked apart from the image reader, which shows that the content, and
        // not just the name, is of the wanted format.
        EXPECT_EQ(file.read(c.signature.size()), c.signature);
        file.close();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.readAs);
        const QImage back = reader.read();
        // A failed read gives a null image, so the test must stop here before pixels are looked up
        // in it.
        ASSERT_EQ(back.size(), image.size());
        for (const QPoint p : { QPoint(3, 3), QPoint(12, 3), QPoint(3, 12), QPoint(12, 12) })
            EXPECT_TRUE(Near(back.pixel(p), image.pixel(p), c.tolerance)) << p.x() << "," << p.y();
    }
    // Saving again replaces the file.
    const QString again = dir.filePath(QStringLiteral("a.png"));
    // Its pixels are never set, which does no harm because only the size is compared: 2 x 2 must
    // replace 16 x 16.
    const QImage small(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(SaveImageFile(&small, again), 1);
    EXPECT_EQ(QImageReader(again).size(), QSize(2, 2));
}

TEST(Imaging, SaveImageFileRefusesAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QImage image = FourBlocks();
    const QImage none;
    // Qt reads GIF but does not write it; the others are no image formats at all.
    for (const char* name : { "a.gif", "b.txt", "c", "d.png.part" })
        EXPECT_EQ(SaveImageFile(&image, dir.filePath(QString::fromLatin1(name))), 0) << name;
    // The folder does not exist and must not be created either, as the listing below would show
    // it.
    EXPECT_EQ(SaveImageFile(&image, dir.filePath(QStringLiteral("missing/e.png"))), 0);
    EXPECT_EQ(SaveImageFile(&none, dir.filePath(QStringLiteral("f.png"))), 0);
    EXPECT_EQ(SaveImageFile(nullptr, dir.filePath(QStringLiteral("g.png"))), 0);
    // Hidden entries are listed too, so a leftover temporary file would also be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // A refused save keeps the file that was there.
    const QString kept = dir.filePath(QStringLiteral("kept.png"));
    ASSERT_EQ(SaveImageFile(&image, kept), 1);
    // The null image must be turned down before the target is touched, as opening it for writing
    // first would empty the file.
    EXPECT_EQ(SaveImageFile(&none, kept), 0);
    EXPECT_EQ(QImageReader(kept).size(), image.size());
    // The exact list shows that neither the good save nor the refused one left a second file
    // beside the result.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{ QStringLiteral("kept.png") });
}
