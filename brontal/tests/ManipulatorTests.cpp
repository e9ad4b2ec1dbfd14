/*
 * Runs Manipulator chains and compares frames, Jacobian, moments, limits and report with values
 * worked out separately. Joint values, base, tool and load are the inputs; ForwardKinematics turns
 * them into the flange, tool and base frames, which stay in the model until the next run. The
 * Jacobian and the moments belong to that last run, so the order is to set the inputs, run, and
 * then read. Tests that run again first copy the frames they still need. The base frame also
 * reaches into the following run, which takes the direction of gravity from it.
 */
#include "KinTestSupport.h"

#include "brontal/Manipulator.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "brontal/SegmentHR.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// Each call gives a chain of its own with eight segments: the base at index 0, links 1 to 6, and
// the tool last.
Manipulator defaultModel()
{
    Manipulator model;
    model.BuildDefault();
    return model;
}

TEST(Manipulator, DefaultModelFlangeKnownAnswers)
{
    // Worked out from the six modified Denavit-Hartenberg links of the default model.
    struct Case { double q[6]; double flange[3][4]; };
    const Case cases[] = {
        { { 0, 0, 0, 0, 0, 0 },
          { { -0.342020143326, 0.0, -0.939692620786, 1578.111972911807 },
            { 0.0, 1.0, 0.0, 0.0 },
            { 0.939692620786, 0.0, -0.342020143326, 1751.075107164103 } } },
        { { 10, 20, 30, 40, 50, 60 },
          { { -0.693307261785, -0.254893661238, -0.674058055525, 21.104849007601 },
            { 0.341624493699, 0.707327125480, -0.618854621753, 3.721354303818 },
            { 0.634521667133, -0.659331145192, -0.403317114585, 2596.002177110657 } } },
        { { -45, 30, -60, 90, -30, 120 },
          { { 0.586614635440, 0.770470745108, -0.249515731811, 971.112331696207 },
            { 0.025757800256, 0.290189426672, 0.956622512997, -971.112331696207 },
            { 0.809456487536, -0.567595743096, 0.150383733180, 494.658383980057 } } },
    };
    // One model serves all cases, so each case also shows that nothing is left over from the joint
    // values before it.
    Manipulator model = defaultModel();
    for (const Case& c : cases) {
        ASSERT_TRUE(model.SetJointValues(joints({ c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5] })));
        model.ForwardKinematics();
        // Columns 0 to 2 hold the rotation and column 3 the position. Positions run into the
        // thousands, so they get the looser tolerance of 1e-8.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(model.FlangeInBase.m[r][k], c.flange[r][k], k == 3 ? 1e-8 : 1e-11)
                    << "joints " << c.q[0] << " row " << r << " column " << k;
        // Identity base and tool: the tool is the flange, in the base and in the part frame.
        EXPECT_TRUE(model.BaseInPart.IsIdentity());
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) {
                EXPECT_DOUBLE_EQ(model.ToolInBase.m[r][k], model.FlangeInBase.m[r][k]);
                EXPECT_DOUBLE_EQ(model.ToolInPart.m[r][k], model.ToolInBase.m[r][k]);
            }
    }
}

TEST(Manipulator, BaseAndToolFramesEnterThePartFrameOnly)
{
    Manipulator model = defaultModel();
    model.GetBase().nominalValues.Translation = Vector(1000, 0, 0);
    model.GetBase().nominalValues.Rotation = Vector(0, 0, 90);
    model.GetTool().nominalValues.Translation = Vector(0, 0, 200);
    model.SetJointValues(joints({ 10, 20, 30, 40, 50, 60 }));
    model.ForwardKinematics();
    // The tool is multiplied on the right of the flange and the base on the left of the result. So
    // the tool changes both ToolInBase and ToolInPart, the base only ToolInPart.
    const Transform expectedInBase = model.FlangeInBase * model.GetTool().GetNominalTransform();
    const Transform expectedInPart = model.GetBase().GetNominalTransform() * expectedInBase;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(model.ToolInBase.m[r][k], expectedInBase.m[r][k], 1e-9);
            EXPECT_NEAR(model.ToolInPart.m[r][k], expectedInPart.m[r][k], 1e-9);
        }
}

TEST(Manipulator, FlangeOffsetEntersBetweenFlangeAndTool)
{
    Manipulator model = defaultModel();
    model.GetBase().nominalValues.Translation = Vector(0, 500, 0);
    model.GetTool().nominalValues.Translation = Vector(0, 0, 200);
    model.SetJointValues(joints({ 10, 20, 30, 40, 50, 60 }));
    model.ForwardKinematics();
    // Copied, because the call with the offset replaces FlangeInBase by flange * offset.
    const Transform flange = model.FlangeInBase;
    const Transform base = model.BaseInPart;
    const Transform offset(1, 2, 3, 4, 5, 6);
    model.ForwardKinematicsWithFlangeOffset(offset);
    // The offset acts in the flange's own axes, so it stands to the right of the flange and before
    // the tool.
    const Transform expected = flange * offset * model.GetTool().GetNominalTransform();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(model.FlangeInBase.m[r][k], (flange * offset).m[r][k], 1e-9);
            EXPECT_NEAR(model.ToolInBase.m[r][k], expected.m[r][k], 1e-9);
            EXPECT_NEAR(model.ToolInPart.m[r][k], (base * expected).m[r][k], 1e-9);
        }
    EXPECT_EQ(model.BaseInPart, base);
}

TEST(Manipulator, ToolLoadStoredForm)
{
    ManipulatorDeflection load;
    load.Mass = 2.5;
    load.CG = Vector(1, 2, 3);
    load.DeflectionScale = 5.0;
    EXPECT_EQ(storeBytes(load), Bytes().u8(1).f64s({ 2.5, 1, 2, 3 }).data());
    ManipulatorDeflection copy(load);
    // Equality ignores the deflection scale: it is 5 in one object and 100000 in the other, yet
    // the two are equal.
    EXPECT_EQ(copy, load);
    EXPECT_EQ(copy.DeflectionScale, 100000.0); // the scale is not copied
    load.Scale(2.0);
    EXPECT_EQ(load.Mass, 2.5);
    EXPECT_EQ(load.CG, Vector(2, 4, 6));
    loadBytes(load, Bytes().u8(0).data()); // version 0 carries nothing: no load
    EXPECT_EQ(load.Mass, 0.0);
    EXPECT_TRUE(load.CG.IsZero());
    // The scale is not part of the stored form, so loading leaves it alone.
    EXPECT_EQ(load.DeflectionScale, 5.0);
}

TEST(Manipulator, ShortChainRunsNoKinematics)
{
    Manipulator model;
    model.Segments.Add(std::make_unique<Segment6DOF>());
    model.GetBase().nominalValues.Translation = Vector(5, 5, 5);
    // A mark in the tool frame that a run of the chain would overwrite. BaseInPart must stay the
    // identity as well, although the nominal base is at (5, 5, 5).
    model.ToolInBase.SetTranslation(Vector(1, 2, 3));
    model.ForwardKinematics();
    EXPECT_EQ(model.ToolInBase.GetTranslation(), Vector(1, 2, 3));
    EXPECT_TRUE(model.BaseInPart.IsIdentity());
    // One segment is enough for a base but not for a flange, and an empty chain has no base
    // either.
    EXPECT_THROW(model.GetFlange(), CInvalidArgException);
    EXPECT_THROW(Manipulator().GetBase(), CInvalidArgException);
}

TEST(Manipulator, JointValueCounts)
{
    Manipulator model = defaultModel();
    EXPECT_EQ(model.GetNumJointValues(), 6);
    // False tells that the counts differ, not that nothing was stored: the first six values are
    // taken and the seventh is dropped. With too few values, as below, the leading joints change
    // and the rest keep theirs.
    EXPECT_FALSE(model.SetJointValues(joints({ 1, 2, 3, 4, 5, 6, 7 })));
    GenVec values;
    model.GetJointValues(values);
    EXPECT_EQ(values, joints({ 1, 2, 3, 4, 5, 6 }));
    EXPECT_FALSE(model.SetJointValues(joints({ 9, 9 })));
    model.GetJointValues(values);
    EXPECT_EQ(values, joints({ 9, 9, 3, 4, 5, 6 }));

    // A link without an encoder is no joint: the values skip it.
    model.GetSegment(3).JointVar.useEncoder = 0;
    EXPECT_EQ(model.GetNumJointValues(), 5);
    EXPECT_TRUE(model.SetJointValues(joints({ 1, 2, 4, 5, 6 })));
    // The five values go to links 1, 2, 4, 5 and 6, so the third one, 4, lands on link 4.
    EXPECT_EQ(model.GetSegment(4).JointVar.encoderValue, 4.0);
}

TEST(Manipulator, LimitCheckWithUnwrapping)
{
    struct Case { double value, low, high; bool within; double stored; };
    // A whole turn is added or taken off when the result fits the limits: 270 - 360 = -90 and -300
    // + 360 = 60. A value equal to a limit counts as within.
    const Case cases[] = {
        { 270, -180, 180, true, -90 },
        { -300, 0, 100, true, 60 },
        { 359, 0, 100, false, 359 }, // neither -1 nor 359 fits: reported, left alone
        { 180, -180, 180, true, 180 },
    };
    for (const Case& c : cases) {
        Manipulator model = defaultModel();
        JointVariable& joint = model.GetSegment(2).JointVar;
        joint.encoderValue = c.value;
        joint.encoderLimitMin = c.low;
        joint.encoderLimitMax = c.high;
        QString names;
        EXPECT_EQ(model.AreJointValuesWithinLimits(names, true), c.within) << c.value;
        EXPECT_DOUBLE_EQ(joint.encoderValue, c.stored);
        EXPECT_EQ(names, c.within ? QString() : QStringLiteral("Shoulder "));
    }

    // A linear axis is never moved by whole turns.
    Manipulator model = defaultModel();
    JointVariable& slide = model.GetSegment(4).JointVar;
    slide.SetComponentToD();
    // 400 - 360 = 40 would lie within the limits, so unwrapping this axis by mistake would turn
    // the result to true.
    slide.encoderValue = 400.0;
    slide.encoderLimitMin = -100.0;
    slide.encoderLimitMax = 100.0;
    QString names;
    EXPECT_FALSE(model.AreJointValuesWithinLimits(names, true));
    EXPECT_EQ(slide.encoderValue, 400.0);
    EXPECT_EQ(names, QStringLiteral("Roll "));
}

TEST(Manipulator, LimitCheckOfGivenValues)
{
    Manipulator model = defaultModel();
    GenVec low = joints({ -10, -10, -10, -10, -10, -10 });
    GenVec high = joints({ 10, 10, 10 }); // only the first three maxima change
    model.SetJointLimits(low, high);
    GenVec minimum, maximum;
    model.GetJointLimits(minimum, maximum);
    EXPECT_EQ(minimum, low);
    EXPECT_EQ(maximum, joints({ 10, 10, 10, 180, 180, 180 }));

    QString names;
    // The limits themselves are allowed, so 10 and -10 pass, and 100 passes because the fourth
    // maximum is still 180.
    EXPECT_TRUE(model.AreJointValuesWithinLimits(joints({ 10, -10, 0, 100, 0, 0 }), names));
    // Joint 1 is above its maximum and joint 5 below its minimum; the names come in chain order,
    // each with a blank after it.
    EXPECT_FALSE(model.AreJointValuesWithinLimits(joints({ 11, 0, 0, 0, -11, 0 }), names));
    EXPECT_EQ(names, QStringLiteral("Waist Pitch "));
    names.clear();
    // No value for the sixth joint: it cannot pass.
    EXPECT_FALSE(model.AreJointValuesWithinLimits(joints({ 0, 0, 0, 0, 0 }), names));
    EXPECT_EQ(names, QStringLiteral("Yaw "));
}

// Position and orientation of the tool after a small turn of one joint, by central differences.
void numericColumn(Manipulator& model, const GenVec& q, int joint, double column[6])
{
    const double h = 1e-2; // small enough for the curvature, large enough for the arc cosine of the angle
    Transform plus, minus;
    // The copy protects the caller's q, but the model is left at q - h, so the caller has to set
    // its joints again.
    GenVec qq = q;
    qq[joint] = q[joint] + h;
    model.SetJointValues(qq);
    model.ForwardKinematics();
    plus = model.ToolInBase;
    qq[joint] = q[joint] - h;
    model.SetJointValues(qq);
    model.ForwardKinematics();
    minus = model.ToolInBase;
    const Vector dp = (plus.GetTranslation() - minus.GetTranslation()) / (2 * h);
    // plus * !minus is the turn from minus to plus in base axes; !minus * plus would give it in
    // tool axes, which does not compare with a Jacobian in the base. Dividing by the step of 2h
    // makes both halves a change per degree.
    Vector w;
    (plus * !minus).GetRotationDeltasAsAngleAxisDeg(w);
    w = w / (2 * h);
    const double values[6] = { dp.x, dp.y, dp.z, w.x, w.y, w.z };
    for (int i = 0; i < 6; ++i)
        column[i] = values[i];
}

TEST(Manipulator, JacobianMatchesFiniteDifferences)
{
    Manipulator model = defaultModel();
    // With the tool away from the wrist point the last three joints move its position too, so
    // their upper rows are not all zero.
    model.GetTool().nominalValues.Translation = Vector(30, -20, 250);
    model.GetSegment(5).JointVar.encoderIsMinus = 1;
    const GenVec q = joints({ 15, -25, 40, 60, -35, 80 });
    model.SetJointValues(q);
    model.ForwardKinematics();
    QorMatrix jacobian;
    // The matrix belongs to the joint values of the last run. Rows 0 to 2 are the change of
    // position and rows 3 to 5 the rotation, for one degree of each joint.
    model.GetJacobianInBase(jacobian);
    ASSERT_EQ(jacobian.GetRows(), 6);
    ASSERT_EQ(jacobian.GetColumns(), 6);
    // Columns are derivatives by the encoder values, so the reversed encoder is already in the differences.
    for (int j = 0; j < 6; ++j) {
        double column[6];
        numericColumn(model, q, j, column);
        for (int r = 0; r < 6; ++r)
            EXPECT_NEAR(jacobian[r][j], column[r], r < 3 ? 1e-5 : 1e-6) << "row " << r << " joint " << j;
    }

    // The same pose with the encoder the right way round: that joint's column changes sign, no other.
    Manipulator plain = defaultModel();
    plain.GetTool().nominalValues.Translation = Vector(30, -20, 250);
    GenVec mirrored = q;
    // Index 4 is link 5, because the vector starts at the first joint while index 0 of the chain
    // is the base. A reversed encoder at -35 and a plain one at 35 mean the same joint angle.
    mirrored[4] = -q[4];
    plain.SetJointValues(mirrored);
    plain.ForwardKinematics();
    model.SetJointValues(q);
    model.ForwardKinematics();
    model.GetJacobianInBase(jacobian);
    QorMatrix other;
    plain.GetJacobianInBase(other);
    for (int r = 0; r < 6; ++r) {
        EXPECT_NEAR(jacobian[r][4], -other[r][4], 1e-9);
        EXPECT_NEAR(jacobian[r][5], other[r][5], 1e-9);
    }

    // The weight multiplies the rotation rows: joint 1 turns the tool one degree about Z per
    // degree, and 1 * 10 = 10.
    model.ApplyOrientationWeightToJacobian(jacobian, 10.0);
    EXPECT_NEAR(jacobian[5][0], 10.0, 1e-9); // joint 1 turns about the base Z axis
}

TEST(Manipulator, ToolLoadBendsTheFlexibleWrist)
{
    Manipulator model = defaultModel();
    model.ForwardKinematics();
    const Transform undeflected = model.ToolInBase;

    // 10 kg at 1000 mm along the flange's Y axis, which is horizontal at zero joints: 10 kg m about every link
    // whose origin is the wrist point.
    ManipulatorDeflection load;
    load.Mass = 10.0;
    load.CG = Vector(0, 1000, 0);
    model.SetToolLoad(load);
    model.ForwardKinematics();
    Vector moment;
    for (int link = 4; link <= 6; ++link) {
        model.GetSegment(link).GetMomentInSegment(moment);
        EXPECT_NEAR(moment.Length(), 10.0, 1e-9) << link;
    }
    // Without flexibility nothing bends.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(model.ToolInBase.m[r][k], undeflected.m[r][k], 1e-12);

    // A flexibility turns the link by f * moment / 100000 degrees about its own origin.
    auto& yaw = static_cast<SegmentDH&>(model.GetSegment(6));
    yaw.nominalValues.Flexibility = Vector(200, 300, 500);
    model.ForwardKinematics();
    // Read again after the run that bent the link, since the deflection has to be compared with
    // the moment of that run.
    yaw.GetMomentInSegment(moment);
    const Vector expected(200 * moment.x / 1e5, 300 * moment.y / 1e5, 500 * moment.z / 1e5);
    EXPECT_NEAR((yaw.DeflectionRotation - expected).Length(), 0.0, 1e-15);
    // Keeps the test from passing without any bending. Even the smallest flexibility gives 200 *
    // 10 / 1e5 = 0.02 degrees for a moment of 10 kg m.
    EXPECT_GT(expected.Length(), 1e-3);
    // The deflection acts in the axes of link 6, so it stands on the right. The tool point is at
    // that link's origin and therefore turns without moving.
    const Transform bent = undeflected * Transform(expected.x, expected.y, expected.z);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(model.ToolInBase.m[r][k], bent.m[r][k], 1e-9);
    EXPECT_NEAR(model.ToolInBase.GetTranslation().Distance(undeflected.GetTranslation()), 0.0, 1e-9);
}

TEST(Manipulator, GravityInTheBaseComesFromThePreviousBaseFrame)
{
    Manipulator model = defaultModel();
    ManipulatorDeflection load;
    load.Mass = 10.0;
    load.CG = Vector(0, 1000, 0);
    model.SetToolLoad(load);
    model.ForwardKinematics();
    Vector upright;
    model.GetSegment(6).GetMomentInSegment(upright);

    // A base turned upside down reverses gravity in the base frame, but only from the run after the turn: the
    // loading step runs before the chain, on the base frame of the previous run.
    model.GetBase().nominalValues.Rotation = Vector(180, 0, 0);
    model.ForwardKinematics();
    Vector moment;
    model.GetSegment(6).GetMomentInSegment(moment);
    EXPECT_NEAR((moment - upright).Length(), 0.0, 1e-9);
    // After a turn of the base, two runs are needed before the moments follow it. Half a turn
    // about X reverses the vertical, so the second result is the exact negative of the first.
    model.ForwardKinematics();
    model.GetSegment(6).GetMomentInSegment(moment);
    EXPECT_NEAR((moment + upright).Length(), 0.0, 1e-9);
}

TEST(Manipulator, CopyKeepsLinkTypesAndSelfAssignmentKeepsTheChain)
{
    Manipulator model = defaultModel();
    auto hr = std::make_unique<SegmentHR>();
    hr->Name = QStringLiteral("Extra");
    hr->nominalValues.L = 12.0;
    // release hands the link over to the chain, which owns it from here on; if the unique_ptr kept
    // it, it would be deleted twice.
    model.Segments.InsertAt(3, *hr.release());
    // The insertion moves the later links up by one, so the links' owner and index data are set
    // again before the copy is made.
    model.SetSegmentParents();
    model.ToolLoad.Mass = 4.0;
    model.Name = QStringLiteral("Robot");

    Manipulator copy(model);
    ASSERT_EQ(copy.GetSegmentCount(), 9);
    // The cast succeeds only if the copy holds a real SegmentHR; copying just the common segment
    // part would lose L.
    auto* extra = dynamic_cast<SegmentHR*>(&copy.GetSegment(3));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->nominalValues.L, 12.0);
    EXPECT_NE(extra, &model.GetSegment(3));
    // Owner and parent must point into the copy, or they would dangle once the source model is
    // gone.
    EXPECT_EQ(extra->GetOwner(), &copy);
    EXPECT_EQ(extra->GetIndex(), 3);
    EXPECT_EQ(extra->JointVar.GetParent(), extra);
    EXPECT_EQ(copy.ToolLoad.Mass, 4.0);
    EXPECT_EQ(copy.Name, QStringLiteral("Robot"));

    Manipulator& same = copy;
    // An assignment that cleared its own chain before copying would leave no segments here.
    copy = same;
    EXPECT_EQ(copy.GetSegmentCount(), 9);
}

TEST(Manipulator, ReportPrintsTheHeaderBeforeTheFirstDenavitHartenbergLinkOnly)
{
    Manipulator model = defaultModel();
    // Placed ahead of the first Denavit-Hartenberg link, so a header printed simply before the
    // first link of the chain would end up in the wrong line.
    model.Segments.InsertAt(1, *new SegmentHR);
    model.SetSegmentParents();
    model.ForwardKinematics();
    TextFileContainer report;
    model.CreateReport(report);
    QStringList lines;
    QString line;
    while (report.GetNextLine(line))
        lines << line;
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Name,X,Y,Z,Rx,Ry,Rz"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[ Base ],0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
                                                   "Inverse:")));
    EXPECT_EQ(lines[2], QString());
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(",Nominal,"))); // the HR link, no header
    EXPECT_EQ(lines.count(QStringLiteral("Link,,Alpha,A,D,Theta,Fz,Fx,Fy,,,,,Deflect,Orgin Kg,CG Kg,CM X,CM Y,CM Z")),
              1);
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Link,,Alpha,A,D,Theta")));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Tool Mass Kg,0.000000,,Tool CG in Flange,0.000000,0.000000,"
                                                      "0.000000"));
}

} // namespace
