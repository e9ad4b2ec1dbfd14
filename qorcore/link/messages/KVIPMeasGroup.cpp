/*
 * Serializes a group of points and a batch of vectors. Each container handles its own values first
 * and its list last, and version tests let the group and its points load older archives.
 */
#include "qorcore/link/messages/KVIPMeasGroup.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPMeasGroupPt, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasGroup, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasBatchVectorsItem, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasBatchVectors, CObject, 0)

void KVIPMeasGroupPt::Serialize(CArchive& ar)
{
    // The third text stands before the nominal position, so version 0 goes from m_text2 straight
    // to the vector.
    if (Version(ar, kVersion) >= 1)
        Values(ar, m_text1, m_text2, m_text3);
    else
        Values(ar, m_text1, m_text2);
    m_nominal.Serialize(ar);
}

KVIPMeasGroup& KVIPMeasGroup::operator=(const KVIPMeasGroup& other)
{
    if (&other != this) {
        m_int = other.m_int;
        m_text1 = other.m_text1;
        m_text2 = other.m_text2;
        m_value = other.m_value;
        m_double = other.m_double;
        m_points = other.m_points;
    }
    return *this;
}

void KVIPMeasGroup::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_text1, m_text2);
    // The tests add up: version 2 holds m_int and m_value, and m_double stays 12.0 in a fresh
    // object.
    if (version >= 1)
        Values(ar, m_int);
    if (version >= 2)
        Values(ar, m_value);
    if (version >= 3)
        Values(ar, m_double);
    m_points.SerializeObArray(ar);
}

void KVIPMeasBatchVectorsItem::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_text1, m_text2, m_text3);
    m_point.Serialize(ar);
    m_direction.Serialize(ar);
}

void KVIPMeasBatchVectors::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_items.SerializeObArray(ar);
}
