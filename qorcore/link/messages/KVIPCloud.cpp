/*
 * Carries a point cloud as a short versioned header and an array of blocks. Appending touches just
 * the last block, while counting walks them all.
 */
#include "qorcore/link/messages/KVIPCloud.h"

#include <memory>

IMPLEMENT_SERIAL(KVIPCloud, CObject, 0)

void KVIPCloud::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_text << m_text2 << m_value1 << m_value2;
    } else {
        quint8 version = 0;
        ar >> version >> m_text;
        if (version >= 1)
            ar >> m_text2;
        if (version >= 2)
            ar >> m_value1 >> m_value2;
    }
    m_blocks.SerializeObArray(ar);
}

void KVIPCloud::AddPoint(const KVIPCloudBlockPt& point)
{
    // Point 50,001 finds the first block full and opens a second one. The size test comes first
    // because an empty array has no last element to ask.
    if (m_blocks.GetSize() == 0 || m_blocks.GetLastElement().IsFull())
        m_blocks.Add(std::make_unique<KVIPCloudBlock>());
    m_blocks.GetLastElement().AddPoint(point);
}

qint64 KVIPCloud::GetPointCount() const
{
    qint64 count = 0;
    for (const CObject* block : m_blocks)
        count += static_cast<const KVIPCloudBlock*>(block)->GetCount();
    return count;
}
