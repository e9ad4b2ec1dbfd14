#pragma once
// A general frame as a translation (mm) and three rotations Rx, Ry, Rz (degrees, R = Rz*Ry*Rx).
#include "platform/CObject.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

class JointVariable;

class SixDOFVector : public CObject
{
    DECLARE_SERIAL(SixDOFVector)

public:
    SixDOFVector() = default;
    SixDOFVector(const SixDOFVector& other) : CObject(), Translation(other.Translation), Rotation(other.Rotation) {}
    SixDOFVector& operator=(const SixDOFVector& other);
    SixDOFVector& operator+=(const SixDOFVector& other);

    // Scales the translation only.
    void Scale(const double& factor);
    void Set(const Transform& transform);
    void ComputeTransform(Transform& transform) const;
    // Puts the joint's component value into X..Rz for components 1 to 6; false for any other component.
    bool SetJointComponentValue(const JointVariable& joint);
    void Zero();

    void Serialize(CArchive& ar) override;

    Vector Translation;
    Vector Rotation;
};
