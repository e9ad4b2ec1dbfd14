/*
 * Copies, presets and stores six integer switches. The writing and reading branches use the same
 * X, Y, Z, Rx, Ry, Rz order, so change them together.
 */
#include "brontal/SixDOFFlags.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(SixDOFFlags, CObject, 0)

SixDOFFlags& SixDOFFlags::operator=(const SixDOFFlags& other)
{
    X = other.X;
    Y = other.Y;
    Z = other.Z;
    Rx = other.Rx;
    Ry = other.Ry;
    Rz = other.Rz;
    return *this;
}

void SixDOFFlags::SetAll(bool on)
{
    X = Y = Z = Rx = Ry = Rz = on ? 1 : 0;
}

void SixDOFFlags::SetXYZOnly()
{
    X = Y = Z = 1;
    Rx = Ry = Rz = 0;
}

void SixDOFFlags::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << X << Y << Z << Rx << Ry << Rz;
        return;
    }
    // Consumed only to reach X; its value selects nothing.
    BYTE version = 0;
    ar >> version >> X >> Y >> Z >> Rx >> Ry >> Rz;
}
