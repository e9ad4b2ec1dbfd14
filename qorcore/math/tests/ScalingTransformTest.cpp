/*
 * Checks a rigid transform extended by a uniform scale, where operator ! gives the inverse. Each
 * test starts from a rigid transform or the identity, applies a scale and compares the result with
 * what the matrix product demands. Scaling from the right leaves the translation alone, while
 * scaling from the left multiplies it too.
 */
#include "qorcore/math/ScalingTransform.h"

#include "TransformExpect.h"

#include <gtest/gtest.h>

TEST(ScalingTransformTest, ScaleInverseAndRemoval)
{
    const Transform rigid(10, 20, 30, 1, 2, 3);
    ScalingTransform t(rigid);
    t.PostMultiplyScale(2.0);
    EXPECT_NEAR(t.GetScale(), 2.0, 1e-15);
    // The scale acts on the rotation columns only.
    EXPECT_EQ(t.GetTranslation(), Vector(1, 2, 3));
    // The inverse has to undo the scale: merely transposing the rotation part would leave 2 * 2 =
    // 4 on the diagonal.
    ExpectSameMatrix(t * !t, Transform());
    const Vector p(4, -5, 6);
    const Vector mapped = t * p;
    const Vector back = !t * mapped;
    EXPECT_NEAR(back.Distance(p), 0.0, 1e-12);

    ScalingTransform stripped(t);
    EXPECT_NEAR(stripped.RemoveScale(), 2.0, 1e-15);
    ExpectSameMatrix(stripped, rigid);

    // Normalize keeps the scale while squaring up the rotation.
    ScalingTransform skewed(t);
    // A slight skew of one element. The scale is taken off again below, so that the remaining
    // rotation can be measured on its own.
    skewed.m[0][0] += 1e-7;
    skewed.Normalize();
    EXPECT_NEAR(skewed.GetScale(), 2.0, 1e-6);
    ScalingTransform check(skewed);
    check.RemoveScale();
    EXPECT_LT(check.MeasureOrthoNormal(), 1e-14);

    ScalingTransform pre(rigid);
    pre.PreMultiplyScale(3.0);
    EXPECT_EQ(pre.GetTranslation(), Vector(3, 6, 9));
    ScalingTransform s;
    s.SetIdentityScale(0.5);
    EXPECT_EQ(s * Vector(2, 4, 6), Vector(1, 2, 3));

    ScalingTransform collapsed;
    // With scale 0 no rotation is left to recover; the call must still report 0.
    collapsed.SetIdentityScale(0.0);
    EXPECT_EQ(collapsed.RemoveScale(), 0.0);
}

TEST(ScalingTransformTest, MotionInAlternateFrameKeepsScale)
{
    ScalingTransform motion(Transform(0, 0, 90, 1, 0, 0));
    motion.PostMultiplyScale(1.5);
    const Transform f(90, 0, 0, 0, 2, 0);
    // The frame f is rigid, so the change of frame cannot alter the scale of 1.5. The result must
    // also keep the derived class.
    const ScalingTransform alt = motion.GetMotionInAltFrameST(f);
    EXPECT_NEAR(alt.GetScale(), 1.5, 1e-12);
    ExpectSameMatrix(alt, !f * motion * f);
    EXPECT_STREQ(alt.GetRuntimeClass()->m_lpszClassName, "ScalingTransform");
    EXPECT_TRUE(alt.IsKindOf(RUNTIME_CLASS(Transform)));
}
