// The forward kinematics and the inverse solve keep what no joint moves between runs; these tests hold them to the
// plain computation from the unchanged building blocks while parameters change by every public route.
#include "KinTestSupport.h"

#include "brontal/LinkFrameCache.h"
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseKinematicsSystem.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "brontal/SegmentHR.h"
#include "qorcore/math/GenVec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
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

void expectSameBits(const Vector& actual, const Vector& expected, const std::string& what)
{
    EXPECT_TRUE(LinkFrameCache::SameBits(actual, expected))
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// Zeros by their sign; a NaN by being one, whatever sign and payload the hardware gives it.
void expectSameValues(const Vector& actual, const Vector& expected, const std::string& what)
{
    const auto same = [](double a, double e) { return std::isnan(e) ? std::isnan(a) : LinkFrameCache::SameBits(a, e); };
    EXPECT_TRUE(same(actual.x, expected.x) && same(actual.y, expected.y) && same(actual.z, expected.z))
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// The deflection the link's moment and its flexibility, read through the virtual call, give it.
Vector plainDeflection(const Segment& link, double scale)
{
    Vector f;
    link.GetCurrentFlexibilityValue(f);
    if (f.IsZero())
        return Vector();
    const Vector& m = link.Moment;
    return Vector(f.x * m.x, f.y * m.y, f.z * m.z) / scale;
}

// The link's frame from its parameters and joint value alone, by a fresh link of its type.
Transform undeflectedFrame(const Segment& link)
{
    std::unique_ptr<CObject> created(link.GetRuntimeClass()->CreateObject());
    auto& copy = dynamic_cast<Segment&>(*created);
    copy = link;
    copy.ComputeSegmentToPrevious();
    return copy.segmentToPrevious;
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

// Products whose rotation holds a NaN, an infinity or elements whose squares overflow leave the two-lane path for
// the careful way; whichever lane has them, the paired products and both chains give what single products give.
TEST(KinematicsFastPath, NonFiniteAndOverflowingProductsEqualSingleOnesToTheBit)
{
    const Transform general(10.0, -20.0, 30.0, 100.0, -200.0, 300.0);
    const Transform other(-35.0, 15.0, 70.0, -50.0, 40.0, 900.0);
    const auto withElement = [&](double value, int i, int j) {
        Transform frame = general;
        frame.m[i][j] = value;
        return frame;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, Transform>> cases = {
        { "NaN in the rotation", withElement(nan, 2, 1) },
        { "infinity in the rotation", withElement(inf, 0, 0) },
        { "squares that overflow", withElement(1e200, 2, 2) },
        { "NaN in the translation", withElement(nan, 1, 3) },
        { "general position", general },
    };
    for (const auto& [what, odd] : cases) {
        for (int lane = 0; lane < 2; ++lane) {
            const Transform& a0 = lane == 0 ? odd : other;
            const Transform& a1 = lane == 1 ? odd : other;
            Transform expected0, expected1, out0, out1;
            expected0.MultiplyNormalized(a0, general);
            expected1.MultiplyNormalized(a1, other);
            Transform::MultiplyNormalizedPair(out0, a0, general, out1, a1, other);
            const std::string where = what + " in lane " + std::to_string(lane);
            expectSameBits(out0, expected0, "pair, " + where);
            expectSameBits(out1, expected1, "pair, " + where);

            // Chains from two starts through the odd frame as the middle link.
            const Transform* links[3] = { &general, lane == 0 ? &odd : &other, &general };
            Transform chain0[3], chain1[3];
            Transform* outs0[3] = { &chain0[0], &chain0[1], &chain0[2] };
            Transform* outs1[3] = { &chain1[0], &chain1[1], &chain1[2] };
            Transform::MultiplyNormalizedChains(a0, other, links, outs0, outs1, 3);
            Transform single0 = a0, single1 = other;
            for (int k = 0; k < 3; ++k) {
                single0.MultiplyNormalized(single0, *links[k]);
                single1.MultiplyNormalized(single1, *links[k]);
                expectSameBits(chain0[k], single0, "first chain, step " + std::to_string(k) + ", " + where);
                expectSameBits(chain1[k], single1, "second chain, step " + std::to_string(k) + ", " + where);
            }
        }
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

// The loading step of an arm without mass takes the flexibility of each link without its virtual call. Its results
// must be those of the plain computation to the bit: the sign of a zero deflection (a negative flexibility times a
// zero moment), the NaN of a flexibility or scale that is not finite, and the frame a deflection then turns. A
// Denavit-Hartenberg link takes its flexibility as a nominal and a Hayati-Roberts link as an offset; each row
// changes them after a run, so that a value kept from the run before would show.
TEST(KinematicsFastPath, LoadingWithoutMassEqualsThePlainDeflection)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int kDH = 2, kHR = 3;
    const auto flex = [&](Manipulator& model, const Vector& f) {
        dhLink(model, kDH).nominalValues.Flexibility = f;
        dynamic_cast<SegmentHR&>(model.GetSegment(kHR)).offsetValues.Flexibility = f;
    };
    struct Case
    {
        std::string what;
        std::function<void(Manipulator&)> before;
        std::function<void(Manipulator&)> change;
        // The deflection of both flexible links when the arm has no mass; the other links have none.
        bool massless;
        Vector expected;
    };
    const Vector small(1e-3, 2e-3, 3e-3);
    const std::vector<Case> cases = {
        { "no flexibility", [](Manipulator&) {}, [](Manipulator&) {}, true, Vector(0.0, 0.0, 0.0) },
        // Only -0.0 + -0.0 sums to a negative zero; it is still no flexibility.
        { "flexibility of negative zeros", [](Manipulator&) {},
          [](Manipulator& m) {
              dhLink(m, kDH).nominalValues.Flexibility = dhLink(m, kDH).offsetValues.Flexibility =
                  Vector(-0.0, -0.0, 0.0);
              auto& hr = dynamic_cast<SegmentHR&>(m.GetSegment(kHR));
              hr.nominalValues.Flexibility = hr.offsetValues.Flexibility = Vector(-0.0, -0.0, 0.0);
          },
          true, Vector(0.0, 0.0, 0.0) },
        // -0.0 + 0.0 is +0.0: only the first component is negative.
        { "negative flexibility", [](Manipulator&) {}, [&](Manipulator& m) { flex(m, Vector(-2e-3, 1e-3, -0.0)); },
          true, Vector(-0.0, 0.0, 0.0) },
        { "NaN flexibility", [](Manipulator&) {}, [&](Manipulator& m) { flex(m, Vector(nan, 0.0, 1e-3)); }, true,
          Vector(nan, 0.0, 0.0) },
        { "infinite flexibility", [](Manipulator&) {}, [&](Manipulator& m) { flex(m, Vector(0.0, -inf, 0.0)); }, true,
          Vector(0.0, nan, 0.0) },
        // A zero scale leaves the product undivided.
        { "deflection scale 0", [&](Manipulator& m) { flex(m, Vector(-1e-3, 0.0, 1e-3)); },
          [](Manipulator& m) { m.ToolLoad.DeflectionScale = 0.0; }, true, Vector(-0.0, 0.0, 0.0) },
        { "deflection scale NaN", [&](Manipulator& m) { flex(m, small); },
          [](Manipulator& m) { m.ToolLoad.DeflectionScale = nan; }, true, Vector(nan, nan, nan) },
        { "flexibility back to zero", [&](Manipulator& m) { flex(m, Vector(nan, -1.0, inf)); },
          [&](Manipulator& m) { flex(m, Vector()); }, true, Vector(0.0, 0.0, 0.0) },
        { "mass taken away", [&](Manipulator& m) { flex(m, small), m.ToolLoad.Mass = 20.0; },
          [](Manipulator& m) { m.ToolLoad.Mass = 0.0; }, true, Vector(0.0, 0.0, 0.0) },
        { "tool mass set afterwards", [&](Manipulator& m) { flex(m, small); },
          [](Manipulator& m) { m.ToolLoad.Mass = 20.0; }, false, Vector() },
        { "link mass set afterwards", [&](Manipulator& m) { flex(m, Vector(-1e-3, nan, 3e-3)); },
          [](Manipulator& m) { m.GetSegment(5).LinkMass = 8.0, m.GetSegment(5).LinkCG = Vector(100, 0, 0); }, false,
          Vector() },
    };

    for (const Case& c : cases) {
        Manipulator model;
        model.BuildDefault();
        model.Segments.InsertAt(kHR, *new SegmentHR);
        model.SetSegmentParents();
        model.GetBase().SetNominalTransform(Transform(2, -3, 40, 100, -50, 300));
        GenVec q(model.GetNumJointValues(), 1);
        for (int k = 0; k < q.GetSize(); ++k)
            q[k] = 17.0 * k - 40.0;
        model.SetJointValues(q);
        c.before(model);
        model.ForwardKinematics();
        c.change(model);
        q[1] += 5.0;
        model.SetJointValues(q);
        model.ForwardKinematics();

        for (int i = 1; i < model.GetSegmentCount() - 1; ++i) {
            const Segment& link = model.GetSegment(i);
            const std::string what = c.what + ", link " + std::to_string(i);
            const Vector& r = link.DeflectionRotation;
            expectSameBits(r, plainDeflection(link, model.ToolLoad.DeflectionScale), what + " deflection");
            if (c.massless) {
                expectSameBits(link.Moment, Vector(0.0, 0.0, 0.0), what + " moment");
                expectSameValues(r, i == kDH || i == kHR ? c.expected : Vector(0.0, 0.0, 0.0), what + " deflection");
            }
            // The zeros of either sign turn nothing; anything else turns the link's own frame.
            const Transform undeflected = undeflectedFrame(link);
            expectSameBits(link.segmentToPrevious, r.IsZero() ? undeflected : undeflected * Transform(r.x, r.y, r.z),
                           what + " frame");
        }
    }
}

// A copied or assigned link reads its own flexibility, never the one of the link it came from.
TEST(KinematicsFastPath, CopiedLinksDeflectByTheirOwnFlexibility)
{
    Manipulator model;
    model.BuildDefault();
    model.Segments.InsertAt(3, *new SegmentHR);
    model.SetSegmentParents();
    model.ForwardKinematics();
    Manipulator copy(model);
    Manipulator assigned;
    assigned = model;
    SegmentDH dhCopy(dhLink(model, 2));
    SegmentHR hrCopy(dynamic_cast<SegmentHR&>(model.GetSegment(3)));

    const Vector f(-1e-3, 2e-3, 0.0);
    dhLink(model, 2).offsetValues.Flexibility = f;
    dynamic_cast<SegmentHR&>(model.GetSegment(3)).nominalValues.Flexibility = f;
    for (Manipulator* m : { &model, &copy, &assigned })
        m->ForwardKinematics();
    for (int i : { 2, 3 }) {
        const std::string what = "link " + std::to_string(i);
        expectSameBits(model.GetSegment(i).DeflectionRotation, Vector(-0.0, 0.0, 0.0), what + " of the model");
        expectSameBits(copy.GetSegment(i).DeflectionRotation, Vector(0.0, 0.0, 0.0), what + " of the copy");
        expectSameBits(assigned.GetSegment(i).DeflectionRotation, Vector(0.0, 0.0, 0.0), what + " assigned");
    }
    for (const Segment* link : { static_cast<const Segment*>(&dhCopy), static_cast<const Segment*>(&hrCopy) }) {
        Vector read(5.0, 5.0, 5.0);
        link->GetFlexibility(read);
        expectSameBits(read, Vector(0.0, 0.0, 0.0), "flexibility of a copied link");
    }
}
