#pragma once
// Hayati-Roberts parameters of a link (Alpha, Beta, Theta in degrees, L and M in millimetres) with the joint
// flexibility (Fx, Fy, Fz) used by the gravity deflection.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

class JointVariable;

class HRVector : public CObject
{
    DECLARE_SERIAL(HRVector)

public:
    HRVector() = default;
    HRVector(const HRVector& other) : CObject() { *this = other; }
    HRVector& operator=(const HRVector& other);
    HRVector& operator+=(const HRVector& other);

    // Scales L and M; the flexibility stays as it is.
    void Scale(const double& factor);
    // Puts the joint's component value into Alpha, Beta, L, M or Theta (codes 11 to 15); false otherwise.
    bool SetJointComponentValue(const JointVariable& joint);
    void ComputeTransform(Transform& transform) const;
    // "%f" cells: Alpha, Beta, L, M, Theta, Fz, Fx, Fy.
    void GetAsStrings(CStringArray& cells) const;
    void Zero();

    void Serialize(CArchive& ar) override;

    double Alpha = 0.0;
    double Beta = 0.0;
    double L = 0.0;
    double M = 0.0;
    double Theta = 0.0;
    Vector Flexibility;
};
