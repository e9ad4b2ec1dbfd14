/*
 * Checks the simulated robot's measurements against a nominal model that the tests build and run
 * themselves. A robot is given errors, noise, an outlier or a model file, then measures a request,
 * and the point it returns is compared with the nominal tool point plus the shift expected by
 * hand. A new robot already carries a default error set, so tests that need exact nominal values
 * clear it first. The settings and model file tests also check that a refused file leaves the
 * earlier state in force.
 */
#include "tools/zkhost/TrueRobot.h"

#include "brontal/SegmentDH.h"

#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/math/GenVec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The vector must have its size before values are written by index.
GenVec Joints(std::initializer_list<double> values)
{
    GenVec joints;
    joints.SetSize(int(values.size()), 1);
    int i = 0;
    for (double v : values)
        joints[i++] = v;
    return joints;
}

// The answer is scaled by units / 25.4: the default 25.4 gives millimetres, 1.0 gives inches.
ZKRequestMeasurement Request(int pose, const GenVec& joints, double units = 25.4)
{
    ZKRequestMeasurement request;
    request.m_calibrationId = 5;
    request.m_toolId = 1;
    request.m_poseIndex = pose;
    request.m_unitsScale = units;
    request.m_jointValues = joints;
    return request;
}

// The tool point of the nominal default model at these joints.
Vector NominalPoint(const GenVec& joints)
{
    // The order matters: the segments are linked to their parents and the joints set before the
    // kinematics run, and ToolInPart is valid only after that run. EXPECT is used because ASSERT
    // can't return from a function that has a result.
    Manipulator nominal;
    nominal.BuildDefault();
    nominal.SetSegmentParents();
    EXPECT_TRUE(nominal.SetJointValues(joints));
    nominal.ForwardKinematics();
    return nominal.ToolInPart.GetTranslation();
}

// A tolerance of 0.0 demands equal values, which the noise test uses.
void ExpectNear(const Vector& actual, const Vector& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const GenVec kJoints = Joints({ 10, -20, 15, 30, -40, 25 });

TEST(TrueRobot, WithoutErrorsItMeasuresTheNominalModel)
{
    TrueRobot robot;
    // Replaces the default errors with none, so the robot is the nominal model itself.
    robot.SetErrors(TrueRobotErrors{});
    const ZKMeasurementResult result = robot.Measure(Request(3, kJoints));
    EXPECT_TRUE(result.m_valid);
    EXPECT_TRUE(result.m_frameFlag);
    EXPECT_EQ(result.m_pointName, QStringLiteral("calPose3"));
    EXPECT_EQ(result.m_request.m_poseIndex, 3);
    ExpectNear(result.m_measuredPoint, NominalPoint(kJoints));
    ExpectNear(result.m_measuredFrame.GetTranslation(), NominalPoint(kJoints));
}

TEST(TrueRobot, EachKindOfErrorMovesThePointAsWorkedOutByHand)
{
    // SetErrors replaces the whole set, and errors is started afresh before each case, so only one
    // error acts at a time.
    TrueRobot robot;
    // A base shifted 1 mm along x (no rotation) shifts every point by exactly that.
    TrueRobotErrors errors;
    errors.base.x = 1.0;
    robot.SetErrors(errors);
    ExpectNear(robot.Measure(Request(1, kJoints)).m_measuredPoint, NominalPoint(kJoints) + Vector(1, 0, 0));

    // The waist turns about the base's z axis, so a theta error of 90 degrees on it is the same as turning
    // joint 1 by 90 degrees more.
    errors = TrueRobotErrors{};
    // Links are keyed by segment number; naming a new key adds an entry whose other values stay at
    // their defaults.
    errors.links[1].theta = 90.0;
    robot.SetErrors(errors);
    // Joint 1 stands at 10 degrees, so 90 more makes 100, with the other five unchanged.
    ExpectNear(robot.Measure(Request(1, kJoints)).m_measuredPoint, NominalPoint(Joints({ 100, -20, 15, 30, -40, 25 })));

    // A tool 10 mm longer along its z axis moves the point 10 mm along the flange's z axis.
    errors = TrueRobotErrors{};
    errors.tool.z = 10.0;
    robot.SetErrors(errors);
    Manipulator nominal;
    nominal.BuildDefault();
    nominal.SetSegmentParents();
    nominal.SetJointValues(kJoints);
    nominal.ForwardKinematics();
    // The product turns a point given in tool coordinates into part coordinates, here the point 10
    // mm out on the tool's z axis.
    ExpectNear(robot.Measure(Request(1, kJoints)).m_measuredPoint, nominal.ToolInPart * Vector(0, 0, 10));
}

TEST(TrueRobot, DefaultErrorsAreTheDocumentedSetAndChangeTheMeasurement)
{
    const TrueRobotErrors errors = TrueRobotErrors::Default();
    EXPECT_EQ(errors.base.x, 1.0);
    EXPECT_EQ(errors.tool.rz, -0.01);
    EXPECT_EQ(errors.links.at(2).a, 0.3);
    EXPECT_EQ(errors.links.at(6).theta, 0.01);
    TrueRobot robot; // starts with them
    // The limits are loose on purpose of scale: above 0.5 mm the errors plainly act, below 10 mm
    // they are still small beside the robot.
    const Vector offset = robot.Measure(Request(1, kJoints)).m_measuredPoint - NominalPoint(kJoints);
    EXPECT_GT(offset.Length(), 0.5);
    EXPECT_LT(offset.Length(), 10.0);
}

TEST(TrueRobot, AnswersInTheRequestsUnits)
{
    TrueRobot robot;
    const Vector mm = robot.Measure(Request(1, kJoints)).m_measuredPoint;
    const ZKMeasurementResult inches = robot.Measure(Request(1, kJoints, 1.0));
    // The frame's translation must be scaled along with the point: 254 mm would read 10 inches in
    // both.
    ExpectNear(inches.m_measuredPoint, mm * (1.0 / 25.4));
    ExpectNear(inches.m_measuredFrame.GetTranslation(), mm * (1.0 / 25.4));
}

// Two robots with the same sigma and seed must draw the same noise in the same order, while a
// third without noise supplies the true point.
TEST(TrueRobot, SeededNoiseRepeatsAndTheOutlierHitsOnlyItsPose)
{
    TrueRobot clean;
    TrueRobot first;
    TrueRobot second;
    first.SetNoise(0.01, 42);
    second.SetNoise(0.01, 42);
    const Vector truth = clean.Measure(Request(1, kJoints)).m_measuredPoint;
    for (int i = 0; i < 5; ++i) {
        // Only the pose number changes from turn to turn, not the joints, so one true point serves
        // all five.
        const Vector a = first.Measure(Request(i, kJoints)).m_measuredPoint;
        const Vector b = second.Measure(Request(i, kJoints)).m_measuredPoint;
        ExpectNear(a, b, 0.0);
        EXPECT_GT((a - truth).Length(), 0.0);
        EXPECT_LT((a - truth).Length(), 0.1); // ten sigma
    }
    // This robot is still free of noise, so the 5 mm along z on pose 7 and the unchanged pose 6
    // can be checked to 1e-9.
    clean.SetOutlier(7, 5.0);
    ExpectNear(clean.Measure(Request(7, kJoints)).m_measuredPoint, truth + Vector(0, 0, 5));
    ExpectNear(clean.Measure(Request(6, kJoints)).m_measuredPoint, truth);
}

TEST(TrueRobot, JointsThatDoNotFitTheModelGiveAnInvalidResult)
{
    TrueRobot robot;
    // Three values for a model of six joints. The result is marked invalid but still carries the
    // pose's name, so the answer can be matched to its request.
    const ZKMeasurementResult result = robot.Measure(Request(4, Joints({ 1, 2, 3 })));
    EXPECT_FALSE(result.m_valid);
    EXPECT_EQ(result.m_pointName, QStringLiteral("calPose4"));
}

TEST(TrueRobot, ErrorSettingsFileIsReadAndABadOneRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errors.ini"));
    {
        // The block closes the file, so its contents are on disk before Load reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An Offset is x, y, z, rx, ry, rz. In a link's line the second value is a and the fourth
        // theta, so segment 2 gets a = 0.5 and theta = -0.1. The missing Tool section leaves the
        // tool at zero.
        file.write("[Base]\nOffset=1, 2, 3, 0.1, 0.2, 0.3\n[Links]\n2=0,0.5,0,-0.1\n");
    }
    TrueRobotErrors errors;
    QString reason;
    ASSERT_TRUE(TrueRobotErrors::Load(path, errors, &reason)) << reason.toStdString();
    EXPECT_EQ(errors.base.y, 2.0);
    EXPECT_EQ(errors.base.rz, 0.3);
    EXPECT_EQ(errors.tool.x, 0.0);
    ASSERT_EQ(errors.links.size(), 1u);
    EXPECT_EQ(errors.links.at(2).a, 0.5);
    EXPECT_EQ(errors.links.at(2).theta, -0.1);

    // In turn: three values where six are needed, a link key that is no number, and a value that
    // is no number.
    const char* bad[] = { "[Base]\nOffset=1,2,3\n", "[Links]\nx=0,0,0,0\n", "[Tool]\nOffset=1,2,3,a,0,0\n" };
    for (const char* text : bad) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // Starts from the good settings, whose base.y is 2.0, so a partly applied bad file would
        // show.
        TrueRobotErrors kept = errors;
        EXPECT_FALSE(TrueRobotErrors::Load(path, kept, &reason)) << text;
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(kept.base.y, 2.0) << "a refused file changes nothing";
    }
    EXPECT_FALSE(TrueRobotErrors::Load(dir.filePath(QStringLiteral("none.ini")), errors, &reason));
}

TEST(TrueRobot, NominalModelComesFromAModelFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Robot.ManipKin"));
    Manipulator model;
    model.BuildDefault();
    model.SetSegmentParents();
    // The cast is unchecked and relies on segment 3 of the default model being a SegmentDH.
    static_cast<SegmentDH&>(model.GetSegment(3)).nominalValues.A = 1000.0; // differs from the default
    ASSERT_TRUE(model.SaveManipulator(path));

    TrueRobot robot;
    robot.SetErrors(TrueRobotErrors{});
    const Vector before = robot.Measure(Request(1, kJoints)).m_measuredPoint;
    QString reason;
    // A failed load must leave the nominal model in use, so the next measurement equals the one
    // before.
    EXPECT_FALSE(robot.LoadNominal(dir.filePath(QStringLiteral("missing.ManipKin")), &reason));
    ExpectNear(robot.Measure(Request(1, kJoints)).m_measuredPoint, before);
    ASSERT_TRUE(robot.LoadNominal(path, &reason)) << reason.toStdString();
    model.SetJointValues(kJoints);
    model.ForwardKinematics();
    // The errors were cleared before the load and must stay cleared, or the point would not match
    // the changed model.
    ExpectNear(robot.Measure(Request(1, kJoints)).m_measuredPoint, model.ToolInPart.GetTranslation());
}

} // namespace
