#pragma once
// One nominal of the auto-measure by proximity: a point, or a point with a direction (a nominal vector), and what
// the search found for it so far.
#include "qorcore/math/Vector.h"

#include <QString>

class AutoMeasProximityElement : public CObject
{
    DECLARE_SERIAL(AutoMeasProximityElement)
public:
    static constexpr quint8 kVersion = 0;
    static constexpr double kNoHit = 1000000.0;

    AutoMeasProximityElement() = default;
    AutoMeasProximityElement(const AutoMeasProximityElement& other) = default;
    AutoMeasProximityElement& operator=(const AutoMeasProximityElement& other) = default;

    // A loaded direction is made a unit vector, as SetDirection does.
    void Serialize(CArchive& ar) override;

    bool HasDirection() const { return m_hasDirection; }
    // False when the element has no direction; otherwise direction receives it.
    bool GetDirection(Vector& direction) const;
    // Stores the direction as a unit vector (the search measures distances along it) and marks the element as
    // having one. A direction of length 0 stays 0: such an element has no axis and is searched as a point.
    void SetDirection(const Vector& direction);
    // True, and distance becomes the closest hit, when it is closer than every earlier hit; commit then also
    // marks the element as measured. Otherwise false and nothing changes.
    bool ClosestHitCheck(double distance, bool commit);

    QString m_name;
    double m_closestHit = kNoHit;
    bool m_measured = false; // stored as a 32-bit integer
    double m_lastSignedDistance = 0.0;
    Vector m_point;

private:
    bool m_hasDirection = false; // stored as a 32-bit integer
    Vector m_direction;
};
