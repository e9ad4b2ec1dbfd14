/*
 * Checks the geometry of a ray made of an origin, a unit direction and an optional length. The
 * cases use axis-aligned rays and small right triangles, so the expected points can be verified by
 * hand. They cover closest approach, projection, angles, plane intersection, mapping by a
 * transform, random disturbance and the archive form. Comparing two rays can change them, because
 * their directions are normalised in place, and some getters depend on whether a length has been
 * set.
 */
#include "TransformExpect.h"
#include "qorcore/math/Ray.h"

#include "MathArchiveBytes.h"
#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Ray, ClosestApproachOfSkewRays)
{
    Ray r1(Vector(0, 0, 0), Vector(1, 0, 0));
    Ray r2(Vector(0, 1, 1), Vector(0, 0, 1));
    Vector p1, p2;
    bool behind = false;
    // The ray the call is made on is a throwaway; the two arguments are the rays compared.
    EXPECT_NEAR(Ray().RayCompare(r1, r2, &p1, &p2, &behind), 1.0, 1e-15);
    ExpectNearVector(p1, Vector(0, 0, 0));
    ExpectNearVector(p2, Vector(0, 1, 0));
    EXPECT_TRUE(behind);  // the closest point on r2 lies one unit behind its origin

    // Lines that cross in front of both origins; directions are normalised in place.
    Ray a(Vector(-5, 0, 0), Vector(2, 0, 0));
    Ray b(Vector(0, -3, 2), Vector(0, 4, 0));
    Vector middle;
    // This overload returns one point, halfway between the closest points (0, 0, 0) and (0, 0, 2).
    EXPECT_NEAR(Ray().RayCompare(a, b, &middle, &behind), 2.0, 1e-12);
    ExpectNearVector(middle, Vector(0, 0, 1));
    EXPECT_FALSE(behind);
    ExpectNearVector(a.GetNormal(), Vector(1, 0, 0));
    ExpectNearVector(b.GetNormal(), Vector(0, 1, 0));
}

TEST(Ray, ClosestApproachOfParallelRays)
{
    Ray r1(Vector(0, 0, 0), Vector(1, 0, 0));
    Ray r2(Vector(0, 2, 0), Vector(1, 0, 0));
    Vector p1, p2;
    // Starts as true so that the call has to write false.
    bool behind = true;
    // Parallel lines are equally close everywhere, and the general formula would divide by zero.
    // The pair of points at the two origins is the expected answer.
    EXPECT_NEAR(Ray().RayCompare(r1, r2, &p1, &p2, &behind), 2.0, 1e-15);
    ExpectNearVector(p1, Vector(0, 0, 0));
    ExpectNearVector(p2, Vector(0, 2, 0));
    EXPECT_FALSE(behind);
}

TEST(Ray, PointsLengthsAndProjections)
{
    Ray ray(Vector(1, 0, 0), Vector(0, 1, 0));
    Vector out(9, 9, 9);
    // Without a length GetPoint returns 0 and leaves its output alone, whereas GetEndPoint goes
    // one unit along the direction.
    EXPECT_EQ(ray.GetPoint(&out), 0);
    ExpectNearVector(out, Vector(9, 9, 9));
    ExpectNearVector(ray.GetEndPoint(), Vector(1, 1, 0));
    ray.SetLength(5);
    EXPECT_TRUE(ray.HasLength());
    EXPECT_EQ(ray.GetPoint(&out), 1);
    ExpectNearVector(out, Vector(1, 5, 0));
    ExpectNearVector(ray.GetEndPoint(), Vector(1, 5, 0));

    // Seen from the origin (1, 0, 0), the point is 3 along Y and (3, 0, 4) sideways, hence the
    // distances 3 and 5.
    const Vector p(4, 3, 4);
    EXPECT_NEAR(ray.DistanceAlongRayToPoint(p), 3.0, 1e-12);
    EXPECT_NEAR(ray.DistanceFromRayToPoint(p), 5.0, 1e-12);
    ray.ProjectPointToRay(p, out);
    ExpectNearVector(out, Vector(1, 3, 0));
    ray.GetVectorFromPointToRay(p, out);
    ExpectNearVector(out, Vector(-3, 0, -4));

    // Copies keep origin, direction and length; Set drops the length.
    Ray copy(ray);
    EXPECT_EQ(copy.GetLength(), 5.0);
    copy.Set(Vector(), Vector(0, 0, 1));
    EXPECT_FALSE(copy.HasLength());
}

TEST(Ray, AnglesBetweenRays)
{
    Ray x(Vector(), Vector(1, 0, 0));
    Ray y(Vector(), Vector(0, 1, 0));
    double complement = -1;
    EXPECT_NEAR(x.AngleBetween(y), std::acos(-1.0) / 2, 1e-15);  // radians
    // ApexAngle works in degrees, unlike AngleBetween, and also hands back 90 minus the angle when
    // given a place for it.
    EXPECT_NEAR(x.ApexAngle(y, &complement), 90.0, 1e-12);
    EXPECT_NEAR(complement, 0.0, 1e-12);
    Ray diag(Vector(), Vector(std::sqrt(0.5), std::sqrt(0.5), 0));
    EXPECT_NEAR(x.ApexAngle(diag, &complement), 45.0, 1e-12);
    EXPECT_NEAR(complement, 45.0, 1e-12);
    EXPECT_NEAR(x.ApexAngle(x, nullptr), 0.0, 1e-12);  // dot product just above 1 is clamped
}

TEST(Ray, PlaneIntersectionAndMapping)
{
    Transform identity;
    ExpectNearVector(Ray(Vector(0, 0, 5), Vector(0, 0, -1)).IntersectWithPlane(identity), Vector(0, 0, 0));
    // A ray parallel to the plane never meets it; the ray's own origin comes back instead, so
    // callers cannot tell this from a hit.
    ExpectNearVector(Ray(Vector(0, 0, 5), Vector(1, 0, 0)).IntersectWithPlane(identity), Vector(0, 0, 5));
    // Falling from z = 3 at 0.8 per unit takes 3.75 units, so y becomes 2 + 3.75 * 0.6 = 4.25.
    ExpectNearVector(Ray(Vector(1, 2, 3), Vector(0, 0.6, -0.8)).IntersectWithPlane(identity), Vector(1, 4.25, 0));

    // A plane frame moved to z = 2 and turned 90 degrees about X: its XY plane is the plane y = 0.
    Transform plane;
    plane.SetTranslationRotation(Vector(0, 0, 2), Vector(90, 0, 0));
    // The hit point is given in the outer coordinates, not in those of the plane frame.
    ExpectNearVector(Ray(Vector(3, 5, 7), Vector(0, -1, 0)).IntersectWithPlane(plane), Vector(3, 0, 7));

    Ray ray(Vector(1, 0, 0), Vector(1, 0, 0));
    Transform t;
    // A quarter turn about Z takes (1, 0, 0) to (0, 1, 0); adding the translation gives the new
    // origin (10, 21, 30).
    t.SetTranslationRotation(Vector(10, 20, 30), Vector(0, 0, 90));
    ray.Multiply(t);
    ExpectNearVector(ray.GetPoint(), Vector(10, 21, 30));
    ExpectNearVector(ray.GetNormal(), Vector(0, 1, 0));  // the direction is only rotated
}

TEST(Ray, UncertaintyIsReproducibleAndKeepsUnitDirection)
{
    // Two generators with equal seeds must disturb equal rays equally, so no randomness may come
    // from elsewhere.
    RandomDataGenerator g1;
    RandomDataGenerator g2;
    g1.Seed(42);
    g2.Seed(42);
    Ray a(Vector(0, 0, 0), Vector(0, 0.6, 0.8));
    a.SetLength(100);
    Ray b(a);
    a.InjectUncertainty(0.01, 0.02, 0.05, g1);
    b.InjectUncertainty(0.01, 0.02, 0.05, g2);
    EXPECT_EQ(a.GetNormal(), b.GetNormal());
    EXPECT_EQ(a.GetLength(), b.GetLength());
    EXPECT_NEAR(a.GetNormal().Length(), 1.0, 1e-12);
    EXPECT_NE(a.GetLength(), 100.0);
    EXPECT_LT(Ray(Vector(), Vector(0, 0.6, 0.8)).ApexAngle(a, nullptr), 1.0);

    // The length draw comes first: a ray without length skips it, so theta gets that draw instead.
    RandomDataGenerator g3;
    g3.Seed(42);
    const double lengthNoise = g3.GaussianRandom();
    EXPECT_NEAR(a.GetLength(), 100.0 + lengthNoise * 0.05, 1e-12);
}

TEST(Ray, StoredForm)
{
    Ray ray(Vector(1, 2, 3), Vector(0, 0, 1));
    ray.SetLength(2.5);
    // One version byte, then length, origin and direction as seven doubles: 57 bytes.
    const QByteArray expected = MathBytes::Hex("00") + MathBytes::Double(2.5) + MathBytes::Double(1) +
                                MathBytes::Double(2) + MathBytes::Double(3) + MathBytes::Double(0) +
                                MathBytes::Double(0) + MathBytes::Double(1);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { ray.Serialize(ar); }), expected);

    Ray read;
    QByteArray otherVersion = expected;
    otherVersion[0] = 3;  // the version byte is not examined
    EXPECT_TRUE(MathBytes::Load(otherVersion, [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_EQ(read.GetLength(), 2.5);
    EXPECT_EQ(read.GetPoint(), Vector(1, 2, 3));
    EXPECT_EQ(read.GetNormal(), Vector(0, 0, 1));
}

} // namespace
