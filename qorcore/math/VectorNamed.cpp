/*
 * Adds a name to a stored point. The coordinate assignment is virtual, so code holding only a
 * Vector reference can move a named point without losing its name.
 */
#include "qorcore/math/VectorNamed.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(VectorNamed, Vector, 0)

VectorNamed::VectorNamed(const QString& name, const Vector& point) : Vector(point), Name(name) {}

VectorNamed::VectorNamed(const VectorNamed& other) : Vector(other), Name(other.Name) {}

void VectorNamed::Serialize(CArchive& ar)
{
    // The base part goes first in both directions, so loading reads in the order storing wrote.
    Vector::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
        ar << Name;
    } else {
        // Every version so far has the same layout: the byte is read and not examined.
        BYTE version = 0;
        ar >> version;
        ar >> Name;
    }
}

Vector& VectorNamed::operator=(const Vector& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

VectorNamed& VectorNamed::operator=(const VectorNamed& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    Name = other.Name;
    return *this;
}
