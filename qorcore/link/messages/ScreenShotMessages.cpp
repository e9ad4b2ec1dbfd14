/*
 * Carries screenshots as compressed bytes: SetContents serializes an object through a compressor
 * into m_contents, and GetContents reverses this into an object the caller supplies. Serialize
 * moves only the bytes already packed, so contents are set before the message is stored and
 * fetched after it is loaded.
 */
#include "qorcore/link/messages/ScreenShotMessages.h"

#include "qorcore/foundation/CFileCompressor.h"
#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/link/messages/MessageVersion.h"

IMPLEMENT_SERIAL(ScreenShotRequest, CObject, 0)
IMPLEMENT_SERIAL(ScreenShotACK, CObject, 0)
IMPLEMENT_SERIAL(ScreenShotImage, CObject, 0)

void ScreenShotRequest::Serialize(CArchive& ar)
{
    SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring())
        ar << m_text << m_value;
    else
        ar >> m_text >> m_value;
}

void ScreenShotACK::Serialize(CArchive& ar)
{
    SerializeVersionByte(ar, kVersion);
}

qint64 ScreenShotImage::MaxContentBytes()
{
    // Version, packed flag, header length, header, image length: 1 + 4 + 4 + 1064 + 4 bytes.
    return 1077 + Dib::kMaxImageBytes;
}

void ScreenShotImage::Serialize(CArchive& ar)
{
    SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring())
        ar << m_contents;
    else
        ar >> m_contents;
}

bool ScreenShotImage::SetContents(CImagePacker& packer)
{
    // The cast selects the CObject overload; without it this method would call itself without end.
    return SetContents(static_cast<CObject&>(packer));
}

bool ScreenShotImage::SetContents(CMemFileSer& file)
{
    return SetContents(static_cast<CObject&>(file));
}

bool ScreenShotImage::GetContents(CImagePacker& packer)
{
    return GetContents(static_cast<CObject&>(packer));
}

bool ScreenShotImage::GetContents(CMemFileSer& file)
{
    return GetContents(static_cast<CObject&>(file));
}

bool ScreenShotImage::SetContents(CObject& object)
{
    m_contents.SeekToBegin();
    // Without this, a shorter image would leave the tail of the previous one behind it.
    m_contents.SetLength(0);
    CFileCompressor compressor(m_contents);
    CompressorDevice device(compressor, kRecordBytes);
    device.open(QIODevice::WriteOnly);
    CArchive ar(&device, CArchive::store);
    object.Serialize(ar);
    // Closing the archive flushes its buffered bytes into the device, so it has to come before
    // Finish.
    ar.Close();
    device.Finish();
    return true;
}

bool ScreenShotImage::GetContents(CObject& object)
{
    m_contents.SeekToBegin();
    CFileCompressor compressor(m_contents);
    // Set before anything is read, so that the limit covers the whole load.
    compressor.SetReadLimit(quint64(MaxContentBytes()));
    CompressorDevice device(compressor);
    device.open(QIODevice::ReadOnly);
    CArchive ar(&device, CArchive::load);
    // Archive exceptions pass through unchanged; only file exceptions are converted.
    try {
        object.Serialize(ar);
    } catch (const CFileException&) {
        // The compressed records themselves are damaged: to the caller that is one more damaged stream.
        throw CArchiveException(CArchiveException::genericException);
    }
    return true;
}
