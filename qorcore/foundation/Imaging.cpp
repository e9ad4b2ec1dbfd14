/*
 * Moves pictures between CImage, DIB sections and archives. The conversions and the copy prepare
 * the destination at the source's size and then fill in the pixels. Storing and loading share one
 * method, chosen by the archive's direction, and are linked by the encoded bytes that a loaded
 * CImage keeps for the next storing.
 */
#include "qorcore/foundation/Imaging.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/ScreenAreaPacking.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

constexpr BYTE kVersion = 0;
constexpr int kQuality = 100;

} // namespace

bool QorImageHelper::ConvertCImageToCDibSection(const CImage& image, CDibSection& section)
{
    if (image.IsNull())
        return false;
    const int depth = image.GetBPP() <= 8 ? 24 : image.GetBPP();
    if (!section.PrepareSurface(image.Image().size(), WORD(depth)))
        return false;
    return Dib::CopyFromImage(image.Image(), image.Image().rect(), section.GetInfo(), section.GetBits(), QPoint(0, 0));
}

bool QorImageHelper::ConvertCDibSectionToCImage(const CDibSection& section, CImage& image)
{
    // Emptied first, so a failure leaves no old picture behind. A 4-bit section fails here, as
    // Create() has no such depth.
    image.Destroy();
    if (!section.HasSurface()
        || !image.Create(section.GetSize().width(), section.GetSize().height(), section.GetDepth()))
        return false;
    image.SetPixels(section.ToImage());
    return true;
}

bool QorImageHelper::CopyCImage(const CImage& source, CImage& destination)
{
    // Copying onto itself would destroy the source before it is read.
    if (&source == &destination)
        return !source.IsNull();
    destination.Destroy();
    if (source.IsNull() || !destination.Create(source.GetWidth(), source.GetHeight(), source.GetBPP()))
        return false;
    destination.SetPixels(source.Image());
    return true;
}

bool QorImageHelper::SerializeCImage(CArchive& ar, CImage& image, CodecFormatType type)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        const QByteArray wanted = type == PNG ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg");
        QByteArray encoded;
        // A picture loaded in the wanted format goes out with its own bytes. The comparison works
        // because loading stores the names QImageReader reports, "png" and "jpeg".
        if (!image.IsNull() && image.EncodedFormat() == wanted) {
            encoded = image.EncodedBytes();
        } else if (!image.IsNull()) {
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, wanted);
            writer.setQuality(kQuality);
            if (!writer.write(image.Image()))
                encoded.clear();
        }
        // Written even for an empty result, since the loading side reads a length before it can
        // tell that nothing follows.
        ar << int(encoded.size());
        ar.Write(encoded.constData(), encoded.size());
        ar.Flush();
        return !encoded.isEmpty();
    }
    BYTE version = 0;
    int length = 0;
    ar >> version >> length;
    if (length == 0)
        return false;
    // Checked ahead of the cast below, which would turn -1 into a huge unsigned length.
    if (length < 0)
        ar.Fail(CArchiveException::genericException);
    QByteArray encoded = ar.ReadBlock(quint64(length));
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage decoded;
    // Only the two formats a sender writes are taken; anything else in their place is damage.
    if ((format != "png" && format != "jpeg") || !reader.read(&decoded) || decoded.isNull())
        ar.Fail(CArchiveException::genericException);
    image.AttachEncoded(decoded, encoded, format);
    return true;
}
