#pragma once
// Conversions between images and DIB sections, image copies, and images stored in an archive as a complete PNG or
// JPEG file behind its length, which is how the messages that carry charts and pictures put images on the wire.
#include "qorcore/foundation/ImagingSurface.h"

class CArchive;
class CDibSection;

class QorImageHelper
{
public:
    enum CodecFormatType { JPEG = 0, PNG = 1 };

    virtual ~QorImageHelper() = default;

    // False when the surface cannot be prepared or the copy fails. Images of 8 bits and fewer become 24-bit
    // sections: a section's colour table does not travel with it, so their colours would be lost.
    static bool ConvertCImageToCDibSection(const CImage& image, CDibSection& section);
    // The image is made anew at the section's size and depth; false when that or the copy fails.
    static bool ConvertCDibSectionToCImage(const CDibSection& section, CImage& image);
    static bool CopyCImage(const CImage& source, CImage& destination);

    // Storing: version byte 0, the encoded file's length (int32) and its bytes, PNG for codec type 1 and JPEG
    // (quality 100) otherwise; an empty image or a failed encoding writes the length 0 and returns false.
    // Loading: a length of 0 returns false with the image unchanged; bytes that are not a PNG or JPEG file, or a
    // negative length, raise the archive exception, with the image unchanged too.
    static bool SerializeCImage(CArchive& ar, CImage& image, CodecFormatType type);
};
