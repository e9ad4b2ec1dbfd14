#pragma once
// The optional approach direction of a measurement, or the orientation of the probe frame (rotation angles
// Rx, Ry, Rz in degrees, R = Rz*Ry*Rx). Stored as a version byte, the kind, and the vector unless the kind is none.
#include "platform/CObject.h"
#include "qorcore/math/Vector.h"

#include <memory>

class Transform;

class ProbingDirection : public CObject
{
    DECLARE_SERIAL(ProbingDirection)

public:
    enum Kind : BYTE { None = 0, Direction = 1, ProbeFrame = 2 };

    ProbingDirection() = default;
    ProbingDirection(const ProbingDirection& other);
    // A source without a direction clears the target.
    ProbingDirection& operator=(const ProbingDirection& other);
    ~ProbingDirection() override;

    void Serialize(CArchive& ar) override;

    Kind GetKind() const { return Kind(m_kind); }
    void SetProbingDirection(const Vector& direction);
    // Keeps the rotation angles of the frame; its translation is not kept.
    void SetProbingTransform(const Transform& frame);
    // The approach direction: the vector itself, or the Z axis of the probe frame. False when none is set.
    bool GetProbingDirection(Vector& out) const;
    // Only for a probe frame: sets the rotation of out (its translation stays).
    bool GetProbingTransform(Transform& out) const;
    void Clear();

private:
    Vector& EnsureVector();

    BYTE m_kind = None;
    std::unique_ptr<Vector> m_vector;
};
