/*
 * Streams named points singly, as a group that owns its points, and as a tracked set, each behind
 * a version byte.
 */
#include "qorcore/link/messages/KVIPPointGroup.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPPointGroupPoint, CObject, 0)
IMPLEMENT_SERIAL(KVIPPointGroup, CObject, 0)
IMPLEMENT_SERIAL(KVIPPointSetTracking, CObject, 0)

void KVIPPointGroupPoint::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name);
    m_point.Serialize(ar);
}

void KVIPPointGroup::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_text1, m_text2, m_value);
    // The points write their own version bytes, apart from the group's.
    m_points.SerializeObArray(ar);
}

void KVIPPointSetTracking::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_points.Serialize(ar);
}
