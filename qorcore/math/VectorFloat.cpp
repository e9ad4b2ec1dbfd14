/*
 * Narrows double coordinates to float and measures in that precision; a distance is the length of
 * a temporary difference vector, so both share one sum of squares.
 */
#include "qorcore/math/VectorFloat.h"

#include "qorcore/math/Vector.h"

#include <cmath>

VectorFloat::VectorFloat(const Vector& other) : x(float(other.x)), y(float(other.y)), z(float(other.z)) {}

VectorFloat& VectorFloat::operator=(const VectorFloat& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

VectorFloat& VectorFloat::operator=(const Vector& other)
{
    x = float(other.x);
    y = float(other.y);
    z = float(other.z);
    return *this;
}

double VectorFloat::Length() const
{
    // For (3, 4, 0) the sum is 25 and the result 5.0.
    const float sum = x * x + y * y + z * z;
    return sum == 0.0f ? 0.0 : std::sqrt(double(sum));
}

double VectorFloat::Distance(const VectorFloat& other) const
{
    return VectorFloat(x - other.x, y - other.y, z - other.z).Length();
}

double VectorFloat::Dot(const VectorFloat& other) const
{
    const float dot = x * other.x + y * other.y + z * other.z;
    return double(dot);
}
