/*
 * Checks the calibration's text report line by line and the flange offset it derives from groups
 * of poses at equal joints. One test writes the statistics and pose results by hand, so the
 * expected text depends on formatting alone. The others simulate measurements through a known
 * flange offset, evaluate the poses and expect that offset back, first from the table and then
 * from the report's offset sections. A fixture supplies a calibration with the default model to
 * each test.
 */
#include "CalibrationTestSupport.h"

#include "brontal/ManipulatorOffsetTable.h"
#include "platform/Arrays.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace {

CStringArray linesOf(const TextFileContainer& report)
{
    CStringArray lines;
    report.Get(lines);
    return lines;
}

// The same lines as a Qt list, which gives the tests iterators for the standard algorithms and a
// contains() search.
QStringList listOf(const TextFileContainer& report)
{
    const CStringArray lines = linesOf(report);
    QStringList list;
    for (qint64 i = 0; i < lines.GetSize(); ++i)
        list << lines[i];
    return list;
}

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override { calibration.Model().BuildDefault(); }

    // Three tool points on one robot position measured through a flange that is off by `flangeOffset`, two
    // further positions with two points each, and one pose 1 degree away from the group's position.
    void BuildOffsetGroups()
    {
        // A copy of the model takes the measurements. The flange offset is passed only to
        // measureOn, so the calibration's model knows nothing of it and the offset shows up as
        // residuals.
        Manipulator robot(calibration.Model());
        const GenVec groupJoints = jointVector({ 10.0, -20.0, 30.0, 40.0, 50.0, 60.0 });
        const GenVec pairJoints = jointVector({ -30.0, 10.0, 20.0, 0.0, -40.0, 90.0 });
        // The three points do not lie on one line. Two points, or three in a line, would leave the
        // rotation about that line open, and no unique offset could be found.
        const Vector tips[] = { { 100.0, 0.0, 50.0 }, { 0.0, 120.0, 40.0 }, { -80.0, -60.0, 150.0 } };
        addPose(calibration, "G1", groupJoints, tips[0], measureOn(robot, groupJoints, tips[0], &flangeOffset));
        // The pair's poses are listed between those of the group, so the group ends up at indices
        // 0, 2 and 4 and must be collected across other poses.
        addPose(calibration, "A1", pairJoints, tips[0], measureOn(robot, pairJoints, tips[0], &flangeOffset));
        addPose(calibration, "G2", groupJoints, tips[1], measureOn(robot, groupJoints, tips[1], &flangeOffset));
        addPose(calibration, "A2", pairJoints, tips[1], measureOn(robot, pairJoints, tips[1], &flangeOffset));
        addPose(calibration, "G3", groupJoints, tips[2], measureOn(robot, groupJoints, tips[2], &flangeOffset));
        GenVec near = groupJoints;
        near[2] += 1.0;
        addPose(calibration, "Near", near, tips[2], measureOn(robot, near, tips[2], &flangeOffset));
        calibration.EvaluatePoses();
    }

    ManipulatorCalibration calibration;
    // Angles come first, then the translation: turned by 0.3, -0.2 and 0.5 degrees, moved by 1.5,
    // -2.0 and 0.75.
    const Transform flangeOffset{ 0.3, -0.2, 0.5, 1.5, -2.0, 0.75 };
};

TEST_F(ReportTest, TextOfASmallCalibration)
{
    Manipulator& model = calibration.Model();
    ManipulatorDeflection modelLoad;
    modelLoad.Mass = 1.5;
    modelLoad.CG = Vector(1.0, 2.0, 3.0);
    model.SetToolLoad(modelLoad);
    calibration.baseCalMode = 1;
    calibration.robotCalMode = 1;
    calibration.toolCalMode = 2;
    // The report prints these stored figures as they are. They need not agree with the two poses
    // added below, and each has its own value so that swapped fields would show.
    calibration.posMax = 0.25;
    calibration.worstPoseName = "P2, left";
    calibration.posAvg = 0.125;
    calibration.posRMS = 0.5;
    calibration.orientMax = 0.75;
    calibration.orientAvg = 0.5;
    calibration.orientRMS = 0.25;
    calibration.variableCount = 30;
    calibration.equationCount = 6;
    // Shown with three significant digits, as 0.00123, while the range of motion below is rounded
    // to one decimal: 20.26 becomes 20.3.
    calibration.robustness = 0.001234567;
    calibration.rangeOfMotion = jointVector({ 10.0, 20.26 });

    // No evaluation runs in this test, so the computed transform and the residuals are filled in
    // by hand.
    ManipCalPose& first = addPose(calibration, "P1", jointVector({ 0, 10, 20, 30, 40, 50 }), Vector(), Vector());
    first.ComputedToolTransform = Transform(10.0, 20.0, 30.0, 100.0, 200.0, 300.0);
    first.PositionResidual = Vector(1.0, 2.0, 3.0);
    first.OrientationMeasured = true;
    first.OrientationResidual = Vector(0.0, 0.0, 0.5);
    ManipCalPose& second = addPose(calibration, "P2, left", jointVector({ 1, 2, 3, 4, 5, 6 }), Vector(), Vector());
    second.Active = false;
    second.ComputedToolTransform = Transform(-5.0, 15.0, -25.0, -1.0, 0.5, 2.0);
    second.PositionResidual = Vector(0.5, 0.0, 0.0);
    // This pose carries its own load, so its row ends in mass 2.0 and CG 0, 0, 100. P1 has none
    // and shows the model's 1.5 and 1, 2, 3.
    second.OwnToolLoadUsed = true;
    second.OwnToolLoad = std::make_unique<ManipulatorDeflection>();
    second.OwnToolLoad->Mass = 2.0;
    second.OwnToolLoad->CG = Vector(0.0, 0.0, 100.0);

    TextFileContainer modelReport;
    // The calibration report must begin with the model's own report, so that text is produced
    // separately and serves as the expected first part.
    model.CreateReport(modelReport);
    const CStringArray modelLines = linesOf(modelReport);

    TextFileContainer report;
    // Residuals are shown in a frame turned 90 degrees about z; its translation must not matter.
    ASSERT_TRUE(calibration.CreateReport(report, Transform(0.0, 0.0, 90.0, 5.0, 5.0, 5.0)));
    const CStringArray lines = linesOf(report);

    ASSERT_GT(modelLines.GetSize(), 0);
    for (qint64 i = 0; i < modelLines.GetSize(); ++i)
        ASSERT_EQ(lines[i], modelLines[i]) << "line " << i;
    // In the turned frame a residual (x, y, z) reads (y, -x, z): P1's (1, 2, 3) becomes (2, -1, 3)
    // with the magnitude unchanged at sqrt(14) = 3.741657, and the second pose's (0.5, 0, 0)
    // becomes (0, -0.5, 0). Translations are printed before rotations, the reverse of the
    // constructor's order. The second pose has no measured orientation, so that field stays empty,
    // and its name is quoted in the row because it contains a comma.
    const QStringList expected = {
        "",
        "Base  DOF: 6DOF",
        "Robot DOF: Full",
        "Tool  DOF: XYZ Only",
        "",
        "XYZ Max 0.250000, Point: P2, left",
        "XYZ Avg 0.125000, RMS 0.500000",
        "Orient. Max 0.750000, Avg 0.500000, RMS 0.250000",
        "Variables: 30,  Equations: 6,  Robustness: 0.00123",
        "Range of Motion (deg), 10.0, 20.3",
        "",
        "Orientation Weight, 0.100000",
        "",
        "Active,Name,ToolInPartX,ToolInPartY,ToolInPartZ,ToolInPartRx,ToolInPartRy,ToolInPartRz,Residual X,"
        "Residual Y,Residual Z,Residual XYZ Mag,Residual Orient.,,Joint 0,Joint 1,Joint 2,Joint 3,Joint 4,Joint 5,"
        "Tool Load,CG X,CG Y,CG Z",
        "1,P1,100.000000,200.000000,300.000000,10.000000,20.000000,30.000000,2.000000,-1.000000,3.000000,3.741657,"
        "0.500000,,0.000000,10.000000,20.000000,30.000000,40.000000,50.000000,1.500000,1.000000,2.000000,3.000000",
        "0,\"P2, left\",-1.000000,0.500000,2.000000,-5.000000,15.000000,-25.000000,0.000000,-0.500000,0.000000,"
        "0.500000,,,1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,2.000000,0.000000,0.000000,100.000000",
    };
    // The exact count also shows that no offset section follows when no poses form a group.
    ASSERT_EQ(lines.GetSize(), modelLines.GetSize() + expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[modelLines.GetSize() + i], expected[i]) << "line " << i;
}

TEST_F(ReportTest, GroupsOfThreeOrMorePosesGiveTheFlangeOffset)
{
    BuildOffsetGroups();
    ManipulatorOffsetTable table;
    ASSERT_TRUE(calibration.BuildOffsetTransformTableFromConsecutivePoints(table));

    // Only the group of three counts: the pairs and the pose one degree away form no item.
    ASSERT_EQ(table.Items.GetSize(), 1u);
    const ManipulatorOffsetItem& item = table.Items.Get(0);
    EXPECT_EQ(item.JointValues, calibration.poses.Get(0).JointValues);
    ASSERT_EQ(item.PoseIndices.GetSize(), 3);
    EXPECT_EQ(item.PoseIndices[0], 0u);
    EXPECT_EQ(item.PoseIndices[1], 2u);
    EXPECT_EQ(item.PoseIndices[2], 4u);
    ASSERT_EQ(item.Residuals.GetSize(), 3);
    // One rigid offset explains all three simulated points exactly, so the fit leaves only
    // rounding.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(item.Residuals[i], 0.0, 1e-6);
    EXPECT_LT(maxDifference(item.OffsetTransform, flangeOffset), 1e-6);
    for (quint64 i : { 0u, 2u, 4u })
        EXPECT_TRUE(calibration.poses.Get(i).Grouped);

    // Switched off, the call reports failure and also empties the table, which still held the item
    // from the first call.
    calibration.buildOffsetTable = false;
    EXPECT_FALSE(calibration.BuildOffsetTransformTableFromConsecutivePoints(table));
    EXPECT_EQ(table.Items.GetSize(), 0u);
}

TEST_F(ReportTest, OffsetSectionsFollowTheTable)
{
    BuildOffsetGroups();
    Manipulator& model = calibration.Model();
    // Joints that no pose uses, so a report that left the model at some pose would be noticed
    // below. The forward kinematics brings ToolInPart in line with them before it is kept.
    model.SetJointValues(jointVector({ 1, 2, 3, 4, 5, 6 }));
    model.ForwardKinematics();
    const Transform toolBefore = model.ToolInPart;

    TextFileContainer report;
    ASSERT_TRUE(calibration.CreateReport(report, Transform()));
    const QStringList lines = listOf(report);

    // Counts lines by their beginning. A number cut off at four decimals, such as 0.0000, leaves
    // the last printed digits free to carry rounding.
    const auto count = [&](const QString& start) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    };
    EXPECT_EQ(count("Offset 0,Max BFT Resid:,"), 1);
    QStringList offsetRow;
    for (const QString& line : lines)
        if (line.startsWith(", FlangePrimeInFlange:,"))
            offsetRow = line.split(',');
    // Splitting at commas gives an empty field, the label, six values and two label and value
    // pairs, 12 in all. The indices below rely on that.
    ASSERT_EQ(offsetRow.size(), 12);
    const double expectedRow[] = { 1.5, -2.0, 0.75, 0.3, -0.2, 0.5 };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(offsetRow[2 + i].toDouble(), expectedRow[i], 2e-6) << i;
    EXPECT_EQ(offsetRow[8], "Total Pos:");
    // The length of the translation: sqrt(1.5² + 2.0² + 0.75²) = 2.610077. The tolerance allows
    // for values printed with six decimals.
    EXPECT_NEAR(offsetRow[9].toDouble(), 2.610077, 2e-6);
    EXPECT_EQ(offsetRow[10], "Total Rot:");
    // The total rotation is the single angle of the axis and angle form, not a sum of the three
    // angles.
    Vector axis;
    double angle = 0.0;
    flangeOffset.GetRotation(axis, angle);
    EXPECT_NEAR(offsetRow[11].toDouble(), angle, 2e-6);
    EXPECT_EQ(count(",,G1,"), 1);
    EXPECT_EQ(count(",,G3,"), 1);
    EXPECT_EQ(count("Max BFT err:,0.0000"), 1);
    // The group's three poses and the pose exactly one degree away are shown with the offset applied, which
    // removes their residual.
    QStringList withOffset;
    for (const QString& line : lines)
        if (line.startsWith(", With Offset:,"))
            withOffset << line;
    // G1, G2, G3 and Near. The pair's poses stand at other joints, far from the group's, and get
    // no such line.
    ASSERT_EQ(withOffset.size(), 4);
    for (const QString& line : withOffset)
        EXPECT_TRUE(line.endsWith(",0.000000")) << line.toStdString();
    EXPECT_EQ(count(", FlangePrimeToBase:,"), 4);
    EXPECT_TRUE(lines.contains("Offset Comp Residual Count,4"));
    EXPECT_EQ(count("Offset Comp Max Residual Mag,0.0000"), 1);
    EXPECT_EQ(count("Offset Comp Avg Residual Mag,0.0000"), 1);

    // The model is handed back at its own joints, without the flange offset.
    GenVec joints;
    model.GetJointValues(joints);
    EXPECT_EQ(joints, jointVector({ 1, 2, 3, 4, 5, 6 }));
    EXPECT_LT(maxDifference(model.ToolInPart, toolBefore), 1e-9);

    // The same poses without the option: the report must then contain neither the offset sections
    // nor the compensated lines.
    calibration.buildOffsetTable = false;
    TextFileContainer plain;
    calibration.CreateReport(plain, Transform());
    for (const QString& line : listOf(plain)) {
        EXPECT_FALSE(line.startsWith("Offset")) << line.toStdString();
        EXPECT_FALSE(line.startsWith(", With Offset:")) << line.toStdString();
    }
}

} // namespace
