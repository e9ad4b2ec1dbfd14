/*
 * Keeps tool records under their 16-bit numbers and moves them to and from an archive. A record
 * owns its segment through a pointer, so copying is written by hand to give each record its own
 * segment, and copying a map clones its records in the same way. Assigning or loading a map builds
 * the new set aside and swaps it in last, so an exception on the way leaves the old records in
 * place.
 */
#include "tarvix/ZKToolData.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(ZKToolData, CObject, 0)
IMPLEMENT_SERIAL(ZKToolDataMap, CObject, 0)

namespace {
// The smallest stored record (the older form: version, number and mass), to judge a count against what remains.
constexpr quint64 kMinToolRecordBytes = 1 + 2 + 8;
} // namespace

ZKToolData::ZKToolData() : m_pToolSegment(std::make_unique<Segment6DOF>()) {}

// The default constructor runs first because the assignment writes into a segment that must
// already exist.
ZKToolData::ZKToolData(const ZKToolData& other) : ZKToolData()
{
    *this = other;
}

ZKToolData::~ZKToolData() = default;

ZKToolData& ZKToolData::operator=(const ZKToolData& other)
{
    if (&other == this)
        return *this;
    m_toolNo = other.m_toolNo;
    m_mass = other.m_mass;
    m_cm = other.m_cm;
    m_j = other.m_j;
    m_transform = other.m_transform;
    *m_pToolSegment = *other.m_pToolSegment;
    return *this;
}

void ZKToolData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1) << WORD(m_toolNo) << m_mass;
        m_pToolSegment->Serialize(ar);
        m_cm.Serialize(ar);
        m_j.Serialize(ar);
        m_transform.Serialize(ar);
        return;
    }
    BYTE version = 0;
    WORD toolNo = 0;
    double mass = 0.0;
    ar >> version >> toolNo >> mass;
    m_toolNo = toolNo;
    m_mass = mass;
    // A version 0 record ends after the mass. The segment and the other members then keep their
    // earlier values, so the map reads each record into a fresh object.
    if (version >= 1) {
        m_pToolSegment->Serialize(ar);
        m_cm.Serialize(ar);
        m_j.Serialize(ar);
        m_transform.Serialize(ar);
    }
}

ZKToolDataMap::ZKToolDataMap(const ZKToolDataMap& other) : CObject()
{
    *this = other;
}

ZKToolDataMap::~ZKToolDataMap() = default;

ZKToolDataMap& ZKToolDataMap::operator=(const ZKToolDataMap& other)
{
    if (&other == this)
        return *this;
    Records copies;
    for (const auto& [number, record] : other.m_records)
        copies.emplace(number, std::make_unique<ZKToolData>(*record));
    m_records.swap(copies);
    return *this;
}

void ZKToolDataMap::AddToolData(const ZKToolData& toolData)
{
    // A record already held under this number is destroyed and replaced, so when an archive
    // repeats a number the last one stays.
    m_records[toolData.m_toolNo] = std::make_unique<ZKToolData>(toolData);
}

bool ZKToolDataMap::GetToolData(int toolId, ZKToolData& toolData)
{
    // Tool numbers are 16 bits: a wider number names no tool rather than another one.
    if (toolId < 0 || toolId > 0xFFFF)
        return false;
    const auto found = m_records.find(quint16(toolId));
    if (found == m_records.end())
        return false;
    // A record whose own number no longer matches its key is removed and toolData stays untouched.
    // HasToolData also answers false for it but leaves it in the map.
    if (found->second->m_toolNo != quint16(toolId)) {
        m_records.erase(found);
        return false;
    }
    toolData = *found->second;
    return true;
}

bool ZKToolDataMap::HasToolData(int toolId) const
{
    if (toolId < 0 || toolId > 0xFFFF)
        return false;
    const auto found = m_records.find(quint16(toolId));
    return found != m_records.end() && found->second->m_toolNo == quint16(toolId);
}

void ZKToolDataMap::Clear()
{
    m_records.clear();
}

void ZKToolDataMap::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << qint32(m_records.size());
        // Keys are not written separately; loading files each record under its own m_toolNo.
        for (const auto& entry : m_records)
            entry.second->Serialize(ar);
        return;
    }
    BYTE version = 0;
    qint32 count = 0;
    ar >> version >> count;
    // Checked before the cast below, where -1 would turn into a huge unsigned number.
    if (count < 0)
        ar.Fail(CArchiveException::badIndex);
    // A record takes at least 11 bytes, so a count of 1000 requires 11000 bytes to be left before
    // the first record is made.
    ar.RequireAvailable(quint64(count) * kMinToolRecordBytes);
    ZKToolDataMap loaded;
    for (qint32 i = 0; i < count; ++i) {
        ZKToolData record;
        record.Serialize(ar);
        loaded.AddToolData(record);
    }
    m_records.swap(loaded.m_records);
}
