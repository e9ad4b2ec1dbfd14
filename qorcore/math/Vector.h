#pragma once
// The 3-D point and direction type of the whole system. Angles taken or returned are degrees; lengths are in the
// caller's unit.
#include "platform/CObject.h"

#include <QString>
#include <cstdio>

class CArchive;
class CStringArray;
class Vector2D;
class VectorFloat;
namespace QorUnits {
class Profile;
}

// Radians in one degree: every degree/radian conversion goes through it.
extern const double DTR;

class Vector : public CObject
{
    DECLARE_SERIAL(Vector)
public:
    Vector() = default;
    Vector(double x, double y, double z) : x(x), y(y), z(z) {}
    Vector(const Vector& other) : CObject(), x(other.x), y(other.y), z(other.z) {}
    explicit Vector(const VectorFloat& other);
    explicit Vector(const Vector2D& other);
    ~Vector() override = default;

    // Stored as the three doubles with no version byte.
    void Serialize(CArchive& ar) override;
    // One debugging line on an open C stream; the second argument is not used.
    void Serialize(FILE* stream, unsigned char unused) const;

    // Copies x, y and z; derived classes keep their own fields.
    virtual Vector& operator=(const Vector& other);

    void Zero() { x = y = z = 0.0; }
    bool IsZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
    double Length() const;
    // A vector of length 0 becomes (0, 0, 1); one with a component that is not finite gives no direction. Any
    // other keeps its direction, however near either end of the double range its components lie.
    void Normalize();
    void Scale(const double& f);
    void ScaleFromOrigin(const double& f, const Vector& origin);
    void MultiplyComponents(const Vector& other);
    void Add(const Vector& other);
    void Sub(const Vector& other);
    double Dot(const Vector& other) const { return x * other.x + y * other.y + z * other.z; }
    // this = a x b, not normalised.
    void CrossProduct(const Vector& a, const Vector& b);
    // this = a x b normalised: parallel inputs give (0, 0, 1).
    void Cross(const Vector& a, const Vector& b);
    // As Cross; *angle is the angle between a and b folded into 0 to 90 degrees.
    void Cross(const Vector& a, const Vector& b, double* angle);
    double Distance(const Vector& other) const;
    double DistanceSquared(const Vector& other) const;
    void SetMid(const Vector& a, const Vector& b);
    void SetMax(const Vector& other);
    void SetMin(const Vector& other);
    void Abs();
    void Reverse();
    void Square();
    // A negative component gives 0.
    void Sqrt();
    // Sets to 0 each component whose magnitude is below tol; true when any was.
    bool ZeroComponentsIfLessThanAbs(const double& tol);
    // which 0..2 adds d to x, y, z; 3..5 subtracts it; anything else leaves the vector alone.
    void Perturb(unsigned char which, double d);
    Vector2D Get2D() const;
    void Set(const VectorFloat& other);
    // Converts each component as a length from the units of one profile to those of the other.
    void Convert(const QorUnits::Profile& from, const QorUnits::Profile& to);
    // Appends x, y, z as three strings ("%.16e" when precise, else "%f").
    void GetAsStrings(CStringArray& out, bool precise) const;
    // Reads in[first..first+2]; all three must be numbers, else false and the vector is unchanged.
    bool SetFromStrings(const CStringArray& in, int first);

    // Angle in degrees (0 to 180) from this to other; *axis receives the normalised turning axis.
    double AngleBetween(const Vector& other, Vector* axis) const;
    double AngleBetween(const Vector& other) const;
    // 0 to 90 degrees: other is reversed first when it points away from this.
    double AngleBetweenIgnoreSign(const Vector& other) const;
    // polarDelta: polar angle of this minus that of other; inPlane: the signed turn about +Z from this to other in
    // the XY plane.
    void AnglesBetween(const Vector& other, double& inPlane, double& polarDelta) const;
    // Signed distance of this point along the axis from a towards b.
    double DistanceAlongAxisToPoint(const Vector& a, const Vector& b) const;
    // Distance of this point from the line through a and b.
    double DistanceFromAxisToPoint(const Vector& a, const Vector& b) const;
    // Distance of this point from the segment a-b.
    double DistanceFromAxisToPointOrFromEndToPoint(const Vector& a, const Vector& b) const;
    // Spherical (r, theta, phi) and cylindrical (r, theta, z) forms, angles in degrees.
    void XYZtoRTP(Vector* rtp) const;
    void RTPtoXYZ(Vector* xyz) const;
    void XYZtoRTZ(Vector* rtz) const;
    void RTZtoXYZ(Vector* xyz) const;
    // (about +X from +Y, about +Y from +Z, about +Z from +X) of the direction, in degrees.
    Vector GetProjectedAnglesInDeg() const;
    Vector GetProjectedAnglesInDeg(bool positive) const;
    // Wraps each component into [0, 360) when positive, else into [-180, 180).
    void UnwrapAnglesByPreference(bool positive);
    static void GetProjectedAngleDescriptions(bool brief, QString& rx, QString& ry, QString& rz);

    bool operator==(const Vector& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Vector& other) const { return !(*this == other); }
    Vector operator+(const Vector& other) const { return Vector(x + other.x, y + other.y, z + other.z); }
    Vector operator-(const Vector& other) const { return Vector(x - other.x, y - other.y, z - other.z); }
    Vector& operator+=(const Vector& other);
    Vector& operator-=(const Vector& other);
    Vector operator*(double f) const { return Vector(x * f, y * f, z * f); }
    Vector& operator*=(double f);
    // A division by exactly 0 returns the vector unchanged.
    Vector operator/(double d) const;
    Vector& operator/=(double d);
    // Normalised cross product this x other.
    Vector operator*(const Vector& other) const;
    // Plain cross product this x other.
    Vector operator^(const Vector& other) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Strict order by x, then y, then z, so vectors can key sorted containers.
bool operator<(const Vector& a, const Vector& b);
