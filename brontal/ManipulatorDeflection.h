#pragma once
// The tool load: mass (kg) and centre of gravity in the flange frame (mm), with the divisor that turns
// flexibility x moment into degrees of deflection.
#include "platform/CObject.h"
#include "qorcore/math/Vector.h"

class ManipulatorDeflection : public CObject
{
    DECLARE_SERIAL(ManipulatorDeflection)

public:
    ManipulatorDeflection() = default;
    // Copies mass and centre of gravity; the deflection scale belongs to the owner.
    ManipulatorDeflection(const ManipulatorDeflection& other) : CObject(), Mass(other.Mass), CG(other.CG) {}
    ManipulatorDeflection& operator=(const ManipulatorDeflection& other);

    void Clear();
    // Scales the centre of gravity, not the mass.
    void Scale(const double& factor);
    bool operator==(const ManipulatorDeflection& other) const { return Mass == other.Mass && CG == other.CG; }
    bool operator!=(const ManipulatorDeflection& other) const { return !(*this == other); }

    void Serialize(CArchive& ar) override;

    double Mass = 0.0;
    Vector CG;
    double DeflectionScale = 100000.0;
};
