/*
 * Checks the single-vector types, in double, planar, float and named form: normalising, products,
 * comparison, angles, distances, text, archive bytes and unit conversion. Results that doubles
 * hold exactly are compared with the exact operator, while those that pass through roots or
 * trigonometry go through ExpectNear or a tolerance. Stored forms are compared with literal bytes
 * before they are read back, so an error made alike in writing and reading still shows. No test
 * depends on another.
 */
#include "qorcore/math/Vector.h"
#include "qorcore/math/Vector2D.h"
#include "qorcore/math/VectorFloat.h"
#include "qorcore/math/VectorNamed.h"
#include "qorcore/math/QorUnits.h"

#include "GermanNumbers.h"
#include "MathArchiveBytes.h"
#include "platform/Arrays.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <cmath>

using MathBytes::Double;
using MathBytes::Hex;

namespace {

// Compares each axis separately, so a failure shows which component is off.
void ExpectNear(const Vector& v, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

} // namespace

TEST(VectorTest, DegreeConstantIsPiOver180)
{
    EXPECT_DOUBLE_EQ(DTR * 180.0, M_PI);
}

// A zero vector has no direction, so normalising it gives a fixed one: +Z in space, +Y in the
// plane. The * operator normalises its cross product, so parallel operands, whose product is zero,
// also end at (0, 0, 1).
TEST(VectorTest, ZeroLengthNormalisesToUnitZAndParallelCrossFollows)
{
    Vector v;
    v.Normalize();
    EXPECT_EQ(v, Vector(0, 0, 1));
    Vector2D p;
    p.Normalize();
    EXPECT_EQ(p, Vector2D(0, 1));

    const Vector a(1, 2, 3);
    EXPECT_EQ(a * (a * 2.0), Vector(0, 0, 1));
    Vector c;
    c.Cross(a, a * -3.0);
    EXPECT_EQ(c, Vector(0, 0, 1));
    // The plain cross product is not normalised and keeps operand order.
    EXPECT_EQ(Vector(2, 0, 0) ^ Vector(0, 3, 0), Vector(0, 0, 6));
    EXPECT_EQ(Vector(0, 3, 0) ^ Vector(2, 0, 0), Vector(0, 0, -6));
}

// Squaring 3e200 would give 9e400, past the largest double of about 1.8e308, and squaring 3e-200
// would give 0, which would pass for a zero vector and turn into +Z.
TEST(VectorTest, NormaliseNeitherOverflowsNorUnderflowsNearTheEndsOfTheRange)
{
    // Squaring these components leaves the double range (or loses every digit): the direction must survive.
    const struct
    {
        Vector in;
        Vector out;
    } cases[] = {
        { { 2.66e233, 9.2e-315, 0.0 }, { 1.0, 0.0, 0.0 } },
        { { 0.0, -3e200, 4e200 }, { 0.0, -0.6, 0.8 } },
        { { 3e-200, 0.0, -4e-200 }, { 0.6, 0.0, -0.8 } },
        { { 0.0, 5e-320, 0.0 }, { 0.0, 1.0, 0.0 } }, // subnormal
        { { 1e308, 1e308, 1e308 }, { 1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0) } },
    };
    for (const auto& c : cases) {
        Vector v = c.in;
        v.Normalize();
        ExpectNear(v, c.out.x, c.out.y, c.out.z, 1e-15);
    }
}

TEST(VectorTest, CrossWithAngleFoldsIntoZeroToNinety)
{
    Vector c;
    double angle = -1;
    // The true angle is 135 degrees; it is folded to 180 - 135 = 45, the angle between the two
    // lines.
    c.Cross(Vector(1, 0, 0), Vector(-1, 1, 0), &angle);
    EXPECT_NEAR(angle, 45.0, 1e-12);
    ExpectNear(c, 0, 0, 1);
    // With a zero operand the angle is set to 0, not left at the 45 from the call before.
    c.Cross(Vector(0, 0, 0), Vector(1, 0, 0), &angle);
    EXPECT_EQ(angle, 0.0);
}

TEST(VectorTest, ComparisonIsExactAndOrdersByComponent)
{
    // Doubles near 3 are about 4.4e-16 apart, so adding 1e-15 gives a different value and there is
    // no hidden tolerance.
    EXPECT_NE(Vector(1, 2, 3), Vector(1, 2, 3 + 1e-15));
    EXPECT_EQ(Vector(1, 2, 3), Vector(1, 2, 3));
    // NaN is unequal to itself, so a vector holding one never equals its own copy.
    EXPECT_NE(Vector(NAN, 0, 0), Vector(NAN, 0, 0));
    EXPECT_TRUE(Vector(1, 5, 5) < Vector(2, 0, 0));
    // y decides only when x is equal, and z only when both are; equal vectors are not less, as a
    // strict order for sorting demands.
    EXPECT_TRUE(Vector(1, 1, 5) < Vector(1, 2, 0));
    EXPECT_TRUE(Vector(1, 1, 1) < Vector(1, 1, 2));
    EXPECT_FALSE(Vector(1, 1, 1) < Vector(1, 1, 1));
}

TEST(VectorTest, DivisionByZeroReturnsTheVector)
{
    const Vector v(2, 4, 6);
    // A zero divisor returns the vector unchanged instead of infinities.
    EXPECT_EQ(v / 0.0, v);
    EXPECT_EQ(v / 2.0, Vector(1, 2, 3));
}

TEST(VectorTest, ComponentOperations)
{
    Vector v(-4, 9, -1);
    // Negative components become 0 rather than NaN.
    v.Sqrt();
    EXPECT_EQ(v, Vector(0, 3, 0));

    Vector s(1, 2, 3);
    // Scales the offset from the centre (1, 1, 1): z goes from 3 to 1 + 2 * 2 = 5, and x, which
    // lies at the centre, stays.
    s.ScaleFromOrigin(2.0, Vector(1, 1, 1));
    EXPECT_EQ(s, Vector(1, 3, 5));

    Vector z(1e-9, 1, -1e-9);
    // The result tells whether any component was cleared; the second vector has none below 0.5 and
    // gives false.
    EXPECT_TRUE(z.ZeroComponentsIfLessThanAbs(1e-6));
    EXPECT_EQ(z, Vector(0, 1, 0));
    Vector one(1, 1, 1);
    EXPECT_FALSE(one.ZeroComponentsIfLessThanAbs(0.5));

    const struct
    {
        // 0 to 2 push along +x, +y, +z and 3 to 5 along the negative axes; 6 is outside that range
        // and changes nothing.
        unsigned char which;
        Vector expected;
    } perturb[] = {
        { 0, { 1.5, 0, 0 } },  { 1, { 0, 1.5, 0 } },  { 2, { 0, 0, 1.5 } }, { 3, { -1.5, 0, 0 } },
        { 4, { 0, -1.5, 0 } }, { 5, { 0, 0, -1.5 } }, { 6, { 0, 0, 0 } },
    };
    for (const auto& c : perturb) {
        Vector p;
        p.Perturb(c.which, 1.5);
        EXPECT_EQ(p, c.expected) << int(c.which);
    }

    Vector mid;
    mid.SetMid(Vector(0, 0, 0), Vector(2, 4, 6));
    EXPECT_EQ(mid, Vector(1, 2, 3));
    Vector mx(1, 5, 0);
    // Works component by component, so the result may be neither of the two inputs.
    mx.SetMax(Vector(2, 3, -1));
    EXPECT_EQ(mx, Vector(2, 5, 0));
    Vector mn(1, 5, 0);
    mn.SetMin(Vector(2, 3, -1));
    EXPECT_EQ(mn, Vector(1, 3, -1));
}

TEST(VectorTest, SphericalAndCylindricalForms)
{
    Vector rtp;
    // The order is radius, angle in the XY plane from +X, and angle from +Z, in degrees. Straight
    // down is therefore 180 in the last place, and the undefined angle in the plane is given as 0.
    Vector(0, 0, -5).XYZtoRTP(&rtp);
    EXPECT_EQ(rtp, Vector(5, 0, 180));
    Vector(0, 0, 0).XYZtoRTP(&rtp);
    EXPECT_EQ(rtp, Vector(0, 0, 0));
    Vector(1, 1, 0).XYZtoRTP(&rtp);
    ExpectNear(rtp, std::sqrt(2.0), 45, 90);
    Vector back;
    rtp.RTPtoXYZ(&back);
    ExpectNear(back, 1, 1, 0);

    Vector rtz;
    // The angle is signed, so -Y reads -90 rather than 270; a point on the axis gets angle 0.
    Vector(0, -2, 7).XYZtoRTZ(&rtz);
    ExpectNear(rtz, 2, -90, 7);
    rtz.RTZtoXYZ(&back);
    ExpectNear(back, 0, -2, 7);
    Vector(0, 0, 7).XYZtoRTZ(&rtz);
    EXPECT_EQ(rtz, Vector(0, 0, 7));
}

TEST(VectorTest, AnglesBetweenVectors)
{
    Vector axis;
    EXPECT_NEAR(Vector(1, 0, 0).AngleBetween(Vector(0, 1, 0), &axis), 90.0, 1e-12);
    ExpectNear(axis, 0, 0, 1);
    EXPECT_NEAR(Vector(1, 0, 0).AngleBetween(Vector(-1, 0, 0)), 180.0, 1e-12);
    // The full angle is about 179.9943 degrees; ignoring the sign of direction leaves 180 minus
    // that, about 0.0057.
    EXPECT_NEAR(Vector(1, 0, 0).AngleBetweenIgnoreSign(Vector(-1, 0.0001, 0)), 0.0057, 1e-3);

    double inPlane = 0, polar = 0;
    Vector(1, 0, 0).AnglesBetween(Vector(0, 1, 0), inPlane, polar);
    EXPECT_NEAR(inPlane, 90.0, 1e-12);
    EXPECT_NEAR(polar, 0.0, 1e-12);
    // Both angles run from this vector to the argument: the heading goes from 90 to 0, hence -90,
    // and the elevation from 0 to 45.
    Vector(0, 1, 0).AnglesBetween(Vector(1, 0, 1), inPlane, polar);
    EXPECT_NEAR(inPlane, -90.0, 1e-12);
    EXPECT_NEAR(polar, 45.0, 1e-12);
}

TEST(VectorTest, DistancesToAxisAndSegment)
{
    const Vector a(0, 0, 0), b(10, 0, 0);
    EXPECT_DOUBLE_EQ(Vector(4, 3, 0).DistanceAlongAxisToPoint(a, b), 4.0);
    EXPECT_DOUBLE_EQ(Vector(4, 3, 4).DistanceFromAxisToPoint(a, b), 5.0);
    // The foot of this point lies before a, so the distance is taken to a: sqrt(9 + 16) = 5. The
    // next point overshoots b by 3 and is measured to b; the third falls between the ends and gets
    // the plain distance from the axis, 4.
    EXPECT_DOUBLE_EQ(Vector(-3, 4, 0).DistanceFromAxisToPointOrFromEndToPoint(a, b), 5.0);
    EXPECT_DOUBLE_EQ(Vector(13, 4, 0).DistanceFromAxisToPointOrFromEndToPoint(a, b), 5.0);
    EXPECT_DOUBLE_EQ(Vector(5, 4, 0).DistanceFromAxisToPointOrFromEndToPoint(a, b), 4.0);
    EXPECT_DOUBLE_EQ(Vector(1, 2, 3).DistanceSquared(Vector(2, 4, 6)), 14.0);
}

TEST(VectorTest, ProjectedAnglesWrapByPreference)
{
    const Vector down(0, -1, 0);
    const Vector positive = down.GetProjectedAnglesInDeg(true);
    // Each angle is that of the vector's shadow in one coordinate plane. About X it points along
    // -Y, a half turn; about Y the shadow is a single point and gives 0; about Z it is 270, or -90
    // when centred.
    ExpectNear(positive, 180, 0, 270);
    const Vector centred = down.GetProjectedAnglesInDeg(false);
    // In the centred form a half turn reads -180, not +180.
    ExpectNear(centred, -180, 0, -90);

    QString rx, ry, rz;
    Vector::GetProjectedAngleDescriptions(true, rx, ry, rz);
    EXPECT_EQ(rx, "Rx from Y");
    EXPECT_EQ(rz, "Rz from X");
    Vector::GetProjectedAngleDescriptions(false, rx, ry, rz);
    EXPECT_EQ(ry, "Angle about +Y from +Z in XZ plane");
}

TEST(VectorTest, StringsUseTheCLocaleWhateverTheProcessLocale)
{
    // A user locale with a decimal comma must not leak into the stored text, nor change how it is read back.
    GermanNumbers german;
    // Without a comma locale in force the checks below would pass for the wrong reason, so the
    // test is skipped.
    if (!german.active())
        GTEST_SKIP() << "no German locale could be set up";
    CStringArray out;
    out.Add("keep");
    Vector(1.5, -2, 1.0 / 3.0).GetAsStrings(out, false);
    // The second form writes 17 significant digits, enough to get the same double back; 0.1
    // therefore shows its rounding in the last digit.
    Vector(0.1, 0, 0).GetAsStrings(out, true);
    // Strings are appended: one already there plus three from each call.
    ASSERT_EQ(out.GetSize(), 7);
    EXPECT_EQ(out[0], "keep");
    EXPECT_EQ(out[1], "1.500000");
    EXPECT_EQ(out[2], "-2.000000");
    EXPECT_EQ(out[3], "0.333333");
    EXPECT_EQ(out[4], "1.0000000000000001e-01");

    Vector v;
    EXPECT_TRUE(v.SetFromStrings(CStringArray{ " 1.25", "-2.5e1", "0.125" }, 0));
    EXPECT_EQ(v, Vector(1.25, -25, 0.125));
}

TEST(VectorTest, StringsRefuseBadInput)
{
    // The values stay through all three refusals: too few strings, a field that is no number, and
    // a negative start index.
    Vector v(7, 8, 9);
    EXPECT_FALSE(v.SetFromStrings(CStringArray{ "1", "2" }, 0));
    EXPECT_FALSE(v.SetFromStrings(CStringArray{ "1", "x", "3" }, 0));
    EXPECT_FALSE(v.SetFromStrings(CStringArray{ "1", "2", "3" }, -1));
    EXPECT_EQ(v, Vector(7, 8, 9));
    // Reading starts at index 1, so "a" is never looked at. A number may be followed by other
    // text: "3abc" reads as 3.
    EXPECT_TRUE(v.SetFromStrings(CStringArray{ "a", " 1.25", "-2e1", "3abc" }, 1));
    EXPECT_EQ(v, Vector(1.25, -20, 3));
}

TEST(VectorTest, NamedVectorKeepsItsNameOnPlainAssignment)
{
    VectorNamed named("P1", Vector(1, 2, 3));
    Vector& asVector = named;
    // Goes through a base reference, yet only the coordinates change; the name belongs to the
    // named vector.
    asVector = Vector(4, 5, 6);
    EXPECT_EQ(named.Name, "P1");
    EXPECT_EQ(Vector(named), Vector(4, 5, 6));

    // SetMid assigns through the virtual assignment too.
    named.SetMid(Vector(0, 0, 0), Vector(2, 2, 2));
    EXPECT_EQ(named.Name, "P1");
    EXPECT_EQ(Vector(named), Vector(1, 1, 1));

    // Assigning one named vector to another does take over the name.
    named = VectorNamed("Q", Vector(0, 0, 1));
    EXPECT_EQ(named.Name, "Q");
}

TEST(VectorTest, StoredFormsMatchHandMadeBytes)
{
    const QByteArray vectorBytes = Double(1.0) + Double(-2.5) + Double(1e300);
    // Ties the Double helper to literal little-endian IEEE bytes first, since the expectations
    // that follow are built with it.
    EXPECT_EQ(Hex("000000000000f03f"
                  "00000000000004c0"
                  "9c7500883ce4377e"),
              vectorBytes);

    Vector v(1.0, -2.5, 1e300);
    // A vector is just its 24 bytes, with no version byte, so its layout has no room for a change
    // that old readers could detect.
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { v.Serialize(ar); }), vectorBytes);

    Vector2D p(0.5, 2.0);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { p.Serialize(ar); }), Hex("000000000000e03f"
                                                                            "0000000000000040"));

    // The vector, version byte 0, then the Unicode string: FF FE FF, length 2, "P1" in UTF-16LE.
    const QByteArray namedBytes = vectorBytes
                                  + Hex("00"
                                        "fffeff02"
                                        "50003100");
    VectorNamed named("P1", v);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { named.Serialize(ar); }), namedBytes);

    Vector readV;
    EXPECT_TRUE(MathBytes::Load(vectorBytes, [&](CArchive& ar) { readV.Serialize(ar); }));
    EXPECT_EQ(readV, v);

    // Any version byte is accepted and the name read the same way.
    QByteArray laterVersion = namedBytes;
    // Offset 24 is the version byte, right after three doubles of 8 bytes.
    laterVersion[24] = 5;
    VectorNamed readNamed;
    EXPECT_TRUE(MathBytes::Load(laterVersion, [&](CArchive& ar) { readNamed.Serialize(ar); }));
    EXPECT_EQ(readNamed.Name, "P1");
    EXPECT_EQ(Vector(readNamed), v);

    // A cut-off vector raises the archive exception.
    Vector cut;
    // 20 bytes end in the middle of the third double.
    EXPECT_THROW(MathBytes::LoadDamaged(vectorBytes.left(20), [&](CArchive& ar) { cut.Serialize(ar); }),
                 CArchiveException);
}

TEST(VectorTest, VectorsAsTaggedObjects)
{
    const QByteArray bytes = MathBytes::Store([](CArchive& ar) {
        VectorNamed named("A", Vector(1, 2, 3));
        ar.WriteObject(&named);
    });
    // New-class tag, schema 0, the class name, then the object's own bytes.
    EXPECT_EQ(bytes, Hex("ffff0000"
                         "0b00")
                         + QByteArray("VectorNamed") + Double(1) + Double(2) + Double(3)
                         + Hex("00fffeff01"
                               "4100"));
    std::unique_ptr<Vector> read;
    // The caller asks for the base type, but the class name in the bytes decides what is created;
    // the pointer owns the object.
    EXPECT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { read = ar.ReadOwned<Vector>(); }));
    ASSERT_TRUE(read);
    auto* named = dynamic_cast<VectorNamed*>(read.get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Name, "A");
}

TEST(VectorTest, DebugLinesAreWrittenInTheCLocale)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    FILE* stream = std::fopen(file.fileName().toLocal8Bit().constData(), "w");
    ASSERT_NE(stream, nullptr);
    Vector(1, 2.5, -3).Serialize(stream, 0);
    Vector2D(1, 2).Serialize(stream, 9);
    // Closing flushes the buffered text; before that, reading through the other handle could find
    // the file empty or cut short.
    std::fclose(stream);
    EXPECT_EQ(file.readAll(), QByteArray("   Vector::   1.000000   2.500000   -3.000000\n"
                                         "   Vector2D::   1.000000   2.000000 \n"));
}

TEST(VectorTest, PlanarAndFloatCompanions)
{
    Vector2D p(3, 4);
    EXPECT_DOUBLE_EQ(p.Length(), 5.0);
    EXPECT_DOUBLE_EQ(Vector2D(4, 3).DistanceAlongAxisToPoint(Vector2D(0, 0), Vector2D(0, 10)), 3.0);
    const struct
    {
        // With two axes the negative directions start at 2, not at 3 as they do in space.
        unsigned char which;
        Vector2D expected;
    } perturb[] = { { 0, { 2, 0 } }, { 1, { 0, 2 } }, { 2, { -2, 0 } }, { 3, { 0, -2 } }, { 4, { 0, 0 } } };
    for (const auto& c : perturb) {
        Vector2D q;
        q.Perturb(c.which, 2);
        EXPECT_EQ(q, c.expected) << int(c.which);
    }
    EXPECT_EQ(Vector(Vector2D(1, 2)), Vector(1, 2, 0));
    EXPECT_EQ(Vector(1, 2, 3).Get2D(), Vector2D(1, 2));

    const VectorFloat f(Vector(0.1, 3, 4));
    // The constructor rounds 0.1 to the nearest float.
    EXPECT_EQ(f.x, 0.1f);
    EXPECT_DOUBLE_EQ(VectorFloat(3, 4, 0).Length(), 5.0);
    EXPECT_DOUBLE_EQ(VectorFloat(1, 1, 1).Distance(VectorFloat(1, 4, 5)), 5.0);
    EXPECT_DOUBLE_EQ(VectorFloat(1, 2, 3).Dot(VectorFloat(4, 5, 6)), 32.0);
    Vector widened;
    widened.Set(f);
    // Widening adds no digits: the result is the rounded float value, not the double 0.1.
    EXPECT_EQ(widened.x, double(0.1f));
}

TEST(VectorTest, ConvertBetweenUnitProfiles)
{
    const QorUnits::StaticProfile inches(QorUnits::Length::Inches);
    const QorUnits::StaticProfile millimetres(QorUnits::Length::Millimeters);
    Vector v(1, -2, 0.5);
    v.Convert(inches, millimetres);
    // One inch is 25.4 mm, so -2 becomes -50.8 and 0.5 becomes 12.7.
    EXPECT_NEAR(v.x, 25.4, 1e-12);
    EXPECT_NEAR(v.y, -50.8, 1e-12);
    EXPECT_NEAR(v.z, 12.7, 1e-12);
    v.Convert(millimetres, inches);
    EXPECT_NEAR(v.Distance(Vector(1, -2, 0.5)), 0.0, 1e-14);
}
