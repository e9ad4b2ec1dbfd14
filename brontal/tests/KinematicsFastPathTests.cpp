// The forward kinematics and the inverse solve keep what no joint moves between runs; these tests hold them to the
// plain computation from the unchanged building blocks while parameters change by every public route.
#include "KinTestSupport.h"

#include "brontal/LinkFrameCache.h"
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseKinematicsSystem.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "qorcore/math/GenVec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

GenVec randomJoints(std::mt19937& rng)
{
    std::uniform_real_distribution<double> wide(-150.0, 150.0), arm(-40.0, 40.0), wrist(20.0, 110.0);
    return joints({ wide(rng), arm(rng), arm(rng), wide(rng), wrist(rng), wide(rng) });
}

// A link's frame from its parameters and joint value, built afresh every time.
Transform plainLinkFrame(const Segment& segment)
{
    Transform frame;
    if (const auto* dhLink = dynamic_cast<const SegmentDH*>(&segment)) {
        DHVector sum = dhLink->nominalValues;
        sum += dhLink->offsetValues;
        double value = 0.0;
        if (dhLink->JointVar.componentType == JointVariable::DH_THETA && dhLink->JointVar.ComputeComponentValue(value))
            sum.Theta += value;
        frame.SetDenavitHartenberg(sum.Alpha, sum.A, sum.D, sum.Theta);
    } else if (const auto* six = dynamic_cast<const Segment6DOF*>(&segment)) {
        frame.SetTranslationRotation(six->nominalValues.Translation + six->offsetValues.Translation,
                                     six->nominalValues.Rotation + six->offsetValues.Rotation);
    }
    return frame;
}

Transform plainProduct(const Transform& a, const Transform& b)
{
    Transform product;
    product.Multiply(a, b);
    product.NormalizeThroughAngleValues();
    return product;
}

void expectNear(const Transform& actual, const Transform& expected, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            ASSERT_NEAR(actual.m[i][j], expected.m[i][j], 1e-9) << what << " element " << i << "," << j;
}

void expectSameBits(const Transform& actual, const Transform& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            ASSERT_TRUE(LinkFrameCache::SameBits(actual.m[i][j], expected.m[i][j]))
                << what << " element " << i << "," << j << ": " << actual.m[i][j] << " != " << expected.m[i][j];
}

// The two chains, each from the model's own link frames by one normalised product after the other: the frames the
// run leaves must be these to the bit, however it schedules the products.
void expectChainsOneByOne(const Manipulator& model, const std::string& what)
{
    const Transform identity;
    Transform base, part;
    for (int i = 0; i < model.GetSegmentCount(); ++i) {
        const Segment& segment = model.GetSegment(i);
        if (i > 0) {
            base.MultiplyNormalized(i == 1 ? identity : base, segment.segmentToPrevious);
            expectSameBits(segment.segmentToBase, base, what + ", link " + std::to_string(i) + " in the base");
        }
        part.MultiplyNormalized(i == 0 ? identity : part, segment.segmentToPrevious);
        // With an identity base the part frames are copies of the base frames, which may differ in the sign of a
        // zero; the plain chain below holds them to the values.
        if (!(model.BaseInPart == identity))
            expectSameBits(segment.segmentToPart, part, what + ", link " + std::to_string(i) + " in the part");
    }
}

// Every link frame in the base and in the part, as the chain of plain products gives them.
void expectPlainChain(const Manipulator& model, const std::string& what)
{
    expectChainsOneByOne(model, what);
    Transform base, part;
    for (int i = 0; i < model.GetSegmentCount(); ++i) {
        const Segment& segment = model.GetSegment(i);
        const Transform link = plainLinkFrame(segment);
        if (i > 0) {
            base = plainProduct(base, link);
            expectNear(segment.segmentToBase, base, what + ", link " + std::to_string(i) + " in the base");
        }
        part = plainProduct(part, link);
        expectNear(segment.segmentToPart, part, what + ", link " + std::to_string(i) + " in the part");
    }
    expectNear(model.ToolInBase, base, what + ", tool in the base");
    expectNear(model.ToolInPart, part, what + ", tool in the part");
}

SegmentDH& dhLink(Manipulator& model, int index)
{
    return dynamic_cast<SegmentDH&>(model.GetSegment(index));
}

} // namespace

TEST(KinematicsFastPath, ForwardKinematicsFollowsEveryParameterChange)
{
    Manipulator model;
    model.BuildDefault();
    Manipulator other;
    other.BuildDefault();
    dhLink(other, 2).nominalValues.A = 990.0;
    other.GetTool().nominalValues.Translation = Vector(0, 0, 80);

    // Each change is made after a forward kinematics run has filled whatever is kept, and is checked after the
    // next run; a frame kept past its change would be off by the change itself.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        { "nothing", [] {} },
        { "DH alpha offset written directly", [&] { dhLink(model, 1).offsetValues.Alpha = 0.25; } },
        { "DH theta offset written directly", [&] { dhLink(model, 4).offsetValues.Theta = -0.5; } },
        { "DH nominal alpha written directly", [&] { dhLink(model, 3).nominalValues.Alpha = 89.0; } },
        { "DH nominal A and D written directly",
          [&] { dhLink(model, 2).nominalValues.A = 955.0, dhLink(model, 4).nominalValues.D = 1900.0; } },
        { "base nominal frame", [&] { model.GetBase().SetNominalTransform(Transform(2, -3, 40, 100, -50, 300)); } },
        { "base rotation offset written directly", [&] { model.GetBase().offsetValues.Rotation.y = 0.5; } },
        { "tool translation and rotation",
          [&] {
              model.GetTool().nominalValues.Translation = Vector(10, 20, 150);
              model.GetTool().nominalValues.Rotation = Vector(0, 30, 5);
          } },
        { "tool offset written directly", [&] { model.GetTool().offsetValues.Translation.z = 1.5; } },
        { "every offset zeroed", [&] { model.ZeroAllOffsets(); } },
        { "model scaled", [&] { model.Scale(1.0 / 25.4); } },
        { "base frame zeroed", [&] { model.ZeroBaseTransform(); } },
        { "chain replaced by assignment", [&] { model = other; } },
        { "joint turned into a fixed link", [&] { dhLink(model, 3).JointVar.componentType = JointVariable::NONE; } },
    };

    std::mt19937 rng(7);
    for (const auto& [what, change] : changes) {
        model.SetJointValues(randomJoints(rng));
        model.ForwardKinematics();
        change();
        for (int run = 0; run < 3; ++run) {
            model.SetJointValues(randomJoints(rng));
            model.ForwardKinematics();
            expectPlainChain(model, what);
        }
    }
}

// The paired product against two single ones, on frames in general position, on products that land near and on
// the gimbal lock (where one or both lanes go the careful way), and with outputs that are also inputs.
TEST(KinematicsFastPath, PairedNormalisedProductsEqualSingleOnesToTheBit)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angle(-180.0, 180.0), length(-2000.0, 2000.0);
    const auto randomFrame = [&] {
        return Transform(angle(rng), angle(rng), angle(rng), length(rng), length(rng), length(rng));
    };
    // b turns a's X axis onto its Z axis (to rounding): the product's second angle sits at the lock.
    const auto lockedPair = [&](Transform& a, Transform& b) {
        a = randomFrame();
        b = !a * Transform(0.0, 90.0, angle(rng), length(rng), 0.0, 0.0);
    };
    for (int k = 0; k < 400; ++k) {
        Transform a0 = randomFrame(), b0 = randomFrame(), a1 = randomFrame(), b1 = randomFrame();
        if (k % 4 == 1)
            lockedPair(a0, b0);
        if (k % 4 == 2)
            lockedPair(a1, b1);
        if (k % 4 == 3)
            lockedPair(a0, b0), lockedPair(a1, b1);
        Transform expected0, expected1, out0, out1;
        expected0.MultiplyNormalized(a0, b0);
        expected1.MultiplyNormalized(a1, b1);
        Transform::MultiplyNormalizedPair(out0, a0, b0, out1, a1, b1);
        expectSameBits(out0, expected0, "first of pair " + std::to_string(k));
        expectSameBits(out1, expected1, "second of pair " + std::to_string(k));

        // Each output aliases an input of the other product: the chain step writes frames the next step reads.
        Transform x0 = a0, x1 = a1;
        Transform::MultiplyNormalizedPair(x0, x1, b0, x1, x0, b1);
        Transform crossed0, crossed1;
        crossed0.MultiplyNormalized(a1, b0);
        crossed1.MultiplyNormalized(a0, b1);
        expectSameBits(x0, crossed0, "first of aliased pair " + std::to_string(k));
        expectSameBits(x1, crossed1, "second of aliased pair " + std::to_string(k));
    }
}

// A base that puts one arm link's frame in the part on the gimbal lock: that step of the two chains goes the
// careful way and the steps after it carry on from its frames.
TEST(KinematicsFastPath, ChainStepOnTheLockKeepsEveryFrameExact)
{
    Manipulator model;
    model.BuildDefault();
    model.GetTool().nominalValues.Translation = Vector(10, 20, 150);
    model.GetTool().nominalValues.Rotation = Vector(0, 30, 5);
    const GenVec q = joints({ 20, -10, 15, 40, 60, -30 });
    for (int link : { 2, 4 }) {
        model.ZeroBaseTransform();
        model.SetJointValues(q);
        model.ForwardKinematics();
        const Transform locked(15.0, 90.0, -40.0, 300.0, -200.0, 800.0);
        model.GetBase().SetNominalTransform(locked * !model.GetSegment(link).segmentToBase);
        model.ForwardKinematics();
        const std::string what = "lock at link " + std::to_string(link);
        const Transform& onLock = model.GetSegment(link).segmentToPart;
        ASSERT_LT(std::hypot(onLock.m[0][0], onLock.m[1][0]), 1e-6) << what;
        expectPlainChain(model, what);
    }
}

TEST(KinematicsFastPath, KeptInverseSolverAndSkippedTrialsChangeNoSolve)
{
    Manipulator model;
    model.BuildDefault();
    model.GetTool().nominalValues.Translation = Vector(0, 0, 200);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> nudge(-5.0, 5.0);

    for (int k = 0; k < 40; ++k) {
        const GenVec target = randomJoints(rng);
        model.SetJointValues(target);
        model.ForwardKinematics();
        const Transform goal = model.ToolInBase;
        GenVec start = target;
        for (int i = 0; i < 6; ++i)
            start[i] += nudge(rng);
        ManipulatorInverseSolverParameters settings;
        settings.Scale(25.4);

        // The plain solve: a solver of its own that evaluates every trial.
        Manipulator fresh(model);
        fresh.SetJointValues(start);
        ManipulatorInverseKinematicsSystem plain(fresh, settings);
        plain.skipTrialsTheXChangeRejects = false;
        ASSERT_TRUE(plain.Setup(goal));
        const int plainResult = plain.Solve();

        // The model's own solver, kept from the solves before.
        model.SetJointValues(start);
        CStringArray messages;
        const bool solved = model.InverseKinematics(goal, settings, messages);
        EXPECT_EQ(solved, plainResult == 1) << k;
        GenVec q;
        model.GetJointValues(q);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(q[i], solved ? plain.x[i] : start[i]) << "solve " << k << ", joint " << i;

        // The same solve with the trials left out counts fewer evaluations and nothing else changes.
        fresh.SetJointValues(start);
        ManipulatorInverseKinematicsSystem skipping(fresh, settings);
        ASSERT_TRUE(skipping.skipTrialsTheXChangeRejects);
        ASSERT_TRUE(skipping.Setup(goal));
        EXPECT_EQ(skipping.Solve(), plainResult);
        EXPECT_EQ(skipping.iteration, plain.iteration);
        EXPECT_LE(skipping.evaluationCount, plain.evaluationCount);
        EXPECT_EQ(skipping.PositionError, plain.PositionError);

        // The closing evaluation, answered from the one before it, gives what a fresh one at the final x gives.
        Manipulator check(model);
        check.SetJointValues(skipping.x, skipping.n);
        ManipulatorInverseKinematicsSystem evaluator(check, settings);
        ASSERT_TRUE(evaluator.Setup(goal));
        std::vector<double> residuals(6);
        evaluator.Evaluate(residuals.data());
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(skipping.rhs[r], residuals[std::size_t(r)]) << "solve " << k << ", residual " << r;
        EXPECT_EQ(skipping.PositionError, evaluator.PositionError) << k;
        EXPECT_EQ(skipping.OrientationError, evaluator.OrientationError) << k;
        expectSameBits(fresh.ToolInBase, check.ToolInBase, "tool after solve " + std::to_string(k));
    }
}

// The kept sines and cosines are the ones std::sin and std::cos give for the angle asked, whichever of the two
// entries holds it: alternating angles, a third that replaces one, a return to the evicted one, and the two zeros.
// A second cache takes over each entry the first answered from, as a link does from an earlier evaluation of the
// same pose, and is then asked for that angle, the first one's next angle and the angle of the other sign.
TEST(KinematicsFastPath, KeptSinesAndCosinesAreTheFreshOnes)
{
    const std::vector<double> sequence = { 0.0,  -0.0, 0.0,  30.0, 30.0000001, 30.0, 30.0000001, -45.0,
                                           30.0, 30.0, -0.0, 90.0, -45.0,      90.0, -0.0,       0.0 };
    const auto expectFresh = [](LinkFrameCache::SineCosine& cache, double degrees, const std::string& what) {
        double sine = 2.0, cosine = 2.0;
        cache.Get(degrees, sine, cosine);
        EXPECT_TRUE(LinkFrameCache::SameBits(sine, std::sin(degrees * DTR))) << what << ": " << degrees;
        EXPECT_TRUE(LinkFrameCache::SameBits(cosine, std::cos(degrees * DTR))) << what << ": " << degrees;
    };
    LinkFrameCache::SineCosine kept;
    LinkFrameCache::SineCosine taking;
    for (size_t k = 0; k < sequence.size(); ++k) {
        const std::string step = "step " + std::to_string(k);
        expectFresh(kept, sequence[k], step);
        taking.Keep(kept.Recent());
        for (const double degrees : { sequence[k], sequence[(k + 1) % sequence.size()], -sequence[k] })
            expectFresh(taking, degrees, step + ", taken over");
    }
}
