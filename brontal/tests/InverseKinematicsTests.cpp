/*
 * Exercises the inverse solver by a round trip: forward kinematics turns known joints into a goal,
 * the joints are moved away, and the solver must bring them back. The fixture gives each test its
 * own default arm with a 200 mm tool. Failure cases check the messages and that the joints return
 * to the start. Further cases cover limits, coupled encoders and the stored settings.
 */
#include "KinTestSupport.h"

#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "qorcore/math/GenVec.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Scaling by 25.4 gives a position tolerance of 2.54, which the out-of-reach test expects to find
// printed as 2.540.
ManipulatorInverseSolverParameters applicationSettings()
{
    ManipulatorInverseSolverParameters settings;
    settings.Scale(25.4);
    return settings;
}

class InverseKinematics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.BuildDefault();
        model.GetTool().nominalValues.Translation = Vector(0, 0, 200);
    }

    // Leaves the model standing at q, so a test must set its start joints after calling this, or
    // the solver would begin at the answer.
    Transform toolAt(const GenVec& q)
    {
        model.SetJointValues(q);
        model.ForwardKinematics();
        return model.ToolInBase;
    }

    Manipulator model;
};

TEST_F(InverseKinematics, ReturnsTheJointsFromANearbyStart)
{
    const GenVec targets[] = {
        joints({ 10, 20, 30, 40, 50, 60 }),
        joints({ -45, 30, -60, 90, -30, 120 }),
        joints({ 0, -10, 5, 0, 45, 0 }),
    };
    for (const GenVec& q : targets) {
        const Transform goal = toolAt(q);
        GenVec start = q;
        // Even indices move by -3 and odd ones by +4; the first target therefore starts from 7,
        // 24, 27, 44, 47, 64.
        for (int i = 0; i < 6; ++i)
            start[i] += i % 2 ? 4.0 : -3.0;
        model.SetJointValues(start);
        ManipulatorInverseSolverParameters settings = applicationSettings();
        CStringArray messages;
        ASSERT_TRUE(model.InverseKinematics(goal, settings, messages));
        EXPECT_EQ(messages.GetSize(), 0);
        GenVec solved;
        model.GetJointValues(solved);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(solved[i], q[i], 1e-4) << "joint " << i;
        // ToolInBase is read without another ForwardKinematics call, so the solver must leave it
        // matching the solved joints.
        EXPECT_LT(model.ToolInBase.GetTranslation().Distance(goal.GetTranslation()), 1e-6);
    }
}

TEST_F(InverseKinematics, GoalAtTheCurrentToolSucceedsInPlace)
{
    const GenVec q = joints({ 5, 10, 15, 20, 25, 30 });
    // This call also leaves the joints at q, so the start and the goal coincide.
    const Transform goal = toolAt(q);
    ManipulatorInverseSolverParameters settings = applicationSettings();
    CStringArray messages;
    ASSERT_TRUE(model.InverseKinematics(goal, settings, messages));
    GenVec solved;
    model.GetJointValues(solved);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(solved[i], q[i], 1e-6);
}

TEST_F(InverseKinematics, OutOfReachFailsAndRestoresTheStart)
{
    const GenVec start = joints({ 10, 20, 30, 40, 50, 60 });
    Transform goal = toolAt(joints({ 0, 0, 0, 0, 0, 0 }));
    // Only the position is replaced; the orientation stays that of the zero pose.
    goal.SetTranslation(Vector(4000, 0, 1500)); // a metre and more beyond the arm's reach
    model.SetJointValues(start);
    ManipulatorInverseSolverParameters settings = applicationSettings();
    CStringArray messages;
    EXPECT_FALSE(model.InverseKinematics(goal, settings, messages));
    // An assertion rather than an expectation, because the lines below index all three messages.
    ASSERT_EQ(messages.GetSize(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("No Inverse Kinematic Solution found."));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Position: error = ")));
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral("tolerance = 2.540 FAILED")));
    // Only the start is compared, since this test fixes no orientation error or verdict.
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("Orientation: error = ")));
    GenVec now;
    model.GetJointValues(now);
    EXPECT_EQ(now, start);
    EXPECT_EQ(model.ToolInBase, toolAt(start)); // forward kinematics ran on the start joints
}

TEST_F(InverseKinematics, JointLimits)
{
    // A wrist solution at 200 degrees is the same pose as -160, which lies within -180..180.
    const Transform goal = toolAt(joints({ 10, 20, 30, 40, 50, 200 }));
    // Starting the last joint at 197 keeps the search near 200, so the expected -160 comes from
    // taking off a full turn: 200 - 360.
    model.SetJointValues(joints({ 12, 18, 33, 38, 52, 197 }));
    ManipulatorInverseSolverParameters settings = applicationSettings();
    CStringArray messages;
    ASSERT_TRUE(model.InverseKinematics(goal, settings, messages));
    GenVec solved;
    model.GetJointValues(solved);
    EXPECT_NEAR(solved[5], -160.0, 1e-4);

    // A waist solution at 45 degrees cannot be brought within -10..10.
    const GenVec start = joints({ 40, 20, 30, 40, 50, 60 });
    // The goal is made before the limits are narrowed. Neither 45 nor 45 - 360 = -315 lies within
    // -10..10, so no whole turn helps.
    const Transform far = toolAt(joints({ 45, 20, 30, 40, 50, 60 }));
    model.GetSegment(1).JointVar.encoderLimitMin = -10.0;
    model.GetSegment(1).JointVar.encoderLimitMax = 10.0;
    model.SetJointValues(start);
    // Emptied so that the count below covers the second call only.
    messages.RemoveAll();
    EXPECT_FALSE(model.InverseKinematics(far, settings, messages));
    ASSERT_EQ(messages.GetSize(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("Joint Limits Exceeded on:"));
    EXPECT_EQ(messages[1], QStringLiteral("Waist "));
    GenVec now;
    model.GetJointValues(now);
    // The start waist of 40 is itself outside the narrowed limits, yet it must come back unchanged
    // rather than clamped.
    EXPECT_EQ(now, start);
}

TEST_F(InverseKinematics, NumericJacobianForCoupledOrLinearJoints)
{
    // A coupled encoder (the elbow's reading follows the shoulder's) needs the numeric Jacobian.
    model.GetSegment(3).JointVar.useAnotherEncoderAlso = 1;
    // An offset of -1 from link 3 selects link 2, and the minus flag subtracts its reading: with
    // encoders at 30 and 20 the elbow component is 30 - 20 = 10. This must be set before toolAt,
    // as the coupling changes the goal pose.
    model.GetSegment(3).JointVar.anotherEncoderIndexOffset = -1;
    model.GetSegment(3).JointVar.anotherEncoderIsMinus = 1;
    ASSERT_TRUE(model.HasCoupledJointVariables());
    const GenVec q = joints({ 10, 20, 30, 40, 50, 60 });
    const Transform goal = toolAt(q);
    model.SetJointValues(joints({ 12, 17, 33, 38, 53, 57 }));
    ManipulatorInverseSolverParameters settings = applicationSettings();
    CStringArray messages;
    ASSERT_TRUE(model.InverseKinematics(goal, settings, messages));
    GenVec solved;
    model.GetJointValues(solved);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(solved[i], q[i], 1e-3) << i;
}

TEST(InverseSolverParameters, ScaleAndStoredForm)
{
    ManipulatorInverseSolverParameters settings;
    settings.Scale(25.4);
    // Lengths and the orientation weight follow the factor, while the tolerance in degrees stays
    // at 0.1.
    EXPECT_DOUBLE_EQ(settings.positionTolerance, 2.54);
    EXPECT_DOUBLE_EQ(settings.orientationWeight, 25.4);
    EXPECT_DOUBLE_EQ(settings.orientationToleranceDeg, 0.1);
    EXPECT_DOUBLE_EQ(settings.Optimization.PosTolerance, 2.54e-7);

    const QByteArray bytes = storeBytes(settings);
    const QByteArray head = Bytes().u8(0).f64(2.54).f64(0.1).f64(25.4).data();
    // Only the leading fields are spelled out; the round trip below compares the whole record.
    EXPECT_EQ(bytes.left(head.size()), head);
    ManipulatorInverseSolverParameters loaded;
    loadBytes(loaded, bytes);
    EXPECT_EQ(storeBytes(loaded), bytes);
}

} // namespace
