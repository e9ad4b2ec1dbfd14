#include "qorcore/link/AutoMeasProximityElement.h"

#include "qorcore/link/MessageFields.h"

#include <cmath>

IMPLEMENT_SERIAL(AutoMeasProximityElement, CObject, 0)

namespace {

// A unit vector along v. v itself when it has no usable length (0, or not finite), or when it is a unit vector
// already within rounding: normalising again could move its last bits, and a direction passed on unchanged must
// keep them.
Vector UnitOrUnchanged(const Vector& v)
{
    const double length = v.Length();
    if (!(length > 0.0) || !std::isfinite(length) || std::abs(length - 1.0) <= 1e-12)
        return v;
    return v / length;
}

} // namespace

void AutoMeasProximityElement::Serialize(CArchive& ar)
{
    MessageFields::Version(ar, kVersion);
    MessageFields::BoolAsInt32(ar, m_hasDirection);
    MessageFields::Values(ar, m_name, m_closestHit);
    MessageFields::BoolAsInt32(ar, m_measured);
    MessageFields::Value(ar, m_lastSignedDistance);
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
