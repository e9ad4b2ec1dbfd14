/*
 * Treats a ray as the line through its origin and a second point m_axisLength along the direction,
 * and leaves most distance work to Vector. Distances along the ray are multiples of the direction,
 * so they are true lengths only while it has unit length; apart from RayCompare, the methods here
 * do not normalise it. A length of zero or less means that the ray has no end point.
 */
#include "qorcore/math/Ray.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/Transform.h"

#include <cmath>

IMPLEMENT_SERIAL(Ray, CObject, 0)

Ray::Ray() = default;

Ray::Ray(const Ray& other) : CObject()
{
    *this = other;
}

Ray::Ray(const Vector& origin, const Vector& direction)
{
    Set(origin, direction);
}

Ray::~Ray() = default;

Ray& Ray::operator=(const Ray& other)
{
    if (this != &other) {
        m_origin = other.m_origin;
        m_direction = other.m_direction;
        m_length = other.m_length;
    }
    return *this;
}

void Ray::Set(const Vector& origin, const Vector& direction)
{
    m_length = -1.0;
    m_origin = origin;
    m_direction = direction;
}

void Ray::Serialize(CArchive& ar)
{
    // Both branches must keep the order version, length, origin, direction.
    if (ar.IsStoring()) {
        ar << BYTE(0);
        ar << m_length;
        m_origin.Serialize(ar);
        m_direction.Serialize(ar);
    } else {
        BYTE version = 0;
        ar >> version;
        ar >> m_length;
        m_origin.Serialize(ar);
        m_direction.Serialize(ar);
    }
}

int Ray::GetPoint(Vector* out) const
{
    if (m_length <= 0.0)
        return 0;
    if (out)
        *out = m_origin + m_direction * m_length;
    return 1;
}

Vector Ray::GetEndPoint() const
{
    if (m_length > 0.0)
        return m_origin + m_direction * m_length;
    return m_origin + m_direction;
}

double Ray::DistanceAlongRayToPoint(const Vector& p) const
{
    return p.DistanceAlongAxisToPoint(m_origin, m_origin + m_direction * m_axisLength);
}

double Ray::DistanceFromRayToPoint(const Vector& p) const
{
    return p.DistanceFromAxisToPoint(m_origin, m_origin + m_direction * m_axisLength);
}

void Ray::ProjectPointToRay(const Vector& p, Vector& out) const
{
    out = m_origin + m_direction * DistanceAlongRayToPoint(p);
}

void Ray::GetVectorFromPointToRay(const Vector& p, Vector& out) const
{
    Vector projection;
    ProjectPointToRay(p, projection);
    out = projection - p;
}

double Ray::AngleBetween(const Ray& other) const
{
    // The dot product is the cosine only for unit directions.
    return SafeACos(m_direction.Dot(other.m_direction));
}

double Ray::ApexAngle(const Ray& other, double* complement) const
{
    // Dividing by DTR turns radians into degrees; an angle of 120 has the complement 30.
    const double angle = AngleBetween(other) / DTR;
    if (complement)
        *complement = std::abs(90.0 - angle);
    return angle;
}

double Ray::RayCompare(Ray& r1, Ray& r2, Vector* p1, Vector* p2, bool* behind) const
{
    // Normalising first makes t1 and t2 real distances and lets the parallel test below compare a
    // cosine.
    r1.m_direction.Normalize();
    r2.m_direction.Normalize();
    const Vector& o1 = r1.m_origin;
    const Vector& o2 = r2.m_origin;
    const Vector& d1 = r1.m_direction;
    const Vector& d2 = r2.m_direction;

    Vector n;
    n.Cross(d1, d2);
    // Plane A holds r1 and the common normal, plane B holds r2 and the common normal.
    Vector a;
    a.Cross(d1, n);
    const double cA = -a.Dot(o1);
    Vector b;
    b.Cross(d2, n);
    const double cB = -b.Dot(o2);

    double t1 = 0.0;
    double t2 = 0.0;
    Vector P1;
    // For nearly parallel lines the common normal vanishes, so the origin of r1 is taken as its
    // closest point and projected onto r2.
    if (std::abs(d1.Dot(d2)) >= 0.999999999999999) {
        P1 = o1;
        t2 = r2.DistanceAlongRayToPoint(o1);
    } else {
        // The closest point of r1 is where it crosses plane B. For r1 from (0,0,0) along x and r2
        // from (3,-2,5) along y, hB = -3 and denB = -1 give t1 = 3; likewise t2 = 2, and the
        // distance is 5.
        const double hB = b.Dot(o1) + cB;
        const double denB = hB - (b.Dot(o1 + d1) + cB);
        t1 = denB != 0.0 ? hB / denB : o1.Distance(o2) / 2.0;
        P1 = o1 + d1 * t1;
        const double hA = a.Dot(o2) + cA;
        const double denA = hA - (a.Dot(o2 + d2) + cA);
        t2 = denA != 0.0 ? hA / denA : o1.Distance(o2) / 2.0;
    }
    const Vector P2 = o2 + d2 * t2;
    if (p1)
        *p1 = P1;
    if (p2)
        *p2 = P2;
    // A closest point exactly at an origin does not count as behind.
    if (behind)
        *behind = t1 < 0.0 || t2 < 0.0;
    return P1.Distance(P2);
}

double Ray::RayCompare(Ray& r1, Ray& r2, Vector* middle, bool* behind) const
{
    Vector p1;
    Vector p2;
    const double distance = RayCompare(r1, r2, &p1, &p2, behind);
    if (middle)
        *middle = (p1 + p2) * 0.5;
    return distance;
}

void Ray::Multiply(const Transform& t)
{
    // Both results are formed before either member changes; the length is not rescaled.
    Vector origin;
    t.Multiply(m_origin, &origin);
    Vector direction;
    t.MultiplyRot(m_direction, &direction);
    m_origin = origin;
    m_direction = direction;
}

Vector Ray::IntersectWithPlane(const Transform& plane) const
{
    // In the plane's own frame the plane is z = 0, so only z matters.
    const Transform inverse = !plane;
    Vector q0;
    inverse.Multiply(m_origin, &q0);
    Vector q1;
    inverse.Multiply(m_origin + m_direction * m_axisLength, &q1);
    const double dz = q1.z - q0.z;
    // Height changes linearly along the ray: z = 4 at the origin and -1 at 10 units gives -4 * 10
    // / -5 = 8 units. The result may lie behind the origin or beyond the length.
    if (prec(dz, 8) != 0.0)
        return m_origin + m_direction * (-q0.z * m_axisLength / dz);
    return m_origin;
}

void Ray::InjectUncertainty(double sigmaTheta, double sigmaPhi, double sigmaLength, RandomDataGenerator& g)
{
    Vector rtp;
    m_direction.XYZtoRTP(&rtp);
    // The order of the draws is fixed so that a seeded generator reproduces the same noise.
    if (m_length > 0.0)
        m_length += g.GaussianRandom() * sigmaLength;
    // A ray with a length uses three Gaussian values, one without uses two.
    rtp.y += g.GaussianRandom() * sigmaTheta;
    rtp.z += g.GaussianRandom() * sigmaPhi;
    rtp.RTPtoXYZ(&m_direction);
}
