#include "qorcore/math/QuarticCurve.h"
#include "qorcore/math/QuinticCurve.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MotionCurve, QuinticRestToRestHasTheKnownCoefficients)
{
    QuinticCurve q;
    q.SolveCoef(0, 0, 0, 1, 0, 0, 1);
    const double expected[6] = { 0, 0, 0, 10, -15, 6 };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(q.c[i], expected[i], 1e-12) << i;

    // v = 30t^2 - 60t^3 + 30t^4 peaks at t = 0.5 with 1.875; a = 60t - 180t^2 + 120t^3 is +-5.625 at 0.25, 0.75.
    EXPECT_NEAR(q.MaxVelocity(1.0, 3), 1.875, 1e-12);
    EXPECT_NEAR(q.MaxAcceleration(1.0, 5), 5.625, 1e-12);
    EXPECT_EQ(q.MaxVelocity(1.0, 0), 0.0);
    // One sample is t = 0 alone, not a division by zero.
    q.SolveCoef(0, 0, 2, 1, 0, 0, 1);
    EXPECT_EQ(q.MaxAcceleration(1.0, 1), 2.0);
}

TEST(MotionCurve, QuinticMeetsBothEndStates)
{
    struct Case
    {
        double p0, V0, a0, p1, V1, a1, T;
    };
    for (const Case& k : { Case{ 0, 0, 0, 1, 0, 0, 1 }, Case{ -2, 3, 1, 5, -1, 4, 2.5 },
                           Case{ 10, 0, -3, 10, 2, 0, 0.4 } }) {
        QuinticCurve q;
        q.SolveCoef(k.p0, k.V0, k.a0, k.p1, k.V1, k.a1, k.T);
        EXPECT_NEAR(q.GetPoint(0), k.p0, 1e-12);
        EXPECT_NEAR(q.GetVelocity(0), k.V0, 1e-12);
        EXPECT_NEAR(q.GetAcceleration(0), k.a0, 1e-12);
        EXPECT_NEAR(q.GetPoint(k.T), k.p1, 1e-9);
        EXPECT_NEAR(q.GetVelocity(k.T), k.V1, 1e-9);
        EXPECT_NEAR(q.GetAcceleration(k.T), k.a1, 1e-9);
    }
}

TEST(MotionCurve, QuarticMeetsItsConditions)
{
    // Start state, then two positions at two times (positions before times).
    QuarticCurve twoPoints;
    twoPoints.SolveCoef(1, -2, 0.5, 4, -3, 1.5, 3.0);
    EXPECT_NEAR(twoPoints.GetPoint(0), 1, 1e-12);
    EXPECT_NEAR(twoPoints.GetVelocity(0), -2, 1e-12);
    EXPECT_NEAR(twoPoints.GetAcceleration(0), 0.5, 1e-12);
    EXPECT_NEAR(twoPoints.GetPoint(1.5), 4, 1e-9);
    EXPECT_NEAR(twoPoints.GetPoint(3.0), -3, 1e-9);

    // Start state, then position and speed at one time.
    QuarticCurve pointAndSpeed;
    pointAndSpeed.SolveCoef(0, 1, -1, 2, 0.5, 2.0);
    EXPECT_NEAR(pointAndSpeed.GetPoint(0), 0, 1e-12);
    EXPECT_NEAR(pointAndSpeed.GetVelocity(0), 1, 1e-12);
    EXPECT_NEAR(pointAndSpeed.GetAcceleration(0), -1, 1e-12);
    EXPECT_NEAR(pointAndSpeed.GetPoint(2.0), 2, 1e-9);
    EXPECT_NEAR(pointAndSpeed.GetVelocity(2.0), 0.5, 1e-9);

    // Creatable by run-time class.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(QuarticCurve)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(QuarticCurve)));
    EXPECT_EQ(static_cast<QuarticCurve*>(made.get())->GetPoint(3), 0.0);
}

} // namespace
