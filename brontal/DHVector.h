#pragma once
// Modified Denavit-Hartenberg parameters of a link (Alpha and Theta in degrees, A and D in millimetres) with the
// joint flexibility (Fx, Fy, Fz) used by the gravity deflection.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

class JointVariable;

class DHVector : public CObject
{
    DECLARE_SERIAL(DHVector)

public:
    DHVector() = default;
    DHVector(const DHVector& other) : CObject() { *this = other; }
    DHVector& operator=(const DHVector& other);
    DHVector& operator+=(const DHVector& other);

    // Scales A and D; the flexibility is per length, so it is divided by the factor (unless the factor is ~0).
    void Scale(const double& factor);
    // Puts the joint's component value into Alpha, A, D or Theta (codes 7 to 10); false for any other code.
    bool SetJointComponentValue(const JointVariable& joint);
    void ComputeTransform(Transform& transform) const;
    // "%f" cells: Alpha, A, D, Theta, Fz, Fx, Fy.
    void GetAsStrings(CStringArray& cells) const;
    void Zero();

    void Serialize(CArchive& ar) override;

    double Alpha = 0.0;
    double A = 0.0;
    double D = 0.0;
    double Theta = 0.0;
    Vector Flexibility;
};
