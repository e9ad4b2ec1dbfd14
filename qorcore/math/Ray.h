#pragma once
// A half-line or segment in space: an origin, a (unit) direction and an optional length. Used for closest
// approach between two lines of sight, projections of points, plane intersections and simulated measuring noise.
#include "platform/CObject.h"
#include "qorcore/math/Vector.h"

class RandomDataGenerator;
class Transform;

class Ray : public CObject
{
    DECLARE_SERIAL(Ray)

public:
    Ray();
    Ray(const Ray& other);
    Ray(const Vector& origin, const Vector& direction);
    ~Ray() override;

    void Serialize(CArchive& ar) override;

    // Copies origin, direction and length; the axis length stays.
    Ray& operator=(const Ray& other);
    // Origin and direction; the ray loses its length.
    void Set(const Vector& origin, const Vector& direction);

    // The point at the ray's length: 1 when the ray has one, else 0 with out unchanged.
    int GetPoint(Vector* out) const;
    Vector GetPoint() const { return m_origin; }
    Vector GetNormal() const { return m_direction; }
    // The point at the length, or one unit along the direction when there is none.
    Vector GetEndPoint() const;
    int HasLength() const { return m_length > 0.0 ? 1 : 0; }
    double GetLength() const { return m_length; }
    void SetLength(double length) { m_length = length; }

    double DistanceAlongRayToPoint(const Vector& p) const;
    double DistanceFromRayToPoint(const Vector& p) const;
    void ProjectPointToRay(const Vector& p, Vector& out) const;
    void GetVectorFromPointToRay(const Vector& p, Vector& out) const;

    // Angle between the two directions in radians.
    double AngleBetween(const Ray& other) const;
    // The same in degrees; *complement (when given) = |90 - angle|.
    double ApexAngle(const Ray& other, double* complement) const;

    // Closest approach of the lines of r1 and r2 (their directions are normalised in place): the closest point
    // on each, whether either lies behind its origin, and the distance between them. Uses only its arguments.
    double RayCompare(Ray& r1, Ray& r2, Vector* p1, Vector* p2, bool* behind) const;
    // The same, giving the midpoint of the two closest points.
    double RayCompare(Ray& r1, Ray& r2, Vector* middle, bool* behind) const;

    // Maps the ray by T: the origin as a point, the direction by the rotation only.
    void Multiply(const Transform& t);
    // Meeting point with the XY plane of the frame; the origin when the ray runs parallel to that plane.
    Vector IntersectWithPlane(const Transform& plane) const;
    // Gaussian noise on the direction (angular sigmas in degrees) and, for a segment, on the length.
    void InjectUncertainty(double sigmaTheta, double sigmaPhi, double sigmaLength, RandomDataGenerator& g);

private:
    Vector m_origin;
    Vector m_direction;
    double m_length = -1.0;
    // Distance from the origin of the second point that defines the ray's line; never stored or copied.
    double m_axisLength = 10.0;
};
