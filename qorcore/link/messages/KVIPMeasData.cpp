/*
 * Serializes, assigns and scales the family of measured values. Each derived kind first calls its
 * base and then handles its own fields, so a stored object is a chain of levels. A
 * JointOffsetCalItem, for example, holds four version bytes: for the base, the point, the machine
 * values and the item. Assignment climbs the same chain and checks at each derived level whether
 * the source has that level's fields.
 */
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/link/messages/MessageFieldIO.h"

IMPLEMENT_SERIAL(KVIPMeasData, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasDataXYZ, KVIPMeasData, 0)
IMPLEMENT_SERIAL(KVIPMeasDataUncertXYZ, KVIPMeasDataXYZ, 0)
IMPLEMENT_SERIAL(KVIPMeasDataCMM, KVIPMeasDataXYZ, 0)
IMPLEMENT_SERIAL(JointOffsetCalItem, KVIPMeasDataCMM, 0)
IMPLEMENT_SERIAL(KVIPMeasDataTheo, KVIPMeasData, 0)
IMPLEMENT_SERIAL(KVIPMeasDataEDMTheo, KVIPMeasDataTheo, 0)
IMPLEMENT_SERIAL(AuxiliaryDataItem, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasDataAux, KVIPMeasData, 0)
IMPLEMENT_SERIAL(KVIPTemperature, KVIPMeasData, 0)
IMPLEMENT_SERIAL(KVIPJointOffsetData, CObject, 0)

using MessageFieldIO::Values;
using MessageFieldIO::Version;

// Loading replaces this stamp with the stored one.
KVIPMeasData::KVIPMeasData() : m_timeStamp(CTime::GetCurrentTime()) {}

KVIPMeasData& KVIPMeasData::operator=(const KVIPMeasData& other)
{
    if (&other != this) {
        m_timeStamp = other.m_timeStamp;
        m_flag = other.m_flag;
        m_probingDirection = other.m_probingDirection;
    }
    return *this;
}

void KVIPMeasData::Serialize(CArchive& ar)
{
    // Version 0 holds only the time stamp, version 1 adds the flag and version 2 the probing
    // direction. A field that is not read keeps its current value.
    const BYTE version = Version(ar, kVersion);
    m_timeStamp.Serialize(ar);
    if (version >= 1)
        Values(ar, m_flag);
    if (version >= 2)
        m_probingDirection.Serialize(ar);
}

void KVIPMeasData::Scale(double) {}

KVIPMeasDataXYZ& KVIPMeasDataXYZ::operator=(const KVIPMeasData& other)
{
    // The qualified name is needed: an unqualified call would dispatch back to this override and
    // never end.
    KVIPMeasData::operator=(other);
    // The cast succeeds for a point and for kinds derived from it. With a temperature as source,
    // only the base fields change and m_point stays.
    if (const auto* same = dynamic_cast<const KVIPMeasDataXYZ*>(&other))
        m_point = same->m_point;
    return *this;
}

void KVIPMeasDataXYZ::Serialize(CArchive& ar)
{
    KVIPMeasData::Serialize(ar);
    Version(ar, kVersion);
    m_point.Serialize(ar);
}

void KVIPMeasDataXYZ::Scale(double factor)
{
    m_point *= factor;
}

KVIPMeasDataUncertXYZ& KVIPMeasDataUncertXYZ::operator=(const KVIPMeasData& other)
{
    KVIPMeasDataXYZ::operator=(other);
    if (const auto* same = dynamic_cast<const KVIPMeasDataUncertXYZ*>(&other)) {
        m_values.Copy(same->m_values);
        m_uncertainty = same->m_uncertainty;
    }
    return *this;
}

void KVIPMeasDataUncertXYZ::Serialize(CArchive& ar)
{
    KVIPMeasDataXYZ::Serialize(ar);
    // The words stand before the uncertainty, so a version 0 archive goes straight from the point
    // to the uncertainty.
    if (Version(ar, kVersion) >= 1)
        m_values.Serialize(ar);
    m_uncertainty.Serialize(ar);
}

KVIPMeasDataCMM& KVIPMeasDataCMM::operator=(const KVIPMeasData& other)
{
    KVIPMeasDataXYZ::operator=(other);
    if (const auto* same = dynamic_cast<const KVIPMeasDataCMM*>(&other))
        m_additional = same->m_additional;
    return *this;
}

void KVIPMeasDataCMM::Serialize(CArchive& ar)
{
    KVIPMeasDataXYZ::Serialize(ar);
    Version(ar, kVersion);
    m_additional.Serialize(ar);
}

JointOffsetCalItem& JointOffsetCalItem::operator=(const KVIPMeasData& other)
{
    KVIPMeasDataCMM::operator=(other);
    if (const auto* same = dynamic_cast<const JointOffsetCalItem*>(&other)) {
        // Flag and transform are copied together, so GetTransform answers as it does on the
        // source.
        m_hasTransform = same->m_hasTransform;
        m_transform = same->m_transform;
    }
    return *this;
}

void JointOffsetCalItem::Serialize(CArchive& ar)
{
    KVIPMeasDataCMM::Serialize(ar);
    Version(ar, kVersion);
    MessageFieldIO::Int32Bool(ar, m_hasTransform);
    // Stored even when the flag is false, so the layout does not depend on the flag.
    m_transform.Serialize(ar);
}

void JointOffsetCalItem::Scale(double factor)
{
    KVIPMeasDataCMM::Scale(factor);
    // With factor 2 a point (1, 0, 3) becomes (2, 0, 6); a transform that was never set is left
    // alone.
    if (m_hasTransform)
        m_transform.Scale(factor);
}

void JointOffsetCalItem::SetTransform(const Transform& transform)
{
    m_transform = transform;
    // Without the flag, Scale and GetTransform would ignore the transform just stored.
    m_hasTransform = true;
}

bool JointOffsetCalItem::GetTransform(Transform& out) const
{
    if (!m_hasTransform)
        return false;
    out = m_transform;
    return true;
}

KVIPMeasDataTheo& KVIPMeasDataTheo::operator=(const KVIPMeasData& other)
{
    KVIPMeasData::operator=(other);
    // A KVIPMeasDataEDMTheo source passes this test too; a plain theodolite target takes its
    // readings and drops the distance.
    if (const auto* same = dynamic_cast<const KVIPMeasDataTheo*>(&other)) {
        m_reading1 = same->m_reading1;
        m_reading2 = same->m_reading2;
        m_value1 = same->m_value1;
        m_value2 = same->m_value2;
    }
    return *this;
}

void KVIPMeasDataTheo::Serialize(CArchive& ar)
{
    KVIPMeasData::Serialize(ar);
    // Every version holds all four values.
    Version(ar, kVersion);
    Values(ar, m_reading1, m_reading2, m_value1, m_value2);
}

KVIPMeasDataEDMTheo& KVIPMeasDataEDMTheo::operator=(const KVIPMeasData& other)
{
    KVIPMeasDataTheo::operator=(other);
    if (const auto* same = dynamic_cast<const KVIPMeasDataEDMTheo*>(&other))
        m_distance = same->m_distance;
    return *this;
}

void KVIPMeasDataEDMTheo::Serialize(CArchive& ar)
{
    KVIPMeasDataTheo::Serialize(ar);
    Version(ar, kVersion);
    Values(ar, m_distance);
}

void AuxiliaryDataItem::CopyData(const AuxiliaryDataItem& other)
{
    if (&other == this)
        return;
    m_name = other.m_name;
    m_value = other.m_value;
    m_text = other.m_text;
    m_strings.Copy(other.m_strings);
    m_unstored = other.m_unstored;
}

void AuxiliaryDataItem::Serialize(CArchive& ar)
{
    // With no version byte a reader cannot tell layouts apart, so a field added here would make
    // stored items unreadable.
    Values(ar, m_name, m_value, m_text);
    m_strings.Serialize(ar);
}

KVIPMeasDataAux& KVIPMeasDataAux::operator=(const KVIPMeasData& other)
{
    KVIPMeasData::operator=(other);
    if (const auto* same = dynamic_cast<const KVIPMeasDataAux*>(&other))
        m_items = same->m_items;
    return *this;
}

void KVIPMeasDataAux::Serialize(CArchive& ar)
{
    KVIPMeasData::Serialize(ar);
    m_items.SerializeObArray(ar);
}

KVIPTemperature& KVIPTemperature::operator=(const KVIPMeasData& other)
{
    KVIPMeasData::operator=(other);
    if (const auto* same = dynamic_cast<const KVIPTemperature*>(&other))
        m_temperature = same->m_temperature;
    return *this;
}

void KVIPTemperature::Serialize(CArchive& ar)
{
    KVIPMeasData::Serialize(ar);
    Version(ar, kVersion);
    Values(ar, m_temperature);
}

KVIPJointOffsetData& KVIPJointOffsetData::operator=(const KVIPJointOffsetData& other)
{
    // Keeps self-assignment away from the list assignment, which deletes the items held here
    // before it clones the source's.
    if (&other != this) {
        m_items = other.m_items;
        m_name = other.m_name;
    }
    return *this;
}

void KVIPJointOffsetData::Serialize(CArchive& ar)
{
    // The name stands before the list, so in version 0 the items follow the version byte directly.
    if (Version(ar, kVersion) >= 1)
        Values(ar, m_name);
    m_items.SerializeObArray(ar);
}

void KVIPJointOffsetData::Scale(double factor)
{
    // The cast is unchecked and relies on the list holding only non-null JointOffsetCalItem
    // objects. An empty list is left as it is.
    for (CObject* item : m_items)
        static_cast<JointOffsetCalItem*>(item)->Scale(factor);
}
