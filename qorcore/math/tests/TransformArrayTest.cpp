/*
 * Exercises the transform list, the transform stack and the interpolator with inputs small enough
 * to work out by hand. The list checks cover its byte layout, averages, spreads and bulk edits,
 * while the stack check fixes the order of multiplication. The interpolator takes CalcDelta first
 * and then Init before a step is asked for, and its fields are set directly where a test needs
 * another start or step count.
 */
#include "qorcore/math/TransformArray.h"
#include "qorcore/math/TransformInterpolator.h"
#include "qorcore/math/TransformStack.h"
#include "qorcore/math/ScalingTransform.h"

#include "MathArchiveBytes.h"

#include "TransformExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using MathBytes::Double;
using MathBytes::Hex;

TEST(TransformArrayTest, StoredFormHoldsTaggedTransforms)
{
    TransformArray a;
    a.Add(Transform());
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { a.Serialize(ar); });
    QByteArray expected = Hex("00" "0100" "ffff" "0000" "0900") + QByteArray("Transform") + Hex("ea357d34642fa97c01");
    for (double v : {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})
        expected += Double(v);
    EXPECT_EQ(bytes, expected);

    TransformArray read;
    // The list starts with an unrelated element, so a size of 1 afterwards shows that loading
    // replaces the contents instead of appending.
    read.Add(Transform(1, 2, 3));
    EXPECT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); }));
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0], Transform());
    EXPECT_THROW(read[1], CInvalidArgException);
}

TEST(TransformArrayTest, AverageAndSpreads)
{
    TransformArray a;
    a.Add(Transform(0, 0, 10, 0, 0, 0));
    a.Add(ScalingTransform(Transform(0, 0, -10, 2, 0, 0)));
    // Translations (0, 0, 0) and (2, 0, 0) average to (1, 0, 0), while turns of +10 and -10
    // degrees about Z cancel.
    ExpectSameMatrix(a.Average(), Transform(0, 0, 0, 1, 0, 0));
    ExpectSameMatrix(TransformArray().Average(), Transform());

    // Turns just either side of a half turn average to the half turn, not to the identity.
    TransformArray halfTurns;
    Transform t;
    t.SetRotation(Vector(1, 0, 0), 179);
    halfTurns.Add(t);
    t.SetRotation(Vector(-1, 0, 0), 179);
    halfTurns.Add(t);
    Vector axis;
    double angle = 0;
    halfTurns.Average().GetRotation(&axis, &angle);
    EXPECT_NEAR(angle, 180, 1e-9);
    EXPECT_NEAR(std::fabs(axis.x), 1.0, 1e-12);

    Vector dT(9, 9, 9), dR(9, 9, 9);
    double dLength = 9, dAngle = 9;
    TransformArray one;
    one.Add(Transform(0, 0, 10, 1, 2, 3));
    one.StdDev(&dT, &dLength, &dR, &dAngle);
    // With one element the vector outputs keep the 9s they came in with, but the two scalar
    // outputs are set to zero.
    EXPECT_EQ(dT, Vector(9, 9, 9));
    EXPECT_EQ(dR, Vector(9, 9, 9));
    EXPECT_EQ(dLength, 0.0);
    EXPECT_EQ(dAngle, 0.0);

    a.StdDev(&dT, &dLength, &dR, &dAngle);
    EXPECT_NEAR(dT.x, 2.0, 1e-12);
    EXPECT_NEAR(dR.z, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(dLength, 2.0, 1e-12);
    EXPECT_NEAR(dAngle, std::sqrt(200.0), 1e-9);
    a.StdDevMeanZero(&dT, &dR);
    EXPECT_NEAR(dT.x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(dR.z, std::sqrt(200.0), 1e-9);
}

TEST(TransformArrayTest, MultiplyAndMapDeltasReachEveryElement)
{
    TransformArray a;
    for (int i = 0; i < 70000; ++i)
        a.Add(Transform(0, 0, 0, i, 0, 0));
    a.Multiply(Transform(0, 0, 0, 0, 1, 0));
    a.MapDeltas(Transform(0, 0, 90, 100, 100, 100));
    // Index 65536 lies past the range of a 16-bit count, and 4464 is 70000 - 65536, where a
    // wrapped count would stop. Each translation (i, 1, 0) turns by 90 degrees into (-1, i, 0);
    // the frame's own offset of 100 has no effect.
    for (qint64 i : {qint64(0), qint64(4464), qint64(65536), qint64(69999)})
        EXPECT_NEAR(a[i].GetTranslation().Distance(Vector(-1, double(i), 0)), 0.0, 1e-9) << i;

    // A turn about X, mapped through a frame whose X axis is parent Y, becomes a turn about Y.
    TransformArray turns;
    turns.Add(Transform(30, 0, 0, 0, 0, 5));
    turns.MapDeltas(Transform(0, 0, 90));
    ExpectSameMatrix(turns[0], Transform(0, 30, 0, 0, 0, 5));

    TransformArray copy(turns);
    // Scaling the copy must leave the source at 5, so the two lists cannot share elements.
    copy.Scale(2);
    EXPECT_EQ(copy[0].GetTranslation(), Vector(0, 0, 10));
    EXPECT_EQ(turns[0].GetTranslation(), Vector(0, 0, 5));
}

TEST(TransformArrayTest, StackProductOrder)
{
    TransformStack stack;
    // Popping an empty stack is allowed and leaves the identity on top.
    stack.Pop();
    EXPECT_EQ(stack.Get(), Transform());
    const Transform a(0, 0, 90, 1, 0, 0), b(0, 0, 0, 0, 2, 0);
    stack.Push(a);
    stack.Push(ScalingTransform(b));
    // A push multiplies on the right of the current top, so b acts on a point first, then a.
    ExpectSameMatrix(stack.Get(), a * b);
    stack.Pop();
    ExpectSameMatrix(stack.Get(), a);
}

TEST(TransformArrayTest, InterpolatorStepsEquallyInAngleAndDistance)
{
    TransformInterpolator interp;
    interp.CalcDelta(Transform(), Transform(0, 0, 90, 4, 0, 0));
    interp.Init();
    Transform step;
    // Index 4 reaches the full motion, so index 2 is halfway: 45 of 90 degrees and 2 of 4 units.
    interp.GetTrans(2, &step);
    ExpectSameMatrix(step, Transform(0, 0, 45, 2, 0, 0));
    interp.GetTrans(0, &step);
    ExpectSameMatrix(step, Transform());
    interp.GetTrans(4, &step);
    ExpectSameMatrix(step, interp.delta);

    interp.start = Transform(0, 0, 0, 0, 0, 7);
    const Transform from(0, 0, 30, 1, 1, 1), to(0, 0, 90, 5, 1, 1);
    interp.CalcDelta(from, to);
    interp.Init();
    interp.GetTotalTrans(4, &step);
    ExpectSameMatrix(step, interp.start * interp.delta);

    // One step is the whole motion rather than a division by zero.
    interp.steps = 1;
    interp.Init();
    EXPECT_EQ(interp.stepFraction, 1.0);
}
