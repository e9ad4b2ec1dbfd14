/*
 * Copies, scales and stores a tool load's mass and centre of gravity; DeflectionScale takes no
 * part, so assigning, clearing or loading leaves the owner's value alone.
 */
#include "brontal/ManipulatorDeflection.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(ManipulatorDeflection, CObject, 0)

ManipulatorDeflection& ManipulatorDeflection::operator=(const ManipulatorDeflection& other)
{
    Mass = other.Mass;
    CG = other.CG;
    return *this;
}

void ManipulatorDeflection::Clear()
{
    Mass = 0.0;
    CG.Zero();
}

void ManipulatorDeflection::Scale(const double& factor)
{
    CG.Scale(factor);
}

void ManipulatorDeflection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1) << Mass << CG.x << CG.y << CG.z;
        return;
    }
    BYTE version = 0;
    ar >> version;
    // Version 0 carries no values and loads as an empty load.
    if (version == 0) {
        Clear();
        return;
    }
    // Read into locals first, so a read that throws leaves the old load whole.
    double mass = 0.0;
    Vector cg;
    ar >> mass >> cg.x >> cg.y >> cg.z;
    Mass = mass;
    CG = cg;
}
