// The forward kinematics and the inverse solve keep what no joint moves between runs; these tests hold them to the
// plain computation from the unchanged building blocks while parameters change by every public route.
#include "KinTestSupport.h"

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

// Every link frame in the base and in the part, as the chain of plain products gives them.
void expectPlainChain(const Manipulator& model, const std::string& what)
{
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
    }
}
