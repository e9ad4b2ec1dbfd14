#pragma once
// A point cloud from a scanning instrument: its points in fixed-size blocks, so that a point is appended without
// moving the earlier ones and each block travels as one raw byte run.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/KVIPCloudBlock.h"

#include <QString>

class KVIPCloud : public CObject
{
    DECLARE_SERIAL(KVIPCloud)
public:
    static constexpr quint8 kVersion = 2;

    KVIPCloud() = default;
    KVIPCloud(const KVIPCloud&) = delete;
    KVIPCloud& operator=(const KVIPCloud&) = delete;

    // Version 0 carries the first text only; 1 adds the second text, 2 the two 8-byte values. The blocks follow
    // as an object array; loading deletes the blocks held before.
    void Serialize(CArchive& ar) override;

    // Appends the point to the last block, starting a new block when there is none or the last one is full.
    void AddPoint(const KVIPCloudBlockPt& point);
    // The points of all blocks. A cloud read from a stream may hold blocks that are not full before its last one,
    // so the counts are added up rather than inferred from the number of blocks.
    qint64 GetPointCount() const;
    // Deletes every block.
    void ClearCB() { m_blocks.DeleteAll(); }

    const QorObArray<KVIPCloudBlock>& Blocks() const { return m_blocks; }

    // Set and read by the host and the instrument; carried only.
    QString m_text;
    QString m_text2;      // since version 1
    quint64 m_value1 = 0; // since version 2, carried bit for bit
    quint64 m_value2 = 0; // since version 2, carried bit for bit

private:
    QorObArray<KVIPCloudBlock> m_blocks;
};
