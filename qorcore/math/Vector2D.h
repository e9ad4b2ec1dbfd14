#pragma once
// The planar companion of Vector; also passed around as a size (width x, height y).
#include "platform/CObject.h"

#include <cstdio>

class CArchive;
class Vector;

class Vector2D : public CObject
{
    DECLARE_SERIAL(Vector2D)
public:
    Vector2D() = default;
    Vector2D(double x, double y) : x(x), y(y) {}
    Vector2D(const Vector2D& other) : CObject(), x(other.x), y(other.y) {}
    explicit Vector2D(const Vector& other);
    ~Vector2D() override = default;

    Vector2D& operator=(const Vector2D& other);

    // Stored as the two doubles with no version byte.
    void Serialize(CArchive& ar) override;
    // One debugging line on an open C stream; the second argument is not used.
    void Serialize(FILE* stream, unsigned char unused) const;

    double Length() const;
    // A zero vector becomes (0, 1).
    void Normalize();
    void Scale(double f);
    void Add(const Vector2D& other);
    void Sub(const Vector2D& other);
    double Dot(const Vector2D& other) const { return x * other.x + y * other.y; }
    double Distance(const Vector2D& other) const;
    void SetMax(const Vector2D& other);
    void SetMin(const Vector2D& other);
    // Signed distance of this point along the axis from a towards b.
    double DistanceAlongAxisToPoint(const Vector2D& a, const Vector2D& b) const;
    // which 0, 1 adds d to x, y; 2, 3 subtracts it; anything else leaves the vector alone.
    void Perturb(unsigned char which, double d);

    bool operator==(const Vector2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Vector2D& other) const { return !(*this == other); }

    double x = 0.0;
    double y = 0.0;
};
