/*
 * Checks the fit of a transform to pairs of points, and the small 3x4 equation solver. AddPoint
 * takes the target, the point to be moved and a weight per coordinate; Solve then finds the
 * transform that carries the second point onto the first. Statistics, residuals and the worst pair
 * describe the last solve, so the tests read them after it. Most tests build the pairs from a
 * known transform and expect it back.
 */
#include "TransformExpect.h"
#include "qorcore/math/PointBestFitMatrix.h"

#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/EquationSystem3x4.h"
#include "qorcore/math/RandomDataGenerator.h"

#include <gtest/gtest.h>

namespace {

// The first three points span the plane z = 0 and the others lie off it, so together they fix the
// rotation, the translation and a scale.
const Vector kTargets[] = {{0, 0, 0}, {100, 0, 0}, {0, 80, 0}, {30, 40, 60}, {-50, 20, 10}, {70, -30, 45}};

TEST(PointBestFitMatrix, ShiftedPointsAreFoundByTheGuess)
{
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    for (int i = 0; i < 3; ++i)
        fit.AddPoint(kTargets[i], kTargets[i] + Vector(10, 0, 0), Vector(1, 1, 1));
    double rms = -1, max = -1;
    EXPECT_FALSE(fit.GetStatistics(rms, max));  // nothing solved yet

    ASSERT_EQ(fit.Solve(), 1);
    // The second points lie 10 further along x than their targets, so the transform has to move
    // them back by -10.
    ExpectNearVector(fit.transform.GetTranslation(), Vector(-10, 0, 0), 1e-9);
    ExpectNearVector(fit.transform.GetRotation(), Vector(0, 0, 0), 1e-9);
    ASSERT_TRUE(fit.GetStatistics(rms, max));
    EXPECT_LT(rms, 1e-9);
    EXPECT_LT(max, 1e-9);
}

TEST(PointBestFitMatrix, RecoversKnownTransformFromNoisyPoints)
{
    Transform truth;
    truth.SetTranslationRotation(Vector(250, -120, 35), Vector(12, -25, 140));
    const Transform inverse = !truth;
    RandomDataGenerator noise;
    // A fixed seed keeps the noise, and with it the tolerances below, repeatable.
    noise.Seed(7);
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    for (int i = 0; i < 30; ++i) {
        const Vector a(noise.BiPolarRandom() * 500, noise.BiPolarRandom() * 500, noise.BiPolarRandom() * 500);
        Vector b;
        // Each target is sent through the inverse of truth, so the transform that brings the
        // result back is truth itself.
        inverse.Multiply(a, &b);
        b += Vector(noise.GaussianRandom(), noise.GaussianRandom(), noise.GaussianRandom()) * 0.01;
        fit.AddPoint(a, b, Vector(1, 1, 1));
    }
    ASSERT_EQ(fit.Solve(), 1);
    ExpectNearVector(fit.transform.GetTranslation(), truth.GetTranslation(), 0.02);
    ExpectNearVector(fit.transform.GetRotation(), truth.GetRotation(), 0.005);
    double rms = 0, max = 0;
    ASSERT_TRUE(fit.GetStatistics(rms, max));
    EXPECT_GT(rms, 0.005);  // the noise remains in the residuals
    EXPECT_LT(rms, 0.03);
    // A root mean square cannot exceed the largest value it was taken from.
    EXPECT_GE(max, rms);

    // A second solve starts from the guess again and reaches the same answer.
    const Vector first = fit.transform.GetTranslation();
    ASSERT_EQ(fit.Solve(), 1);
    ExpectNearVector(fit.transform.GetTranslation(), first, 1e-6);
}

TEST(PointBestFitMatrix, WeightsDecideEquationsAndStatistics)
{
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    const Vector shift(1, 2, 3);
    fit.AddPoint(kTargets[0], kTargets[0] - shift, Vector(1, 1, 1));
    fit.AddPoint(kTargets[1], kTargets[1] - shift, Vector(1, 1, 1));
    fit.AddPoint(kTargets[2], kTargets[2] - shift, Vector(1, 1, 1));
    fit.AddPoint(kTargets[3], kTargets[3] - shift, Vector(1, 1, 0));                // two equations
    // A point this far from its target would visibly drag the fit if its zero weight leaked into
    // an equation.
    fit.AddPoint(QStringLiteral("far"), kTargets[4], Vector(900, 900, 900), Vector(0, 0, 0));  // none
    ASSERT_EQ(fit.Solve(), 1);
    int equations = 0, variables = 0;
    fit.GetSystemSize(equations, variables);
    // Three full pairs give 9 equations, the pair without z gives 2 and the unweighted pair none.
    EXPECT_EQ(equations, 11);
    EXPECT_EQ(variables, 6);
    ExpectNearVector(fit.transform.GetTranslation(), shift, 1e-8);

    DoubleArray residuals;
    residuals.Add(42.0);
    fit.GetResiduals(residuals);  // appends, and only the weighted pairs
    // The 42 already there plus one entry for each of the four pairs with some weight; entries are
    // per pair, not per coordinate.
    ASSERT_EQ(residuals.GetSize(), 5);
    EXPECT_EQ(residuals[0], 42.0);
    double rms = 1, max = 1;
    ASSERT_TRUE(fit.GetStatistics(rms, max));
    EXPECT_LT(max, 1e-8);
    EXPECT_EQ(fit.GetNumberOfNonZeroWeightedPoints(), 4);
    EXPECT_EQ(fit.GetPoints()[4].name, QStringLiteral("far"));
}

TEST(PointBestFitMatrix, DroppingTheWorstPair)
{
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    for (const Vector& a : kTargets)
        fit.AddPoint(a, a, Vector(1, 1, 1));
    fit.AddPoint(Vector(10, 10, 10), Vector(10, 10, 14), Vector(1, 1, 1));  // an outlier
    ASSERT_EQ(fit.Solve(), 1);
    double rmsBefore = 0, max = 0;
    fit.GetStatistics(rmsBefore, max);
    // The outlier is 4 off in z. The fit spreads part of that over the other pairs, so the test
    // asks for more than 1 instead of 4.
    EXPECT_GT(max, 1.0);

    // The return value is the index of the dropped pair: the outlier was added after the six
    // targets, at indices 0 to 5.
    EXPECT_EQ(fit.ZeroWeightOnWorstPoint(), 6);
    EXPECT_EQ(fit.GetNumberOfNonZeroWeightedPoints(), 6);
    // The residual is cleared at once, without waiting for the next solve.
    EXPECT_EQ(fit.GetPoints()[6].residual.Length(), 0.0);
    ASSERT_EQ(fit.Solve(), 1);
    double rms = 1;
    ASSERT_TRUE(fit.GetStatistics(rms, max));
    EXPECT_LT(max, 1e-8);
    ExpectNearVector(fit.transform.GetTranslation(), Vector(0, 0, 0), 1e-8);

    PointBestFitMatrix empty;
    // -1 means there is no pair to drop, both for an empty list and for one whose pairs have no
    // weight.
    EXPECT_EQ(empty.ZeroWeightOnWorstPoint(), -1);
    empty.AddPoint(Vector(), Vector(), Vector(0, 0, 0));
    EXPECT_EQ(empty.ZeroWeightOnWorstPoint(), -1);
}

TEST(PointBestFitMatrix, ScaleIsFittedWhenAsked)
{
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    fit.fitScale = 1;
    const Vector offset(5, -5, 20);
    for (const Vector& a : kTargets)
        fit.AddPoint(a, a * 2.0 + offset, Vector(1, 1, 1));
    ASSERT_EQ(fit.Solve(), 1);
    // The second points are twice the targets plus an offset, so mapping them back halves them.
    EXPECT_NEAR(fit.transform.GetScale(), 0.5, 1e-9);
    Vector mapped;
    fit.transform.Multiply(kTargets[3] * 2.0 + offset, &mapped);
    ExpectNearVector(mapped, kTargets[3], 1e-7);
}

TEST(PointBestFitMatrix, FixedComponentsKeepTheirStartValues)
{
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    fit.fitRx = fit.fitRy = fit.fitRz = 0;  // translation only, from the present transform
    // The fixed rotation has to be in place before Solve. If the start guess replaced it, the
    // expected translation (3, 4, 5) could not be reached.
    fit.transform.SetTranslationRotation(Vector(0, 0, 0), Vector(0, 0, 90));
    Transform truth;
    truth.SetTranslationRotation(Vector(3, 4, 5), Vector(0, 0, 90));
    for (const Vector& a : kTargets)
        fit.AddPoint(truth * a, a, Vector(1, 1, 1));
    ASSERT_EQ(fit.Solve(), 1);
    ExpectNearVector(fit.transform.GetTranslation(), Vector(3, 4, 5), 1e-8);
    ExpectNearVector(fit.transform.GetRotation(), Vector(0, 0, 90), 1e-9);
}

TEST(PointBestFitMatrix, FewerEquationsThanVariables)
{
    // One pair gives three equations for six variables: no three-point start, and the solver pads the system.
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    fit.AddPoint(Vector(10, 20, 30), Vector(1, 2, 3), Vector(1, 1, 1));
    ASSERT_EQ(fit.Solve(), 1);
    int equations = 0, variables = 0;
    fit.GetSystemSize(equations, variables);
    // The reported size is the real number of equations, without the padding.
    EXPECT_EQ(equations, 3);
    EXPECT_EQ(variables, 6);
    double rms = 1, max = 1;
    ASSERT_TRUE(fit.GetStatistics(rms, max));
    // Many transforms carry one point onto another, so the residual is checked and the transform
    // is not.
    EXPECT_LT(max, 1e-6);
}

TEST(PointBestFitMatrix, NothingToFitFails)
{
    PointBestFitMatrix fit;
    fit.showProgress = 0;
    EXPECT_EQ(fit.Solve(), 0);  // no pairs at all
    fit.AddPoint(Vector(1, 2, 3), Vector(), Vector(0, 0, 0));
    EXPECT_EQ(fit.Solve(), 0);  // no weighted coordinate
    double rms = 0, max = 0;
    EXPECT_FALSE(fit.GetStatistics(rms, max));
}

TEST(EquationSystem3x4, CramersRule)
{
    EquationSystem3x4 s;
    Vector out(9, 9, 9);
    EXPECT_EQ(s.Cramer(&out), 0);  // all coefficients 0
    // A zero determinant returns 0 and leaves the output vector untouched.
    EXPECT_EQ(out, Vector(9, 9, 9));

    for (int i = 0; i < 3; ++i)
        s.coefficients[i][i] = 1;
    s.rhs[0] = 1, s.rhs[1] = 2, s.rhs[2] = 3;
    ASSERT_EQ(s.Cramer(&out), 1);
    EXPECT_EQ(out, Vector(1, 2, 3));

    // 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3  ->  (2, 3, -1)
    const double a[3][3] = {{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}};
    EquationSystem3x4::Copy(a, s.coefficients);
    s.rhs[0] = 8, s.rhs[1] = -11, s.rhs[2] = -3;
    // Expanded along the first row: 2 * (-4) - 1 * (-2) - 1 * (-5) = -1. Cramer's rule divides by
    // this value.
    EXPECT_DOUBLE_EQ(s.Det(a), -1.0);
    ASSERT_EQ(s.Cramer(&out), 1);
    ExpectNearVector(out, Vector(2, 3, -1), 1e-12);
}

} // namespace
