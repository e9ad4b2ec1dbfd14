#pragma once
// A picture between the processes and the host, with two texts; the picture travels as a JPEG file.
#include "platform/CArchive.h"
#include "qorcore/foundation/ImagingSurface.h"

#include <QString>

class KVIPImage : public CObject
{
    DECLARE_SERIAL(KVIPImage)
public:
    static constexpr BYTE kVersion = 0;

    KVIPImage() = default;
    KVIPImage(const KVIPImage&) = delete;
    KVIPImage& operator=(const KVIPImage&) = delete;

    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    CImage m_image;
};
