#include "qorcore/link/messages/AutoMeasProximityElement.h"

#include "qorcore/link/messages/MessageFieldIO.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(AutoMeasProximityElement, CObject, 0)

namespace {

// A unit vector along v. v itself when it has no usable length (0, or a component not finite), or when it is a
// unit vector already within rounding: normalising again could move its last bits, and a direction passed on
// unchanged must keep them. The length is taken of v scaled to its largest component, so that very small or very
// large components neither underflow nor overflow on the way and the result is a unit vector to the last bits.
Vector UnitOrUnchanged(const Vector& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return v;
    const double largest = std::max({ std::abs(v.x), std::abs(v.y), std::abs(v.z) });
    if (largest == 0.0)
        return v;
    const Vector scaled = v / largest;
    const double scaledLength = scaled.Length();
    if (std::abs(scaledLength * largest - 1.0) <= 1e-12)
        return v;
    return scaled / scaledLength;
}

} // namespace

void AutoMeasProximityElement::Serialize(CArchive& ar)
{
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Int32Bool(ar, m_hasDirection);
    MessageFieldIO::Values(ar, m_name, m_closestHit);
    MessageFieldIO::Int32Bool(ar, m_measured);
    MessageFieldIO::Values(ar, m_lastSignedDistance);
    m_point.Serialize(ar);
    m_direction.Serialize(ar);
    if (ar.IsLoading())
        m_direction = UnitOrUnchanged(m_direction);
}

bool AutoMeasProximityElement::GetDirection(Vector& direction) const
{
    if (!m_hasDirection)
        return false;
    direction = m_direction;
    return true;
}

void AutoMeasProximityElement::SetDirection(const Vector& direction)
{
    m_direction = UnitOrUnchanged(direction);
    m_hasDirection = true;
}

bool AutoMeasProximityElement::ClosestHitCheck(double distance, bool commit)
{
    if (!(distance < m_closestHit))
        return false;
    m_closestHit = distance;
    if (commit)
        m_measured = true;
    return true;
}
