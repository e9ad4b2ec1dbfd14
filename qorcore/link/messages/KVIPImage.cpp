/*
 * Stores and loads two texts and a flag telling whether a picture follows, so that an empty image
 * is not handed to the JPEG helper when storing.
 */
#include "qorcore/link/messages/KVIPImage.h"

#include "qorcore/foundation/Imaging.h"

IMPLEMENT_SERIAL(KVIPImage, CObject, 0)

void KVIPImage::Serialize(CArchive& ar)
{
    BYTE hasImage = 0;
    if (ar.IsStoring()) {
        hasImage = m_image.IsNull() ? 0 : 1;
        ar << kVersion << m_text1 << m_text2 << hasImage;
    } else {
        BYTE version = 0;
        ar >> version >> m_text1 >> m_text2 >> hasImage;
    }
    if (hasImage)
        QorImageHelper::SerializeCImage(ar, m_image, QorImageHelper::JPEG);
}
