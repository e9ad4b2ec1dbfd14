/*
 * Exercises straight and cubic curve segments through the base class interface: sampling by a
 * parameter from 0 to 1, length, copying into a list and the stored form. Set must come before
 * sampling, since it derives the length and the coefficients that GetValue and Serialize work
 * from. Copies and loaded segments are heap objects held by a CObArray, which does not delete
 * them, so the tests take over ownership. The expected bytes are built field by field, which ties
 * the tests to the order of the fields.
 */
#include "TransformExpect.h"
#include "qorcore/math/CubicCurveSegment.h"
#include "qorcore/math/LinearCurveSegment.h"

#include "MathArchiveBytes.h"
#include "platform/Arrays.h"
#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using MathBytes::Double;
using MathBytes::Hex;

// The copies a segment appends to a list belong to whoever holds the list.
struct OwnedList
{
    // Deleting a null entry does nothing, so the list may contain one.
    ~OwnedList()
    {
        for (qint64 i = 0; i < list.GetSize(); ++i)
            delete list[i];
    }
    CObArray list;
};

TEST(CurveSegment, StraightSegmentSamplesAndCopies)
{
    LinearCurveSegment line;
    EXPECT_EQ(line.Set(Vector(0, 0, 0), Vector(3, 4, 0)), 1);
    EXPECT_EQ(line.GetLength(), 5.0);
    Vector p;
    line.GetValue(0.5, &p);
    ExpectNearVector(p, Vector(1.5, 2, 0));
    line.GetValue(1.0, &p);
    ExpectNearVector(p, Vector(3, 4, 0));

    OwnedList owned;
    // The null entry occupies index 0, so the copy must land at 1. Reproduce returns that
    // position: 1 here, 0 for the empty list in the cubic test, and -1 when nothing was added.
    owned.list.Add(nullptr);
    EXPECT_EQ(line.Reproduce(&owned.list), 1);
    auto* copy = dynamic_cast<LinearCurveSegment*>(owned.list[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLength(), 5.0);
    EXPECT_EQ(copy->start, Vector(0, 0, 0));
    EXPECT_EQ(copy->delta, Vector(3, 4, 0));

    // The shapeless base neither samples nor copies.
    CurveSegment base;
    Vector untouched(7, 7, 7);
    base.GetValue(0.5, &untouched);
    EXPECT_EQ(untouched, Vector(7, 7, 7));
    EXPECT_EQ(base.Reproduce(&owned.list), -1);
    EXPECT_EQ(owned.list.GetSize(), 2);
}

TEST(CurveSegment, CubicMeetsItsEndsAndTangents)
{
    // Straight tangents of unit scale make the straight line, parametrised evenly.
    CubicCurveSegment straight;
    // The arguments are start, start tangent, end, end tangent and tangent scale. For x the square
    // term is 3 * 1 - 2 * 1 - 1 = 0 and the cubic term -2 * 1 + 1 + 1 = 0, which leaves x = t.
    EXPECT_EQ(straight.Set(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), 1.0), 1);
    EXPECT_EQ(straight.k[0][0], 0.0);
    EXPECT_EQ(straight.k[0][1], 1.0);
    EXPECT_EQ(straight.k[0][2], 0.0);
    EXPECT_EQ(straight.k[0][3], 0.0);
    EXPECT_NEAR(straight.GetLength(), 1.0, 1e-12);

    // A quarter-turn arc: ends and scaled tangents are met, and its length lies between the chord and the
    // tangent polygon.
    CubicCurveSegment arc;
    arc.Set(Vector(1, 0, 2), Vector(0, 1, 0), Vector(0, 1, 2), Vector(-1, 0, 0), 1.5);
    Vector p;
    arc.GetValue(0.0, &p);
    ExpectNearVector(p, Vector(1, 0, 2));
    arc.GetValue(1.0, &p);
    ExpectNearVector(p, Vector(0, 1, 2));
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(arc.k[c][1], 1.5 * arc.geometry[c][CubicCurveSegment::StartTangent], 1e-15);
        // The slope of k0 + k1 t + k2 t^2 + k3 t^3 at t = 1. For x the coefficients are 1, 0, -1.5
        // and 0.5, so the slope is -3 + 1.5 = -1.5, the end tangent -1 times 1.5.
        const double endSlope = arc.k[c][1] + 2 * arc.k[c][2] + 3 * arc.k[c][3];
        EXPECT_NEAR(endSlope, 1.5 * arc.geometry[c][CubicCurveSegment::EndTangent], 1e-12);
    }
    // The chord from (1, 0) to (0, 1) is sqrt(2) long; the way round by the corner (1, 1) is 2.
    EXPECT_GT(arc.GetLength(), std::sqrt(2.0));
    EXPECT_LT(arc.GetLength(), 2.0);

    OwnedList owned;
    EXPECT_EQ(arc.Reproduce(&owned.list), 0);
    auto* copy = dynamic_cast<CubicCurveSegment*>(owned.list[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLength(), arc.GetLength());
    copy->GetValue(0.25, &p);
    Vector q;
    arc.GetValue(0.25, &q);
    // Exact equality is fair here, because the copy evaluates the same coefficients with the same
    // code.
    EXPECT_EQ(p, q);
}

TEST(CurveSegment, StoredForms)
{
    LinearCurveSegment line;
    line.Set(Vector(1, 2, 3), Vector(1, 2, 5));
    // A version byte and the length come first, then a second version byte, the start and the
    // delta. The end point is not stored; here the delta is (0, 0, 2).
    const QByteArray lineBytes = Hex("00") + Double(2) + Hex("00") + Double(1) + Double(2) + Double(3) + Double(0) +
                                 Double(0) + Double(2);
    EXPECT_EQ(MathBytes::StoreObject(line), lineBytes);

    CubicCurveSegment cubic;
    cubic.length = 0.5;
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) {
            // Opposite signs make a mix-up of coefficients and geometry visible. The negation is
            // done on integers, so the first value is a plain 0.0; a negative zero would differ in
            // its sign bit and break the byte comparison.
            cubic.k[c][j] = -(10 * c + j);
            cubic.geometry[c][j] = 10 * c + j;
        }
    // For x, y, z in turn: k0, geometry 0, k1, geometry 1, ...
    QByteArray cubicBytes = Hex("00") + Double(0.5) + Hex("00");
    for (const double v : { 0., 0., -1., 1., -2., 2., -3., 3., -10., 10., -11., 11., -12., 12., -13., 13., -20., 20.,
                            -21., 21., -22., 22., -23., 23. })
        cubicBytes += Double(v);
    EXPECT_EQ(MathBytes::StoreObject(cubic), cubicBytes);

    // Version bytes are read and not examined.
    QByteArray otherVersions = lineBytes;
    otherVersions[0] = 4;
    // The length fills bytes 1 to 8, so the second version byte is at 9.
    otherVersions[9] = 7;
    LinearCurveSegment readLine;
    EXPECT_TRUE(MathBytes::LoadObject(otherVersions, readLine));
    EXPECT_EQ(readLine.GetLength(), 2.0);
    EXPECT_EQ(readLine.start, Vector(1, 2, 3));
    EXPECT_EQ(readLine.delta, Vector(0, 0, 2));

    CubicCurveSegment readCubic;
    EXPECT_TRUE(MathBytes::LoadObject(cubicBytes, readCubic));
    EXPECT_EQ(readCubic.length, 0.5);
    EXPECT_EQ(readCubic.k[2][3], -23.0);
    EXPECT_EQ(readCubic.geometry[1][2], 12.0);

    // Cut short anywhere, a stored segment is refused.
    for (const int keep : { 0, 5, 9, 20, int(cubicBytes.size()) - 1 }) {
        // The cuts fall before the first byte, inside the length, just before the second version
        // byte, inside the geometry value that follows k0, and one byte before the end.
        CubicCurveSegment refused;
        EXPECT_THROW(MathBytes::LoadDamaged(cubicBytes.left(keep), refused), CArchiveException) << keep;
    }
}

TEST(CurveSegment, ListOfSegmentsThroughTheObjectStream)
{
    LinearCurveSegment line;
    line.Set(Vector(0, 0, 0), Vector(0, 3, 4));
    CubicCurveSegment cubic;
    cubic.Set(Vector(0, 3, 4), Vector(1, 0, 0), Vector(2, 3, 4), Vector(1, 0, 0), 2.0);
    // The list points at objects on the stack, which works because CObArray does not delete its
    // elements.
    CObArray path;
    path.Add(&line);
    path.Add(&cubic);
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { path.Serialize(ar); });

    CObArray read;
    ASSERT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); }));
    ASSERT_EQ(read.GetSize(), 2);
    // Loading creates the segments on the heap; the unique pointers free them.
    std::unique_ptr<CObject> first(read[0]);
    std::unique_ptr<CObject> second(read[1]);
    ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(LinearCurveSegment)));
    ASSERT_TRUE(second->IsKindOf(RUNTIME_CLASS(CubicCurveSegment)));
    EXPECT_EQ(static_cast<CurveSegment*>(first.get())->GetLength(), 5.0);
    Vector p;
    static_cast<CurveSegment*>(second.get())->GetValue(0.5, &p);
    Vector q;
    cubic.GetValue(0.5, &q);
    EXPECT_EQ(p, q);
}

} // namespace
