#pragma once
// A fixed-size block of scanned points, the unit in which a point cloud grows and travels: up to 50,000 points of
// 25 bytes each, kept as one byte run so that the block is written and read as a single raw run of its used part.
#include "platform/CArchive.h"

#include <QByteArray>
#include <QString>

// One cloud point as it sits in a block: three 8-byte values and one byte, 25 bytes packed. The values are
// carried bit for bit; their meaning and that of the last byte belong to the host and the instrument.
struct KVIPCloudBlockPt
{
    static constexpr int kPackedSize = 25;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    quint8 flags = 0;

    void Pack(char* out) const;
    static KVIPCloudBlockPt Unpack(const char* in);

    bool operator==(const KVIPCloudBlockPt& other) const = default;
};

// A block whose stored header names a buffer of any other size than the one blocks have. It is the block's own
// error, not an archive error: the stream is well formed, only its content cannot be a block.
class KVIPCloudBlockException : public CException
{
public:
    explicit KVIPCloudBlockException(qint32 bufferSize) : m_bufferSize(bufferSize) {}
    const char* ClassName() const override { return "KVIPCloudBlockException"; }
    bool GetErrorMessage(QString& text) const override;
    qint32 bufferSize() const { return m_bufferSize; }

private:
    qint32 m_bufferSize;
};

class KVIPCloudBlock : public CObject
{
    DECLARE_SERIAL(KVIPCloudBlock)
public:
    static constexpr quint8 kVersion = 1;
    static constexpr qint32 kMaxPoints = 50000;
    static constexpr qint32 kBufferSize = kMaxPoints * KVIPCloudBlockPt::kPackedSize;

    KVIPCloudBlock() = default;
    KVIPCloudBlock(const KVIPCloudBlock&) = delete;
    KVIPCloudBlock& operator=(const KVIPCloudBlock&) = delete;

    // Storing: version, count, the buffer size and the used bytes. Loading refuses a buffer size other than
    // kBufferSize (KVIPCloudBlockException) and a count outside 0..kMaxPoints (the archive exception) before any
    // point is read; a version-0 stream carries the whole buffer, of which the counted points are kept.
    void Serialize(CArchive& ar) override;

    // Appends a copy of the point; returns its index, or -1 (and changes nothing) when the block is full.
    qint32 AddPoint(const KVIPCloudBlockPt& point);
    qint32 GetCount() const { return m_count; }
    bool IsFull() const { return m_count >= kMaxPoints; }
    // The point at index (0 <= index < GetCount(); anything else is the invalid-argument exception).
    KVIPCloudBlockPt GetPoint(qint32 index) const;
    qint32 GetUsedMemSize() const { return m_count * KVIPCloudBlockPt::kPackedSize; }
    // The used part of the buffer: GetUsedMemSize() bytes, point i at 25 * i.
    const char* GetData() const { return m_points.constData(); }

private:
    qint32 m_count = 0;
    // The used bytes. The full buffer is set aside once, when the first point is appended, so that appending never
    // moves the points; a block read from a stream holds just the bytes it read until a point is appended to it,
    // so that a peer's many small blocks cannot make this side set aside a full buffer for each.
    QByteArray m_points;
};
