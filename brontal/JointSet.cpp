/*
 * Copies, exports and archives a short named row of joint values held in a fixed array. Only the
 * first Count entries carry meaning, so copying, exporting and storing all stop there.
 */
#include "brontal/JointSet.h"

#include "platform/CArchive.h"
#include "qorcore/math/GenVec.h"

IMPLEMENT_SERIAL(JointSet, CObject, 0)

JointSet& JointSet::operator=(const JointSet& other)
{
    if (this == &other)
        return *this;
    Name = other.Name;
    Count = other.Count;
    // Entries past Count keep what the target held before.
    for (int i = 0; i < Count && i < MaxValues; ++i)
        Values[size_t(i)] = other.Values[size_t(i)];
    return *this;
}

void JointSet::Get(GenVec& values) const
{
    values.SetSize(Count, 0);
    for (int i = 0; i < Count; ++i)
        values[i] = Values[size_t(i)];
}

void JointSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << Name << qint32(Count);
        for (int i = 0; i < Count; ++i)
            ar << Values[size_t(i)];
        return;
    }
    BYTE version = 0;
    qint32 count = 0;
    QString name;
    ar >> version >> name >> count;
    // Only nine values fit; a larger count is a damaged or foreign record, not a longer row.
    if (count < 0 || count > MaxValues)
        ar.Fail(CArchiveException::genericException);
    // The values are read into a local array first, so the members change only after the whole
    // record has been read.
    std::array<double, MaxValues> values {};
    for (int i = 0; i < count; ++i)
        ar >> values[size_t(i)];
    Name = name;
    Count = count;
    for (int i = 0; i < count; ++i)
        Values[size_t(i)] = values[size_t(i)];
}
