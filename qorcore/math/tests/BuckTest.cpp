/*
 * Checks that three point-fitting classes recover a transform that is known beforehand. MakePairs
 * derives the input points from the inverse of Truth, Attach hands both lists to a fit, and
 * Compute must then return 1 and bring Truth back within a tolerance that suits the noise.
 * BuckComponents is fed single-axis readings through FillComponents instead of point pairs. The
 * generators are seeded with constants, so the data repeat from run to run. The last test covers
 * the other outcome: unusable input makes Compute return 0, and a bad index throws.
 */
#include "TransformExpect.h"
#include "qorcore/math/Buck.h"
#include "qorcore/math/BuckComponents.h"

#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/VectorArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The translation and all three angles are non-zero and differ from one another, so a swapped axis
// or a lost sign shows up in the comparison.
Transform Truth()
{
    Transform t;
    t.SetTranslationRotation(Vector(250, -120, 35), Vector(12, -25, 140));
    return t;
}

// Reference points and input points that the truth (after the scale) carries onto them, with noise.
struct PointPairs
{
    VectorArray reference;
    VectorArray input;
};

// Works backwards from the reference: input = inverse * a / scale, so scaling the input and
// applying Truth gives a again. The noise is added after the division and is therefore not scaled.
// The Gaussian numbers are drawn even when noise is 0, so a shorter list starts with the same
// points as a longer one.
PointPairs MakePairs(int count, double scale, double noise)
{
    const Transform inverse = !Truth();
    RandomDataGenerator g;
    g.Seed(21);
    PointPairs p;
    for (int i = 0; i < count; ++i) {
        const Vector a(g.BiPolarRandom() * 500, g.BiPolarRandom() * 500, g.BiPolarRandom() * 500);
        p.reference.Add(a);
        p.input.Add((inverse * a) / scale +
                    Vector(g.GaussianRandom(), g.GaussianRandom(), g.GaussianRandom()) * noise);
    }
    return p;
}

// The fit receives the addresses of the lists, so they have to outlive it; the tests declare the
// lists first. BuckWW goes through here too, as it converts to Buck.
void Attach(Buck& fit, const VectorArray* reference, const VectorArray* input)
{
    fit.showProgress = 0;
    fit.referencePoints = reference;
    fit.inputPoints = input;
}

// The fit carries input onto reference, so input shifted by (1, 2, 3) must give the translation
// (-1, -2, -3). With exact data the start already equals the final answer, which is why
// startTransform is held to the same 1e-9.
TEST(Buck, ShiftedCopyIsFittedByTheStartAlone)
{
    PointPairs p;
    // The first three points span a triangle, so they settle the rotation; the fourth lies off
    // their plane.
    for (const Vector& a : {Vector(0, 0, 0), Vector(100, 0, 0), Vector(0, 80, 0), Vector(30, 40, 60)}) {
        p.reference.Add(a);
        p.input.Add(a + Vector(1, 2, 3));
    }
    Buck fit;
    Attach(fit, &p.reference, &p.input);
    Transform result;
    VectorArray residuals;
    double scale = 1.0;
    ASSERT_EQ(fit.Compute(&result, &residuals, &scale), 1);
    ExpectNearVector(result.GetTranslation(), Vector(-1, -2, -3), 1e-9);
    ExpectNearVector(result.GetRotation(), Vector(0, 0, 0), 1e-9);
    ExpectNearVector(fit.startTransform.GetTranslation(), Vector(-1, -2, -3), 1e-9);
    EXPECT_EQ(scale, 1.0);
    ASSERT_EQ(residuals.GetSize(), 4);
    for (qint64 i = 0; i < residuals.GetSize(); ++i)
        EXPECT_LT(residuals[i].Length(), 1e-9);
}

TEST(Buck, RecoversKnownTransform)
{
    struct Case
    {
        const char* what;
        double trueScale;
        int fitScale;
        bool outlierWithZeroWeight;
    };
    // The three cases share one body. In the scale case the inputs were divided by 1.02, and the
    // fit has to report that factor; in the other two fitScale is 0 and the scale must stay at 1.
    for (const Case& c : {Case{"rigid", 1.0, 0, false}, Case{"with scale", 1.02, 1, false},
                          Case{"outlier weighted 0", 1.0, 0, true}}) {
        PointPairs p = MakePairs(20, c.trueScale, 0.01);
        DoubleArray weights;
        if (c.outlierWithZeroWeight) {
            // The shift is sqrt(900 + 400 + 100), about 37.4 long, far above the noise of 0.01.
            // That is why the residual of this pair is expected to exceed 30 while the others stay
            // below 0.06.
            p.input[7] += Vector(30, -20, 10);
            for (int i = 0; i < 20; ++i)
                weights.Add(i == 7 ? 0.0 : 1.0);
        }
        Buck fit;
        Attach(fit, &p.reference, &p.input);
        fit.fitScale = c.fitScale;
        if (c.outlierWithZeroWeight)
            fit.pointWeights = &weights;
        Transform result;
        VectorArray residuals;
        double scale = 1.0;
        ASSERT_EQ(fit.Compute(&result, &residuals, &scale), 1) << c.what;
        ExpectNearVector(result.GetTranslation(), Truth().GetTranslation(), 0.05);
        ExpectNearVector(result.GetRotation(), Truth().GetRotation(), 0.005);
        EXPECT_NEAR(scale, c.trueScale, 1e-5) << c.what;
        ASSERT_EQ(residuals.GetSize(), 20) << c.what;
        for (qint64 i = 0; i < 20; ++i) {
            // The pair weighted 0 does not move the fit, but its residual is reported, unweighted.
            if (c.outlierWithZeroWeight && i == 7)
                EXPECT_GT(residuals[i].Length(), 30.0) << c.what;
            else
                EXPECT_LT(residuals[i].Length(), 0.06) << c.what << " pair " << i;
        }
    }
}

// Here a weight is a vector with one factor per axis, so a pair can count along x and y and be
// ignored along z. The noise is 0, which lets the result be held to 1e-6 although three pairs are
// spoilt.
TEST(BuckWW, StartsFromWeightedPairsAndIgnoresUnweightedAxes)
{
    PointPairs p = MakePairs(12, 1.0, 0.0);
    VectorArray weights;
    for (int i = 0; i < 12; ++i)
        weights.Add(Vector(1, 1, 1));
    // The first two pairs are wrong and unweighted; pair 2 is wrong along z only, where it has no weight.
    p.input[0] += Vector(40, 40, 40);
    p.input[1] += Vector(-40, 25, 10);
    p.reference[2] += Vector(0, 0, 50);
    weights[0] = Vector(0, 0, 0);
    // A tiny weight instead of a zero: the pair is 40 off along x, yet it must neither serve for
    // the start nor pull the result by more than 1e-6.
    weights[1] = Vector(0.000001, 0, 0);
    weights[2] = Vector(1, 1, 0);

    BuckWW fit;
    Attach(fit, &p.reference, &p.input);
    fit.weightVectors = &weights;
    Transform result;
    VectorArray residuals;
    double scale = 1.0;
    ASSERT_EQ(fit.Compute(&result, &residuals, &scale), 1);
    ExpectNearVector(result.GetTranslation(), Truth().GetTranslation(), 1e-6);
    ExpectNearVector(result.GetRotation(), Truth().GetRotation(), 1e-6);
    // The start came from pairs 3, 4 and 5, which are exact.
    ExpectNearVector(fit.startTransform.GetTranslation(), Truth().GetTranslation(), 1e-6);
    ASSERT_EQ(residuals.GetSize(), 12);
    // A residual is the transformed input minus the reference. The reference was raised by 50
    // along z, hence z - (z + 50) = -50.
    EXPECT_NEAR(residuals[2].z, -50, 1e-5);  // unweighted in the output
    ExpectNearVector(residuals[3], Vector(0, 0, 0), 1e-6);
}

TEST(BuckWW, StartPairsFallBackToPartlyWeightedPairs)
{
    // Only one pair weighted on all axes: the start takes the pairs with one zero weight next, each only once.
    PointPairs p = MakePairs(5, 1.0, 0.0);
    VectorArray weights;
    // Pair 2 is the one with full weights, pairs 1, 3 and 4 have one zero, and pair 0 has two. As
    // the data are exact, three different pairs give the true start, whereas a pair taken twice
    // would leave the rotation open.
    for (const Vector& w : {Vector(0, 0, 1), Vector(1, 0, 1), Vector(1, 1, 1), Vector(0, 1, 1), Vector(1, 1, 0)})
        weights.Add(w);
    BuckWW fit;
    Attach(fit, &p.reference, &p.input);
    fit.weightVectors = &weights;
    Transform result;
    // The residual list and the scale are optional outputs; null skips them.
    ASSERT_EQ(fit.Compute(&result, nullptr, nullptr), 1);
    ExpectNearVector(result.GetTranslation(), Truth().GetTranslation(), 1e-6);
    ExpectNearVector(fit.startTransform.GetRotation(), Truth().GetRotation(), 1e-6);
}

TEST(BuckWW, WithoutWeightsFirstRunsBothFits)
{
    PointPairs p = MakePairs(6, 1.0, 0.01);
    VectorArray weights;
    for (int i = 0; i < 6; ++i)
        weights.Add(Vector(1, 1, 1));
    BuckWW fit;
    Attach(fit, &p.reference, &p.input);
    fit.weightVectors = &weights;
    Transform result;
    VectorArray residuals;
    ASSERT_EQ(fit.ComputeWOWeightsFirst(&result, &residuals, nullptr), 1);
    ExpectNearVector(result.GetRotation(), Truth().GetRotation(), 0.01);
    // Six pairs give 12 residuals because both fits, first without and then with weights, add
    // theirs to the same list.
    EXPECT_EQ(residuals.GetSize(), 12);
}

// Component lists: four points per axis, and the values the truth gives them with the offset.
BuckComponents& FillComponents(BuckComponents& fit, const Transform& truth, const bool (&flip)[3])
{
    const Vector offset(5, -7, 2);
    RandomDataGenerator g;
    g.Seed(8);
    fit.offset = offset;
    for (int a = 0; a < 3; ++a) {
        fit.flip[a] = flip[a];
        for (int k = 0; k < 4; ++k) {
            const Vector p(g.BiPolarRandom() * 100, g.BiPolarRandom() * 100, g.BiPolarRandom() * 100);
            fit.points[a].Add(p);
            const Vector moved = truth * p;
            const double component = a == 0 ? moved.x : a == 1 ? moved.y : moved.z;
            // For y the offset is -7: a point moved to y = 10 reads -7 - 10 = -17 unflipped and 10
            // + 7 = 17 flipped.
            const double offsetComponent = a == 0 ? offset.x : a == 1 ? offset.y : offset.z;
            // Measured along +axis the value counts against the position; a flip reverses that.
            fit.values[a].Add(flip[a] ? component - offsetComponent : offsetComponent - component);
        }
    }
    fit.showProgress = 0;
    return fit;
}

TEST(BuckComponents, RecoversKnownTransformWithAndWithoutFlip)
{
    Transform truth;
    truth.SetTranslationRotation(Vector(10, -20, 5), Vector(5, -3, 8));
    const bool noFlip[3] = {false, false, false};
    const bool flipY[3] = {false, true, false};
    // The loop runs over pointers to whole arrays, since FillComponents takes a reference to
    // exactly three flags and a decayed pointer would not bind to it.
    for (const bool(*flip)[3] : {&noFlip, &flipY}) {
        BuckComponents fit;
        FillComponents(fit, truth, *flip);
        Transform result;
        VectorArray residuals;
        ASSERT_EQ(fit.Compute(&result, &residuals), 1);
        ExpectNearVector(result.GetTranslation(), truth.GetTranslation(), 1e-6);
        ExpectNearVector(result.GetRotation(), truth.GetRotation(), 1e-6);
        // Three axes with four points each give 12 residuals, one per reading.
        ASSERT_EQ(residuals.GetSize(), 12);
        for (qint64 i = 0; i < 12; ++i)
            ExpectNearVector(residuals[i], Vector(0, 0, 0), 1e-6);
    }

    // The flip reverses the sign the values are read with: the unflipped data read with a flip do not fit.
    BuckComponents fit;
    FillComponents(fit, truth, noFlip);
    fit.flip[1] = true;
    // Evaluate works from the transform member, so setting it by hand tests the residuals without
    // running a fit.
    fit.transform = truth;
    double r[12];
    // Residuals come out axis by axis, so entries 4 to 7 belong to y. An unflipped value v places
    // the point at offset - v; read with a flip it places it at offset + v, which is 2v away.
    fit.Evaluate(r);
    for (int i = 4; i < 8; ++i)
        EXPECT_NEAR(r[i], 2 * fit.values[1][i - 4], 1e-9);
}

// Each failing case goes through both fits and through the two-stage run. The outputs are null, so
// the return value 0 is what reports the failure.
TEST(AlignmentFits, FailureIsReported)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PointPairs good = MakePairs(6, 1.0, 0.0);
    PointPairs nanPoint = MakePairs(6, 1.0, 0.0);
    nanPoint.input[4].x = nan;
    PointPairs three = MakePairs(3, 1.0, 0.0);
    VectorArray two;
    two.Add(Vector(0, 0, 0));
    two.Add(Vector(1, 0, 0));
    VectorArray fullWeights, shortWeights;
    for (int i = 0; i < 6; ++i)
        fullWeights.Add(Vector(1, 1, 1));
    shortWeights.Add(Vector(1, 1, 1));

    struct Case
    {
        const char* what;
        const VectorArray* reference;
        const VectorArray* input;
        const VectorArray* weights;
    };
    const Case cases[] = {
        {"a residual that is not a number", &nanPoint.reference, &nanPoint.input, &fullWeights},
        {"lists of different length", &good.reference, &three.input, &fullWeights},
        {"fewer than three pairs", &two, &two, &fullWeights},
        {"no input points", &good.reference, nullptr, &fullWeights},
    };
    for (const Case& c : cases) {
        Buck buck;
        Attach(buck, c.reference, c.input);
        EXPECT_EQ(buck.Compute(nullptr, nullptr, nullptr), 0) << c.what;
        BuckWW weighted;
        Attach(weighted, c.reference, c.input);
        weighted.weightVectors = c.weights;
        EXPECT_EQ(weighted.Compute(nullptr, nullptr, nullptr), 0) << c.what;
        EXPECT_EQ(weighted.ComputeWOWeightsFirst(nullptr, nullptr, nullptr), 0) << c.what;
    }

    // The weight list is required and must match the pairs in length: none at all fails, and so
    // does one weight for six pairs.
    BuckWW missingWeights;
    Attach(missingWeights, &good.reference, &good.input);
    EXPECT_EQ(missingWeights.Compute(nullptr, nullptr, nullptr), 0);
    missingWeights.weightVectors = &shortWeights;
    EXPECT_EQ(missingWeights.Compute(nullptr, nullptr, nullptr), 0);
    // Six pairs have the indices 0 to 5, so 6 is the first one refused.
    EXPECT_THROW(missingWeights.RefA(6), CInvalidArgException);

    const bool noFlip[3] = {false, false, false};
    BuckComponents nanValue;
    FillComponents(nanValue, Truth(), noFlip);
    nanValue.values[2].SetAt(1, nan);
    EXPECT_EQ(nanValue.Compute(nullptr, nullptr), 0);
    BuckComponents missingValue;
    FillComponents(missingValue, Truth(), noFlip);
    // Axis 0 now has five points but still four values, and a point without its reading makes the
    // fit fail.
    missingValue.points[0].Add(Vector(1, 2, 3));
    EXPECT_EQ(missingValue.Compute(nullptr, nullptr), 0);
    // The first argument is the axis, valid from 0 to 2.
    EXPECT_THROW(missingValue.ptA(3, 0), CInvalidArgException);
}

} // namespace
