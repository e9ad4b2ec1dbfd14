#pragma once
// A single-precision copy of a Vector for bulk storage in memory; never stored in archives.
#include "platform/CObject.h"

class Vector;

class VectorFloat : public CObject
{
public:
    VectorFloat() = default;
    VectorFloat(float x, float y, float z) : x(x), y(y), z(z) {}
    VectorFloat(const VectorFloat& other) : CObject(), x(other.x), y(other.y), z(other.z) {}
    explicit VectorFloat(const Vector& other);
    ~VectorFloat() override = default;

    VectorFloat& operator=(const VectorFloat& other);
    VectorFloat& operator=(const Vector& other);

    // Squares summed in float, the root taken in double.
    double Length() const;
    double Distance(const VectorFloat& other) const;
    double Dot(const VectorFloat& other) const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
