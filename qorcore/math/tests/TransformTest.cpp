/*
 * Pins down the behaviour of the 4x4 transform: its stored bytes, angle conventions, products,
 * frame builders, normalisation and CSV files. Expected values come from hand-written matrices,
 * from products of elementary rotations or from a reference method, so an error in a setter is not
 * hidden by its matching getter. Angles are passed in degrees, while the older stored form holds
 * radians. Row 3 needs attention throughout, because some operations write it, some leave it alone
 * and some add it in. Random cases draw from generators with fixed seeds.
 */
#include "qorcore/math/Transform.h"

#include "MathArchiveBytes.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Ray.h"

#include <QFile>
#include <QTemporaryDir>
#include "TransformExpect.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

using MathBytes::Double;
using MathBytes::Hex;

namespace {

// The tolerance is absolute and per component. The default of 1e-9 leaves room for angles in
// degrees, and callers pass 1e-15 or 0 where the numbers should come out cleaner.
void ExpectClose(const Vector& v, const Vector& expected, double tol = 1e-9)
{
    EXPECT_NEAR(v.x, expected.x, tol);
    EXPECT_NEAR(v.y, expected.y, tol);
    EXPECT_NEAR(v.z, expected.z, tol);
}

// Takes a plain array so that the expected matrix does not pass through a Transform constructor,
// which would set m[3][3] to 1 and hide an unusual row 3.
void ExpectMatrixNear(const Transform& t, const double (&expected)[4][4], double tol = 1e-12)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(t.m[i][j], expected[i][j], tol) << "m[" << i << "][" << j << "]";
}

Transform Translation(double x, double y, double z)
{
    return Transform(0, 0, 0, x, y, z);
}

} // namespace

TEST(TransformTest, StoredFormIsTheMarkerVersionAndTopRows)
{
    EXPECT_EQ(Double(Transform::kMarker), Hex("ea357d34642fa97c"));

    const Transform t(0, 0, 90, 1, 2, 3);
    // Serialize both stores and loads, so it is not const; t is, which is why the cast is needed.
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { const_cast<Transform&>(t).Serialize(ar); });
    QByteArray expected = Hex("ea357d34642fa97c"
                              "01");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            expected += Double(t.m[i][j]);
    // 8 marker bytes, 1 version byte and 12 doubles of 8 bytes make 105; row 3 is not stored.
    ASSERT_EQ(bytes.size(), 105);
    EXPECT_EQ(bytes, expected);

    Transform read(5, 6, 7, 8, 9, 10);
    read.m[3][0] = 4.0; // a load restores row 3
    EXPECT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_EQ(read, t);

    // Any version byte is read the same way.
    QByteArray later = bytes;
    // Byte 8 is the version, directly after the marker.
    later[8] = 7;
    Transform readLater;
    EXPECT_TRUE(MathBytes::Load(later, [&](CArchive& ar) { readLater.Serialize(ar); }));
    EXPECT_EQ(readLater, t);
}

// Starts from a default transform because SetDenavitHartenberg does not write row 3.
static Transform DenavitHartenberg(double alpha, double a, double d, double theta)
{
    Transform t;
    t.SetDenavitHartenberg(alpha, a, d, theta);
    return t;
}

TEST(TransformTest, ZeroAnglesStoreAndReadBackLikeTheDefault)
{
    // Rows 0 to 2 written out by hand; every zero is +0.0, so a transform built from zero angles cannot be told
    // from a default one in a file or on the wire.
    const QByteArray identity = Hex("ea357d34642fa97c 01"
                                    "000000000000f03f 0000000000000000 0000000000000000 0000000000000000"
                                    "0000000000000000 000000000000f03f 0000000000000000 0000000000000000"
                                    "0000000000000000 0000000000000000 000000000000f03f 0000000000000000");
    const QByteArray shifted = Hex("ea357d34642fa97c 01"
                                   "000000000000f03f 0000000000000000 0000000000000000 000000000000f03f"
                                   "0000000000000000 000000000000f03f 0000000000000000 0000000000000040"
                                   "0000000000000000 0000000000000000 000000000000f03f 0000000000000840");
    const struct
    {
        const char* what;
        Transform transform;
        QByteArray bytes;
    } cases[] = {
        { "default", Transform(), identity },
        { "three zero angles", Transform(0, 0, 0), identity },
        { "zero angles and translation", Transform(0, 0, 0, 0, 0, 0), identity },
        { "zero angles, translation (1, 2, 3)", Transform(0, 0, 0, 1, 2, 3), shifted },
        { "Denavit-Hartenberg link with zero angles and lengths", DenavitHartenberg(0, 0, 0, 0), identity },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Transform t = c.transform;
        // Bytes are compared because -0.0 == 0.0 holds for doubles, so a numeric comparison would
        // miss a negative zero. As spaced hex, a failure shows which element differs.
        EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { t.Serialize(ar); }).toHex(' ').toStdString(),
                  c.bytes.toHex(' ').toStdString());
        // Nor are the angles read back negative zeros, which text output would show as "-0.000000".
        Vector angles(1, 1, 1);
        t.GetRotation(&angles);
        EXPECT_FALSE(std::signbit(angles.x) || std::signbit(angles.y) || std::signbit(angles.z))
            << angles.x << " " << angles.y << " " << angles.z;
    }
}

TEST(TransformTest, OlderFormOfRadiansAndTranslationLoads)
{
    // With no marker in front, the data is taken as three angles in radians followed by the
    // translation. The quarter turn about Z puts -1 at m[0][1] and 1 at m[1][0].
    const QByteArray old = Double(0) + Double(0) + Double(M_PI / 2) + Double(1) + Double(2) + Double(3);
    Transform t;
    EXPECT_TRUE(MathBytes::Load(old, [&](CArchive& ar) { t.Serialize(ar); }));
    const double expected[4][4] = { { 0, -1, 0, 1 }, { 1, 0, 0, 2 }, { 0, 0, 1, 3 }, { 0, 0, 0, 1 } };
    ExpectMatrixNear(t, expected);

    // A stream that ends early raises the archive exception and leaves the transform as it was.
    const Transform before(1, 2, 3, 4, 5, 6);
    Transform cut(before);
    // 40 bytes hold five of the six doubles, so the data runs out only after the angles have been
    // read. Nothing may reach the transform before all six values are in.
    EXPECT_THROW(MathBytes::LoadDamaged(old.left(40), [&](CArchive& ar) { cut.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(cut, before);
}

TEST(TransformTest, EulerConventionsRoundTripAndBuildTheirProducts)
{
    // Hand-built elementary rotations, multiplied in each convention's order.
    auto rx = [](double a) { return Transform(a, 0, 0); };
    auto ry = [](double a) { return Transform(0, a, 0); };
    auto rz = [](double a) { return Transform(0, 0, a); };
    {
        // Fixes the sign of the Z and Y turns against written-out matrices first, since the
        // products below are built from the same constructor.
        const double c = std::cos(30 * DTR), s = std::sin(30 * DTR);
        const double expected[4][4] = { { c, -s, 0, 0 }, { s, c, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
        ExpectMatrixNear(rz(30), expected);
        const double expectedY[4][4] = { { c, 0, s, 0 }, { 0, 1, 0, 0 }, { -s, 0, c, 0 }, { 0, 0, 0, 1 } };
        ExpectMatrixNear(ry(30), expectedY);
    }

    const Vector v(10, 20, 30);
    Transform t;
    // Here the components go by axis: x, y and z turn about X, Y and Z, and the X turn is applied
    // first.
    t.SetRotation(v);
    ExpectSameMatrix(t, rz(30) * ry(20) * rx(10));
    ExpectClose(t.GetRotation(), v);

    // The angles still go by axis, but the product is reversed, so the Z turn is applied first.
    t.SetZYXRotation(v);
    ExpectSameMatrix(t, rx(10) * ry(20) * rz(30));
    Vector r;
    t.GetZYXRotation(&r);
    ExpectClose(r, v);

    // In the Euler setters the components follow the product from left to right, not the axis
    // names: v.x turns about Z here and v.z about X.
    t.SetZYXEulerRotation(v);
    ExpectSameMatrix(t, rz(10) * ry(20) * rx(30));
    t.GetZYXEulerRotation(&r);
    ExpectClose(r, v);

    t.SetXYZEulerRotation(v);
    ExpectSameMatrix(t, rx(30) * ry(20) * rz(10));
    t.GetXYZEulerRotation(&r);
    ExpectClose(r, v);

    // The middle angle of 20 stays clear of 0 and 180, where the two outer turns merge and could
    // not be read back separately.
    t.SetZYZEulerRotation(v);
    ExpectSameMatrix(t, rz(10) * ry(20) * rz(30));
    t.GetZYZEulerRotation(&r);
    ExpectClose(r, v);

    t.SetZXZEulerRotation(v);
    ExpectSameMatrix(t, rz(10) * rx(20) * rz(30));
    t.SetZXYEulerRotation(v);
    ExpectSameMatrix(t, rz(10) * rx(20) * ry(30));

    // The translation is kept by every rotation setter.
    Transform kept = Translation(1, 2, 3);
    kept.SetZYZEulerRotation(v);
    EXPECT_EQ(kept.GetTranslation(), Vector(1, 2, 3));
}

TEST(TransformTest, AnglesAtGimbalLock)
{
    // At y = 90 only x - z is determined, and at y = -90 only x + z. The reading sets z to 0 and
    // lets x take the rest: 10 - 30 = -20 and 10 + 30 = 40.
    const struct
    {
        Vector in;
        Vector out;
    } xyz[] = {
        { { 10, 90, 30 }, { -20, 90, 0 } },
        { { 10, -90, 30 }, { 40, -90, 0 } },
        { { 0, 90, 0 }, { 0, 90, 0 } },
    };
    for (const auto& c : xyz) {
        Transform t;
        t.SetRotation(c.in);
        ExpectClose(t.GetRotation(), c.out);
        // Whatever angles are reported, they rebuild the same rotation.
        Transform rebuilt;
        rebuilt.SetRotation(t.GetRotation());
        ExpectSameMatrix(rebuilt, t);
    }

    Transform zyx;
    zyx.SetZYXRotation(Vector(10, 90, 30));
    Vector r;
    zyx.GetZYXRotation(&r);
    Transform rebuilt;
    rebuilt.SetZYXRotation(r);
    ExpectSameMatrix(rebuilt, zyx);
    // This convention also resolves the lock by reporting z as zero.
    EXPECT_NEAR(r.z, 0.0, 1e-12);

    // With the middle angle at 0 both outer turns are about the same axis, so the first is
    // reported as 0 and the third takes the sum: 25 + 15 = 40.
    const struct
    {
        Vector in;
        Vector out;
    } zyz[] = {
        { { 0, 0, 40 }, { 0, 0, 40 } },
        { { 0, 180, 40 }, { 0, 180, 40 } },
        { { 25, 0, 15 }, { 0, 0, 40 } },
    };
    for (const auto& c : zyz) {
        Transform t;
        t.SetZYZEulerRotation(c.in);
        t.GetZYZEulerRotation(&r);
        ExpectClose(r, c.out);
    }
}

TEST(TransformTest, AxisAngleAndQuaternion)
{
    Vector axis;
    double angle = -1;
    // The identity has no axis of its own; Z is reported, so the caller still gets a unit vector.
    Transform().GetRotation(&axis, &angle);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis, Vector(0, 0, 1));

    Transform t;
    Vector unit(1, 2, 2);
    unit.Normalize();
    t.SetRotation(unit, 70);
    t.GetRotation(&axis, &angle);
    EXPECT_NEAR(angle, 70, 1e-12);
    ExpectClose(axis, unit, 1e-12);
    Vector delta;
    // The result is the axis scaled by the angle in degrees: 70 * (1/3, 2/3, 2/3).
    t.GetRotationDeltasAsAngleAxisDeg(delta);
    ExpectClose(delta, unit * 70, 1e-10);

    // Half turns have no skew part: the axis still comes out right, up to its sign.
    const struct
    {
        Vector axis;
    } halfTurns[] = {
        { { 1, 0, 0 } }, { { 0, 1, 0 } }, { { 0, 0, 1 } }, { { 0.6, 0.8, 0 } }, { { 0, -0.6, 0.8 } },
    };
    for (const auto& c : halfTurns) {
        t.SetRotation(c.axis, 180);
        t.GetRotation(&axis, &angle);
        EXPECT_NEAR(angle, 180, 1e-6);
        // A half turn about an axis equals one about its opposite, so only the size of the dot
        // product is checked.
        EXPECT_NEAR(std::fabs(axis.Dot(c.axis)), 1.0, 1e-12) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
    }
    const double flipAboutX[4][4] = { { 1, 0, 0, 0 }, { 0, -1, 0, 0 }, { 0, 0, -1, 0 }, { 0, 0, 0, 1 } };
    // Written by hand, this matrix carries no rounding from sines and cosines, so the angle and
    // the axis must come out exactly.
    Transform(flipAboutX).GetRotation(&axis, &angle);
    EXPECT_EQ(angle, 180.0);
    ExpectClose(axis, Vector(1, 0, 0), 0);
    // Just short of a half turn the sign of the axis follows the skew part.
    t.SetRotation(Vector(0, 0, -1), 179.99999999);
    t.GetRotation(&axis, &angle);
    ExpectClose(axis, Vector(0, 0, -1), 1e-12);

    // (x, y, z, w), scalar last: 90 degrees about Z.
    GenVec q(4, 1);
    // Elements 0 and 1 keep what the constructor gave them; the test relies on those being zero.
    q[2] = std::sin(45 * DTR);
    q[3] = std::cos(45 * DTR);
    t.SetRotation(q);
    ExpectSameMatrix(t, Transform(0, 0, 90));
    GenVec back;
    t.GetRotation(&back);
    ASSERT_EQ(back.GetSize(), 4);
    // The negated quaternion describes the same rotation, so this comparison also fixes the sign:
    // the scalar part comes back positive here.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], q[i], 1e-12);
}

TEST(TransformTest, DenavitHartenbergAndHayatiRoberts)
{
    Transform t;
    t.m[3][0] = 9; // not written by the builder
    t.SetDenavitHartenberg(0, 5, 7, 0);
    // With both angles at zero only the lengths remain: a = 5 along X and d = 7 along Z.
    const double pure[4][4] = { { 1, 0, 0, 5 }, { 0, 1, 0, 0 }, { 0, 0, 1, 7 }, { 9, 0, 0, 1 } };
    ExpectMatrixNear(t, pure);

    // Clears the 9 from row 3, which the builder would otherwise carry into the full matrix
    // comparison further down.
    t.SetIdentity();
    t.SetDenavitHartenberg(90, 0, 4, 0);
    // Turning 90 degrees about X sends Z to (0, -1, 0). The offset d = 4 runs along the turned Z,
    // so the origin lands at (0, -4, 0).
    ExpectClose(t.GetZAxis(), Vector(0, -1, 0), 1e-15);
    ExpectClose(t.GetTranslation(), Vector(0, -4, 0), 1e-15);

    // RotX(alpha) TransX(a) RotZ(theta) TransZ(d) from elementary pieces.
    t.SetDenavitHartenberg(-30, 100, 250, 40);
    ExpectSameMatrix(t, Transform(-30, 0, 0) * Translation(100, 0, 0) * Transform(0, 0, 40) * Translation(0, 0, 250));

    // With the first two parameters at zero the frame stays upright, leaving a turn about Z and a
    // shift within the XY plane.
    t.SetHayatiRoberts(0, 0, 11, 12, 35);
    ExpectSameMatrix(t, Transform(0, 0, 35, 11, 12, 0));

    // The first two parameters, in radians, are the X and Y components of the frame's Z direction; the turn
    // about that Z leaves it in place.
    const double p1 = 3.0, p2 = -4.0;
    t.SetHayatiRoberts(p1, p2, 1, 2, 50);
    const double a = p1 * DTR, b = p2 * DTR;
    // The third component follows from unit length: about 0.0524 and -0.0698 give 0.9962. The
    // squares of a and b may sum to at most 1, or the root is not real.
    ExpectClose(t.GetZAxis(), Vector(a, b, std::sqrt(1 - a * a - b * b)), 1e-15);
    EXPECT_LT(t.MeasureOrthoNormal(), 1e-14);
    Transform h;
    h.SetHayatiRoberts(p1, p2, 1, 2, 0);
    ExpectSameMatrix(t, h * Transform(0, 0, 50));
    EXPECT_EQ(t.m[3][3], 1.0);
}

TEST(TransformTest, ProductsAndInverse)
{
    const Transform a(10, -20, 30, 1, 2, 3);
    const Transform b(-5, 15, 60, -4, 5, 6);
    const Vector p(7, -8, 9);
    // In a product the right factor acts on the point first: b, then a.
    ExpectClose((a * b) * p, a * (b * p), 1e-12);

    // The product may be taken into one of its own operands.
    Transform c(a);
    c.Multiply(c, b);
    // A tolerance of 0 asks for the same numbers as with a separate result, so no element of an
    // operand may be overwritten while it is still needed.
    ExpectSameMatrix(c, a * b, 0);
    c = b;
    c.Multiply(a, c);
    ExpectSameMatrix(c, a * b, 0);

    const Transform inv = !a;
    ExpectSameMatrix(a * inv, Transform());
    ExpectSameMatrix(inv * a, Transform());
    Transform self(a);
    self.Invert(&self);
    ExpectSameMatrix(self, inv, 0);

    // The preset 42 shows that Multiply2D leaves z alone.
    Vector out(0, 0, 42);
    a.Multiply2D(p, &out);
    EXPECT_NEAR(out.x, (a * p).x, 1e-12);
    EXPECT_EQ(out.z, 42.0);
    // MultiplyRot leaves out the translation, as directions need, and MultiplyPartial returns just
    // the one component asked for.
    a.MultiplyRot(p, &out);
    ExpectClose(out, a * p - a.GetTranslation(), 1e-12);
    EXPECT_NEAR(a.MultiplyPartial(p, Transform::YAxis), (a * p).y, 1e-12);

    // Rotate turns the rotation from the left and keeps the translation.
    Transform r(a);
    r.Rotate(0, 0, 90);
    ExpectSameMatrix(r, Translation(1, 2, 3) * Transform(0, 0, 90) * Transform(10, -20, 30));
}

TEST(TransformTest, AssignmentCopiesTheTopRowsOnly)
{
    double odd[4][4] = { { 1, 0, 0, 1 }, { 0, 1, 0, 2 }, { 0, 0, 1, 3 }, { 0, 0, 0, 2 } };
    Transform target;
    // Set takes all sixteen elements, unlike the assignment below, so it can bring in an unusual
    // row 3.
    target.Set(odd);
    EXPECT_EQ(target.m[3][3], 2.0);
    target = Transform(0, 0, 90, 4, 5, 6);
    // The target keeps its own 2: assigning a regular transform does not restore row 3.
    EXPECT_EQ(target.m[3][3], 2.0);
    EXPECT_EQ(target.GetTranslation(), Vector(4, 5, 6));
    // Copy construction and construction from an array set row 3.
    EXPECT_EQ(Transform(target).m[3][3], 1.0);
    EXPECT_EQ(Transform(odd).m[3][3], 1.0);
}

TEST(TransformTest, IdentityTestLooksAtDiagonalAndTranslationOnly)
{
    Transform t;
    // A large off-diagonal element passes, so a true result does not prove that the matrix is the
    // identity.
    t.m[0][1] = 0.5;
    EXPECT_TRUE(t.IsIdentity());
    t.m[0][3] = 2e-8;
    EXPECT_FALSE(t.IsIdentity());
    // The diagonal catches this small turn: the cosine of 0.1 degrees is about 1.5e-6 below 1.
    EXPECT_FALSE(Transform(0, 0, 0.1).IsIdentity());
}

TEST(TransformTest, FramesFromPoints)
{
    Transform t;
    // X runs from the first point to the second, (0, 4, 0). The third lies at (-4, 2, 0) from the
    // first; removing its part along X leaves (-4, 0, 0), hence Y = (-1, 0, 0), and Z is X cross
    // Y.
    t.SetOrigPtXAxisPtXYPlanePt(Vector(1, 1, 1), Vector(1, 5, 1), Vector(-3, 3, 1));
    ExpectClose(t.GetXAxis(), Vector(0, 1, 0));
    ExpectClose(t.GetYAxis(), Vector(-1, 0, 0));
    ExpectClose(t.GetZAxis(), Vector(0, 0, 1));
    EXPECT_EQ(t.GetTranslation(), Vector(1, 1, 1));

    // A direction for Z leaves the turn about it open, so X and Y are checked for unit length,
    // right angles and handedness, not for particular values.
    for (const Vector& z : { Vector(0, 0, 1), Vector(0.6, 0, -0.8), Vector(1, 2, 3) * (1 / std::sqrt(14.0)) }) {
        t.Set(Vector(4, 5, 6), z);
        ExpectClose(t.GetZAxis(), z, 1e-12);
        EXPECT_LT(t.MeasureOrthoNormal(), 1e-14);
        EXPECT_NEAR(t.GetXAxis().Dot(t.GetYAxis() ^ t.GetZAxis()), 1.0, 1e-12); // right-handed
    }

    t.SetRotationZThenClockX(Vector(0, 0, 2), Vector(1, 1, 0));
    ExpectClose(t.GetXAxis(), Vector(1, 1, 0) * (1 / std::sqrt(2.0)), 1e-12);
    // Z need not have unit length, and the clocking vector need not be square to it: (0, 1, 1)
    // loses its part along Z and becomes (0, 1, 0).
    t.SetRotationZThenClockY(Vector(0, 0, 2), Vector(0, 1, 1));
    ExpectClose(t.GetYAxis(), Vector(0, 1, 0), 1e-12);
    ExpectClose(t.GetZAxis(), Vector(0, 0, 1), 1e-12);

    EXPECT_EQ(Transform().MeasureOrthoNormal(), 0.0);
    Transform skewed;
    skewed.m[0][0] = 1.1;
    // The stretched axis has a squared length of 1.21, which misses 1 by 0.21.
    EXPECT_NEAR(skewed.MeasureOrthoNormal(), 0.21, 1e-12);
}

TEST(TransformTest, MatrixReshaping)
{
    Transform t(0, 0, 0, 1, 2, 3);
    // Mirroring in the XY plane negates Z and turns the height 3 into -3. Negating Y as well
    // brings the determinant back to +1.
    t.MirrorAboutXYPlaneButKeepRightHanded();
    EXPECT_EQ(t.m[1][1], -1.0);
    EXPECT_EQ(t.m[2][2], -1.0);
    EXPECT_EQ(t.m[2][3], -3.0);
    EXPECT_NEAR(t.GetXAxis().Dot(t.GetYAxis() ^ t.GetZAxis()), 1.0, 1e-12);

    Transform f(10, 20, 30);
    const Vector x = f.GetXAxis();
    f.FlipZAxisWhilePreservingXAxis();
    ExpectClose(f.GetXAxis(), x, 1e-12);

    Transform l;
    l.MakeMatrixLeftHanded();
    EXPECT_EQ(l.GetYAxis(), Vector(0, -1, 0));

    Transform rtz;
    // Radius 2 at 90 degrees lies on the Y axis, and the height 5 passes through unchanged.
    rtz.SetRTZTranslation(Vector(2, 90, 5));
    ExpectClose(rtz.GetTranslation(), Vector(0, 2, 5), 1e-15);
    Vector back;
    rtz.GetRTZTranslation(&back);
    ExpectClose(back, Vector(2, 90, 5), 1e-12);
    // The third component is measured from the Z axis, so 90 degrees puts the point in the XY
    // plane at (2, 0, 0).
    rtz.SetRTPTranslation(Vector(2, 0, 90));
    ExpectClose(rtz.GetTranslation(), Vector(2, 0, 0), 1e-15);
    // At the origin the angles have no meaning; they are reported as 0.
    Transform().GetRTPTranslation(&back);
    EXPECT_EQ(back, Vector(0, 0, 0));

    Transform sum;
    sum += Transform();
    // Addition covers row 3 as well, so m[3][3] becomes 1 + 1 = 2 until the scaling by 0.5 brings
    // back 1.
    EXPECT_EQ(sum.m[3][3], 2.0);
    sum.ScaleAllElements(0.5);
    EXPECT_EQ(sum, Transform());
}

TEST(TransformTest, OrientationComparisonsAndPerturbation)
{
    const Transform a(10, 20, 30, 1, 2, 3);
    Transform b(a);
    // The tolerances are in degrees: a turn of 0.05 is within 0.1 but not within 0.01.
    b.Rotate(Vector(0, 0, 1), 0.05);
    EXPECT_TRUE(a.IsSameOrientation(b, 0.1));
    EXPECT_FALSE(a.IsSameOrientation(b, 0.01));
    EXPECT_TRUE(a.IsSameAxesIgnoringSign(b, 0.1));
    Transform flipped(a);
    flipped.FlipZAxisWhilePreservingXAxis();
    // Keeping X and reversing Z leaves the axes on the same lines, although the orientations are
    // far apart.
    EXPECT_TRUE(a.IsSameAxesIgnoringSign(flipped, 1e-6));
    EXPECT_FALSE(a.IsSameOrientation(flipped, 1));

    // Codes 2 to 10 pick an axis, a sign and either the distance 0.5 or the angle 3: code 4 moves
    // by -0.5 along Y, while code 10 turns by -3 degrees about Y. Code 12 leaves the transform
    // unchanged.
    const struct
    {
        unsigned char which;
        Transform expected;
    } cases[] = {
        { 2, Translation(0, 0, 0.5) }, { 4, Translation(0, -0.5, 0) }, { 6, Transform(3, 0, 0) },
        { 8, Transform(0, 0, 3) },     { 10, Transform(0, -3, 0) },    { 12, Transform() },
    };
    for (const auto& c : cases) {
        Transform p;
        p.Perturb(c.which, 0.5, 3);
        ExpectSameMatrix(p, c.expected);
    }
    // A rotation perturbation turns the whole frame, translation included.
    Transform moved = Translation(1, 0, 0);
    // The point (1, 0, 0) swings to (0, 1, 0), whereas Rotate would have kept the translation in
    // place.
    moved.Perturb(8, 0, 90);
    ExpectClose(moved.GetTranslation(), Vector(0, 1, 0), 1e-15);
}

TEST(TransformTest, MotionReportsAndAlternateFrames)
{
    const Transform from(0, 0, 0, 1, 1, 1);
    Transform to(0, 0, 30, 1, 1, 3);
    Vector dT, dR;
    double angle = 0;
    // In a frame turned 90 degrees about X (its Y axis is parent Z), a move along parent Z is along +Y, and a turn
    // about parent Z is a turn about +Y.
    Transform(90, 0, 0).ReportMotionComponentsInThisFrame(from, to, dT, dR, angle);
    EXPECT_NEAR(angle, 30, 1e-12);
    ExpectClose(dT, Vector(0, 2, 0), 1e-12);
    ExpectClose(dR, Vector(0, 30, 0), 1e-9);

    const Transform motion(0, 0, 90);
    const Transform f(90, 0, 0, 5, 0, 0);
    const Transform alt = motion.GetMotionInAltFrame(f);
    // Read from the right: go from f to the parent frame, apply the motion there, then return to
    // f.
    ExpectSameMatrix(alt, !f * motion * f);

    double theta, phi, x, y;
    const Vector normal = Vector(1, 1, 1) * (1 / std::sqrt(3.0));
    // Two angles and two offsets describe a line, so the position along it is lost. Here (3, 4, 5)
    // has the part (4, 4, 4) along the normal, which leaves the foot (-1, 0, 1).
    Transform::ConvertBeginNormalToThetaPhiXY(Vector(3, 4, 5), normal, &theta, &phi, &x, &y);
    Vector begin, n;
    Transform::ConvertThetaPhiXYToBeginNormal(theta, phi, x, y, &begin, &n);
    ExpectClose(n, normal, 1e-12);
    // The begin point comes back as its foot in the plane through the origin normal to the direction.
    ExpectClose(begin, Vector(3, 4, 5) - normal * Vector(3, 4, 5).Dot(normal), 1e-12);
    EXPECT_NEAR(theta, 45, 1e-12);
}

TEST(TransformTest, NormalizeRebuildsAnOrthonormalRotation)
{
    Transform t(10, 20, 30, 1, 2, 3);
    // Makes the rotation slightly non-orthonormal; the repair must not touch the translation.
    t.m[0][0] += 1e-6;
    t.Normalize();
    EXPECT_LT(t.MeasureOrthoNormal(), 1e-14);
    EXPECT_EQ(t.GetTranslation(), Vector(1, 2, 3));
}

TEST(TransformTest, NormalizeAgreesWithTheAngleValuesEverywhere)
{
    // The sines and cosines taken from the atan2 arguments against those of the angle values, on slightly
    // disturbed rotations from the general case into the lock, where both take the careful reading.
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> angle(-180, 180), disturbance(-1e-9, 1e-9);
    // The values close in on +-90 degrees step by step, so that the samples cover the general
    // reading, the careful one and the change between them.
    for (const double y : { 0.0, 37.0, -80.0, 89.99, 89.99999, 89.9999999, -89.999999999, 90.0 }) {
        for (int k = 0; k < 50; ++k) {
            Transform t(angle(generator), y, angle(generator), 10, -20, 30);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    t.m[i][j] += disturbance(generator);
            Transform fast(t), plain(t);
            fast.Normalize();
            plain.NormalizeThroughAngleValues();
            ExpectSameMatrix(fast, plain, 1e-14);
            EXPECT_LT(fast.MeasureOrthoNormal(), 1e-14) << y;
        }
    }
    // A matrix that is no rotation goes the careful way and comes out as that way leaves it.
    double zeros[4][4] = { { 0, 0, 0, 1 }, { 0, 0, 0, 2 }, { 0, 0, 0, 3 }, { 0, 0, 0, 1 } };
    Transform degenerate(zeros), reference(zeros);
    degenerate.Normalize();
    reference.NormalizeThroughAngleValues();
    EXPECT_EQ(degenerate, reference);
    double withNan[4][4] = { { NAN, 0, 0, 1 }, { 0, 1, 0, 2 }, { 0, 0, 1, 3 }, { 0, 0, 0, 1 } };
    Transform notANumber(withNan);
    notANumber.Normalize();
    // NaN compares unequal even to itself, so isnan is needed. The bad element has to stay visible
    // and not turn into a plausible rotation.
    EXPECT_TRUE(std::isnan(notANumber.m[0][0]));
}

TEST(TransformTest, MultiplyNormalizedIsTheProductNormalized)
{
    // General products, products in the gimbal lock (b turns about x, so the product keeps a's y; these take the
    // careful reading and need all of R), and each factor being the result itself.
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> angle(-180, 180), length(-500, 500);
    // C++ leaves the evaluation order of arguments unspecified, so the frames drawn may differ
    // between compilers; the checks do not rely on particular values.
    const auto frame = [&](double y) {
        return Transform(angle(generator), y, angle(generator), length(generator), length(generator),
                         length(generator));
    };
    for (const double y : { 0.0, 37.0, -80.0, 89.9999999, 90.0, -90.0 }) {
        for (int k = 0; k < 20; ++k) {
            const Transform a = frame(y), b(angle(generator), 0, 0, length(generator), 0, 0);
            Transform expected;
            // The reference does the two steps separately, and the combined call is compared with
            // it without a tolerance.
            expected.Multiply(a, b);
            expected.Normalize();
            Transform product;
            product.MultiplyNormalized(a, b);
            EXPECT_EQ(product, expected) << y;
            Transform left(a), right(b);
            left.MultiplyNormalized(left, b);
            right.MultiplyNormalized(a, right);
            EXPECT_EQ(left, expected) << y;
            EXPECT_EQ(right, expected) << y;
        }
    }
}

TEST(TransformTest, CsvFiles)
{
    QTemporaryDir dir;
    const Transform t(10, -20, 30, 1.5, -2, 1.0 / 3.0);
    const QString row = dir.filePath("frame.csv");
    ASSERT_TRUE(t.SaveToCSVFile(row));
    QFile file(row);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    // The translation comes first in the row, then the angles. Seventeen significant digits are
    // enough to bring a double back unchanged.
    EXPECT_TRUE(text.startsWith("1.5000000000000000e+00,-2.0000000000000000e+00,3.3333333333333331e-01,"))
        << text.constData();
    Transform back;
    ASSERT_TRUE(back.LoadFromCSVFile(row));
    // This file holds angles, so loading rebuilds the matrix through sines and cosines and the
    // last digits may differ. The matrix file below stores the elements themselves and is compared
    // without a tolerance.
    ExpectSameMatrix(back, t, 1e-14);

    const QString matrix = dir.filePath("matrix.csv");
    ASSERT_TRUE(t.SaveMatrixToCSVFile(matrix));
    Transform backMatrix;
    ASSERT_TRUE(backMatrix.LoadMatrixFromCSVFile(matrix));
    EXPECT_EQ(backMatrix, t);

    auto write = [&](const char* name, const char* content) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // The file is closed when f goes out of scope, before the caller opens the returned path
        // for loading.
        f.write(content);
        return dir.filePath(name);
    };
    // Row 3 of the file does not reach the transform.
    Transform odd;
    ASSERT_TRUE(odd.LoadMatrixFromCSVFile(write("odd.csv", "1,0,0,4\r\n0,1,0,5\r\n0,0,1,6\r\n0,0,0,2\r\n")));
    EXPECT_EQ(odd, Transform(0, 0, 0, 4, 5, 6));

    const Transform before(1, 2, 3, 4, 5, 6);
    // The rows cover five values instead of six, a word among the numbers, an empty file, a
    // missing fourth row and a row with three columns. The matrix flag chooses the loader, and a
    // load that fails must leave its target as it was.
    const struct
    {
        const char* name;
        const char* content;
        bool matrix;
    } bad[] = {
        { "short.csv", "1,2,3,4,5\r\n", false },
        { "word.csv", "1,2,3,x,5,6\r\n", false },
        { "empty.csv", "", false },
        { "threerows.csv", "1,0,0,4\r\n0,1,0,5\r\n0,0,1,6\r\n", true },
        { "narrow.csv", "1,0,0,4\r\n0,1,0\r\n0,0,1,6\r\n0,0,0,1\r\n", true },
    };
    for (const auto& c : bad) {
        Transform target(before);
        const QString path = write(c.name, c.content);
        EXPECT_FALSE(c.matrix ? target.LoadMatrixFromCSVFile(path) : target.LoadFromCSVFile(path)) << c.name;
        EXPECT_EQ(target, before) << c.name;
    }
    Transform missing(before);
    EXPECT_FALSE(missing.LoadFromCSVFile(dir.filePath("none.csv")));
    EXPECT_FALSE(missing.LoadMatrixFromCSVFile(dir.filePath("none.csv")));
}

TEST(TransformTest, NormalizeNearGimbalLockKeepsTheRotation)
{
    // A product of two general rotations carries rounding in its tiny elements near y = +-90 degrees; the angles
    // read back must still rebuild the same rotation (read separately, z and x would be off by about 1e-4 here).
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> angle(-180, 180);
    for (const double cosY : { 1e-7, 1e-10, 1e-12, -1e-11 }) {
        for (int k = 0; k < 50; ++k) {
            const Transform a(angle(generator), angle(generator), angle(generator));
            // For these tiny values the cosine of y is about the size of cosY, whose sign picks
            // the side: 1e-7 gives 90 - 5.73e-6 degrees, and -1e-11 gives an angle just above -90.
            const double y = (cosY > 0 ? 90 : -90) - cosY / DTR;
            const Transform target(angle(generator), y, angle(generator));
            // Mathematically this is target again; the detour through a and its inverse adds the
            // rounding. An error of about 1e-16 against a cosine of 1e-12 is a ratio of 1e-4,
            // enough to spoil angles that are read separately.
            const Transform t = a * (!a * target);
            Transform normalised(t);
            normalised.Normalize();
            ExpectSameMatrix(normalised, t, 1e-13);

            Transform zyx;
            zyx.SetZYXRotation(Vector(angle(generator), y, angle(generator)));
            zyx = a * (!a * zyx);
            Vector r;
            zyx.GetZYXRotation(&r);
            Transform rebuilt;
            rebuilt.SetZYXRotation(r);
            // The angles themselves may differ from those put in, since near the lock many pairs
            // of x and z give almost the same matrix; only the rebuilt rotation counts.
            ExpectSameMatrix(rebuilt, zyx, 1e-13);
        }
    }
}

TEST(TransformTest, RaysAreMappedByTheTransform)
{
    const Transform t(0, 0, 90, 1, 2, 3);
    const Ray ray(Vector(1, 0, 0), Vector(1, 0, 0));
    const Ray mapped = t * ray;
    // The point turns to (0, 1, 0) and then shifts by (1, 2, 3), while the direction is turned but
    // not shifted.
    EXPECT_NEAR(mapped.GetPoint().Distance(Vector(1, 3, 3)), 0.0, 1e-12);
    EXPECT_NEAR(mapped.GetNormal().Distance(Vector(0, 1, 0)), 0.0, 1e-12);
    EXPECT_EQ(ray.GetPoint(), Vector(1, 0, 0));
}
