#pragma once
// The messages between a remote window and its viewers: a viewer asks for an image, acknowledges each one, and
// receives images as screen areas packed into a compressed archive stream.
#include "platform/CArchive.h"
#include "qorcore/foundation/CMemFileSer.h"

#include <QString>

class CImagePacker;

class ScreenShotRequest : public CObject
{
    DECLARE_SERIAL(ScreenShotRequest)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;

    QString m_text;
    int m_value = 1;
};

// A viewer acknowledges an image and asks for the next.
class ScreenShotACK : public CObject
{
    DECLARE_SERIAL(ScreenShotACK)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;
};

class ScreenShotImage : public CObject
{
    DECLARE_SERIAL(ScreenShotImage)
public:
    static constexpr BYTE kVersion = 0;
    // Records of the compressed stream hold this much before compression.
    static constexpr qint64 kRecordBytes = 4096;
    // What the contents may inflate to when read: the largest packed area with its headers. Contents come from a
    // peer, and a few compressed bytes can claim gigabytes.
    static qint64 MaxContentBytes();

    ScreenShotImage() = default;
    ScreenShotImage(const ScreenShotImage&) = delete;
    ScreenShotImage& operator=(const ScreenShotImage&) = delete;

    void Serialize(CArchive& ar) override;

    // Replace the contents by the object written through a compressing archive.
    bool SetContents(CImagePacker& packer);
    bool SetContents(CMemFileSer& file);
    // Read the object back from the contents. Damaged contents, or contents that would inflate beyond
    // MaxContentBytes, raise the archive exception.
    bool GetContents(CImagePacker& packer);
    bool GetContents(CMemFileSer& file);

    CMemFileSer m_contents;

private:
    bool SetContents(CObject& object);
    bool GetContents(CObject& object);
};
