/*
 * Keeps scanned points as packed 25-byte records in one byte array whose length follows the point
 * count. AddPoint packs onto the end, GetPoint unpacks by offset, and Serialize moves the whole
 * run at once. Bytes and count change together, which GetPoint relies on when it checks the index
 * against the count alone.
 */
#include "qorcore/link/messages/KVIPCloudBlock.h"

#include <cstring>

IMPLEMENT_SERIAL(KVIPCloudBlock, CObject, 0)

static_assert(3 * sizeof(double) + sizeof(quint8) == KVIPCloudBlockPt::kPackedSize);
// The byte runs are the stored form, which is little-endian.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

// Copies field by field because the struct may be padded, and with memcpy because record 1 starts
// at byte 25, which is not aligned for a double. The caller provides room for 25 bytes at out.
void KVIPCloudBlockPt::Pack(char* out) const
{
    std::memcpy(out, &x, 8);
    std::memcpy(out + 8, &y, 8);
    std::memcpy(out + 16, &z, 8);
    out[24] = char(flags);
}

KVIPCloudBlockPt KVIPCloudBlockPt::Unpack(const char* in)
{
    KVIPCloudBlockPt point;
    std::memcpy(&point.x, in, 8);
    std::memcpy(&point.y, in + 8, 8);
    std::memcpy(&point.z, in + 16, 8);
    point.flags = quint8(in[24]);
    return point;
}

bool KVIPCloudBlockException::GetErrorMessage(QString& text) const
{
    text = QStringLiteral("A point cloud block names a buffer of %1 bytes instead of %2.")
               .arg(m_bufferSize)
               .arg(KVIPCloudBlock::kBufferSize);
    return true;
}

qint32 KVIPCloudBlock::AddPoint(const KVIPCloudBlockPt& point)
{
    if (IsFull())
        return -1;
    if (m_points.capacity() < kBufferSize)
        m_points.reserve(kBufferSize);
    char packed[KVIPCloudBlockPt::kPackedSize];
    point.Pack(packed);
    m_points.append(packed, KVIPCloudBlockPt::kPackedSize);
    // The index returned is the count before the increment: the first point gets 0 and leaves the
    // count at 1.
    return m_count++;
}

KVIPCloudBlockPt KVIPCloudBlock::GetPoint(qint32 index) const
{
    if (index < 0 || index >= m_count)
        AfxThrowInvalidArgException();
    return KVIPCloudBlockPt::Unpack(m_points.constData() + qsizetype(index) * KVIPCloudBlockPt::kPackedSize);
}

void KVIPCloudBlock::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_count << kBufferSize;
        ar.Write(m_points.constData(), GetUsedMemSize());
        return;
    }
    quint8 version = 0;
    qint32 count = 0;
    qint32 bufferSize = 0;
    ar >> version >> count >> bufferSize;
    if (bufferSize != kBufferSize)
        throw KVIPCloudBlockException(bufferSize);
    // The count is the peer's word: past the buffer's end it could only write beyond it.
    if (count < 0 || count > kMaxPoints)
        ar.Fail(CArchiveException::genericException);
    // For 2 points this is 50 bytes. A version-0 stream still has all 1,250,000 bytes read, so
    // that whatever follows the block is found at the right place.
    const qint64 used = qint64(count) * KVIPCloudBlockPt::kPackedSize;
    QByteArray points = ar.ReadBlock(quint64(version == 0 ? kBufferSize : used));
    points.truncate(used);
    // The members change only here, so a refused header leaves the block as it was.
    m_points = std::move(points);
    m_count = count;
}
