/*
 * Checks a single calibration: its stored bytes, what it takes over when copied, and which
 * measurement results it accepts as poses. The stored form is the engine's part followed by an
 * application trailer, so the tests let the engine write its part and append the trailer by hand
 * for versions 0, 1 and 2. Loading fills in what an older trailer lacks, refuses gravity without a
 * direction, and for a valid calibration puts the selected tool into the model. Results are taken
 * only between Open and Close, and only under the calibration's own id.
 */
#include "tarvix/ZKCalibration.h"

#include "brontal/Segment6DOF.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"

#include "ArchiveBytes.h"

#include <QDate>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using TestBytes::Double;
using TestBytes::Hex;

namespace {

ZKCalibration makeCalibration()
{
    ZKCalibration cal;
    cal.Model().BuildDefault();
    cal.m_calibrationId = 5;
    cal.m_toolId = 1;
    cal.m_valid = true;
    // The fields run year, month, day of week, day, hour, minute, second, millisecond. Day of week
    // and milliseconds are not zero here, so a loaded stamp with zeros in those places shows that
    // they were not stored.
    cal.m_timestamp = { 2014, 6, 5, 27, 13, 5, 9, 250 };
    return cal;
}

// Mass, centre of mass and translation all differ from the zeros of the default model's tool, so a
// test can tell whether this tool was applied.
ZKToolData makeTool(quint16 number)
{
    ZKToolData tool;
    tool.m_toolNo = number;
    tool.m_mass = 2.0;
    tool.m_cm = Vector(0.0, 0.0, 60.0);
    tool.m_pToolSegment->nominalValues.Translation = Vector(0.0, 0.0, 150.0);
    return tool;
}

// The engine's part of the stored form, which the engine's tests check.
QByteArray enginePart(ZKCalibration& cal)
{
    // The qualified call bypasses the application's own Serialize, which would also write the
    // trailer.
    return TestBytes::Store([&](CArchive& ar) { cal.ManipulatorCalibration::Serialize(ar); });
}

TEST(ZKCalibration, StoredFormAddsTheApplicationTrailerAfterTheEnginePart)
{
    ZKCalibration cal = makeCalibration();
    // Gravity points along -y because older versions load as (0, 0, -1): with that value a field
    // that was ignored on loading could go unnoticed.
    cal.Model().SetGravityVectorInPart(Vector(0.0, -1.0, 0.0));
    const QByteArray expected = enginePart(cal)
                                + Hex("02"                                 // version
                                      "0500 0100"                          // calibration id 5, tool id 1
                                      "01"                                 // valid
                                      "de07 0600 1b00"                     // 2014-06-27 (day of week not stored)
                                      "0d00 0500 0900")                    // 13:05:09 (milliseconds not stored)
                                + Double(0.0) + Double(-1.0) + Double(0.0) // gravity in the part
                                + Hex("00 00000000");                      // no tools
    EXPECT_EQ(TestBytes::StoreObject(cal).toHex(), expected.toHex());

    ZKCalibration loaded;
    ASSERT_TRUE(TestBytes::LoadObject(expected, loaded));
    EXPECT_EQ(loaded.m_calibrationId, 5);
    EXPECT_EQ(loaded.m_toolId, 1);
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded.m_timestamp, (ZKTimeStamp{ 2014, 6, 0, 27, 13, 5, 9, 0 }));
    EXPECT_EQ(loaded.Model().GetGravityVectorInPart(), Vector(0.0, -1.0, 0.0));
    EXPECT_FALSE(loaded.IsOpen());
}

// Both objects start with gravity along x, so the expected downward vector must have been set by
// the load and not merely left as it was. Version 1 has the valid flag and the time but no
// gravity. Version 0 has only the two ids before the tools, so it counts as valid and gets the
// current time.
TEST(ZKCalibration, OlderVersionsLoadWithDownwardGravityAndVersionZeroAsValidNow)
{
    ZKCalibration source = makeCalibration();
    const QByteArray engine = enginePart(source);

    ZKCalibration v1;
    v1.Model().SetGravityVectorInPart(Vector(1.0, 0.0, 0.0));
    ASSERT_TRUE(TestBytes::LoadObject(engine + Hex("01 0800 0200 00 dd07 0100 0200 0300 0400 0500 00 00000000"), v1));
    EXPECT_EQ(v1.m_calibrationId, 8);
    EXPECT_FALSE(v1.IsValid());
    EXPECT_EQ(v1.m_timestamp, (ZKTimeStamp{ 2013, 1, 0, 2, 3, 4, 5, 0 }));
    EXPECT_EQ(v1.Model().GetGravityVectorInPart(), Vector(0.0, 0.0, -1.0));

    ZKCalibration v0;
    v0.Model().SetGravityVectorInPart(Vector(1.0, 0.0, 0.0));
    // Read before the load, so the check still holds if the year changes between the two calls.
    const int yearBefore = QDate::currentDate().year();
    ASSERT_TRUE(TestBytes::LoadObject(engine + Hex("00 0900 0200 00 00000000"), v0));
    EXPECT_EQ(v0.m_calibrationId, 9);
    EXPECT_TRUE(v0.IsValid());
    EXPECT_GE(v0.m_timestamp.year, yearBefore);
    EXPECT_GE(v0.m_timestamp.month, 1);
    EXPECT_EQ(v0.Model().GetGravityVectorInPart(), Vector(0.0, 0.0, -1.0));
}

TEST(ZKCalibration, StoredGravityIsRefusedWhenItHasNoDirectionAndNormalisedOnlyWhenNotUnit)
{
    ZKCalibration source = makeCalibration();
    const QByteArray engine = enginePart(source);
    // Builds a complete version 2 form in which only the gravity varies, so a refusal can come
    // from nothing else.
    const auto stored = [&](const Vector& gravity) {
        return engine + Hex("02 0500 0100 01 de07 0600 1b00 0d00 0500 0900") + Double(gravity.x) + Double(gravity.y)
               + Double(gravity.z) + Hex("00 00000000");
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A zero vector has no direction, and a NaN or an infinite component leaves none that could be
    // computed. One such component is enough to refuse the whole stream, even beside ordinary
    // numbers.
    for (const Vector& refused :
         { Vector(0.0, 0.0, 0.0), Vector(std::nan(""), 0.0, -1.0), Vector(0.0, inf, 0.0), Vector(-inf, 1.0, 0.0) }) {
        ZKCalibration loaded;
        EXPECT_THROW(TestBytes::LoadDamaged(stored(refused), loaded), CArchiveException)
            << refused.x << " " << refused.y << " " << refused.z;
    }

    // In the first case the square of 2.66e233 is beyond the range of a double, so a plain length
    // would be infinite and the division would give zero. Scaling by the largest component first
    // gives 1 for x, and y becomes too small to represent and ends as 0. The second case has
    // length 2 and is halved. The third must pass through unchanged, or repeated loading and
    // storing could make it drift.
    const struct
    {
        Vector in;
        Vector out;
    } accepted[] = {
        { { 2.66e233, 9.2e-315, 0.0 }, { 1.0, 0.0, 0.0 } }, // squares overflow: must not become (0, 0, 0)
        { { 0.0, 0.0, -2.0 }, { 0.0, 0.0, -1.0 } },
        // Unit length to rounding: dividing by its computed length would change the last bits.
        { { -0.73831610842251727, -0.22983276174150477, 0.63408692280640999 },
          { -0.73831610842251727, -0.22983276174150477, 0.63408692280640999 } },
    };
    for (const auto& c : accepted) {
        ZKCalibration loaded;
        ASSERT_TRUE(TestBytes::LoadObject(stored(c.in), loaded));
        EXPECT_EQ(loaded.Model().GetGravityVectorInPart(), c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
        // Stored again bit for bit as it was taken in.
        EXPECT_EQ(TestBytes::StoreObject(loaded).toHex(), stored(c.out).toHex());
    }
}

// The tool sits only in the tool map when the calibration is stored, and the model still has its
// zero tool. The values found in the loaded model were therefore put there by the load, which
// picks tool 1 by the calibration's tool id and not tool 3.
TEST(ZKCalibration, LoadingAValidCalibrationAppliesItsToolToTheModel)
{
    ZKCalibration cal = makeCalibration();
    cal.m_toolDataMap.AddToolData(makeTool(1));
    cal.m_toolDataMap.AddToolData(makeTool(3));
    const QByteArray bytes = TestBytes::StoreObject(cal);

    ZKCalibration loaded;
    ASSERT_TRUE(TestBytes::LoadObject(bytes, loaded));
    EXPECT_EQ(loaded.m_toolDataMap.GetCount(), 2);
    EXPECT_EQ(loaded.Model().GetTool().nominalValues.Translation, Vector(0, 0, 150));
    EXPECT_EQ(loaded.Model().ToolLoad.Mass, 2.0);
    EXPECT_EQ(loaded.Model().ToolLoad.CG, Vector(0, 0, 60));

    // Not valid, or valid with a tool number not among its tools: the model's tool stays.
    for (bool valid : { false, true }) {
        // Each round breaks one condition alone. With false, tool 1 is selected and present but
        // the calibration is not valid; with true, the calibration is valid but selects tool 2,
        // which it does not have.
        ZKCalibration other = makeCalibration();
        other.m_valid = valid;
        other.m_toolId = valid ? 2 : 1;
        other.m_toolDataMap.AddToolData(makeTool(1));
        ZKCalibration reloaded;
        ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(other), reloaded));
        EXPECT_EQ(reloaded.Model().GetTool().nominalValues.Translation, Vector()) << valid;
        EXPECT_EQ(reloaded.Model().ToolLoad.Mass, 0.0) << valid;
    }
}

TEST(ZKCalibration, CopyTakesIdentityAndToolsButNotTheOpenFlag)
{
    ZKCalibration cal = makeCalibration();
    cal.m_toolDataMap.AddToolData(makeTool(4));
    // Opened before copying, so the closed copy shows that a copy has to be opened itself before
    // it takes poses.
    cal.Open();
    cal.maxOutlierCount = 3;
    ZKCalibration copy(cal);
    EXPECT_EQ(copy.m_calibrationId, 5);
    EXPECT_EQ(copy.m_timestamp, cal.m_timestamp);
    EXPECT_TRUE(copy.m_toolDataMap.HasToolData(4));
    EXPECT_EQ(copy.maxOutlierCount, 3);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_FALSE(copy.buildOffsetTable);

    // From a plain engine calibration only the engine's part is taken.
    ManipulatorCalibration engine;
    engine.maxOutlierCount = 9;
    // The source has no id, stamp or tools to give, so the assignment must leave those of the
    // target alone: the outlier count changes to 9 while the id remains 5.
    copy = engine;
    EXPECT_EQ(copy.maxOutlierCount, 9);
    EXPECT_EQ(copy.m_calibrationId, 5);
}

// The measured point and the requested point (1, 2, 3) differ, so a test can see which one ends up
// in which field of the pose. Tool 2 is requested although makeCalibration selects tool 1, which
// shows whether an accepted result also changes the tool.
ZKMeasurementResult makeResult(const QString& name, qint32 calId, const Vector& measured)
{
    ZKMeasurementResult result;
    result.m_valid = true;
    result.m_pointName = name;
    result.m_measuredPoint = measured;
    result.m_frameFlag = true;
    result.m_measuredFrame.SetTranslation(measured);
    result.m_request.m_calibrationId = calId;
    result.m_request.m_toolId = 2;
    result.m_request.m_requestedFrame.SetTranslation(Vector(1, 2, 3));
    result.m_request.m_jointValues.Create(6, 1);
    result.m_request.m_jointValues[1] = 15.0;
    return result;
}

TEST(ZKCalibration, AddCalibrationPoseAddsOrReplacesByNameWhileOpen)
{
    ZKCalibration cal = makeCalibration();
    cal.Open();
    ASSERT_TRUE(cal.AddCalibrationPose(makeResult("Point_1", 5, Vector(10, 0, 0))));
    ASSERT_TRUE(cal.AddCalibrationPose(makeResult("Point_2", 5, Vector(20, 0, 0))));
    // The same name a third time replaces the pose in place: there are still two poses, Point_1
    // remains first, and its x goes from 10 to 30.
    ASSERT_TRUE(cal.AddCalibrationPose(makeResult("Point_1", 5, Vector(30, 0, 0))));
    ASSERT_EQ(cal.poses.GetSize(), 2u);
    const ManipCalPose& first = cal.poses.Get(0);
    EXPECT_EQ(first.Name, QStringLiteral("Point_1"));
    EXPECT_EQ(first.MeasuredPoint, Vector(30, 0, 0));
    EXPECT_EQ(first.ComputedPoint, Vector(1, 2, 3));
    EXPECT_EQ(first.JointValues[1], 15.0);
    EXPECT_TRUE(first.OrientationMeasured);
    EXPECT_EQ(first.MeasuredToolTransform.GetTranslation(), Vector(30, 0, 0));
    EXPECT_TRUE(first.Active);
    EXPECT_EQ(cal.m_toolId, 2);
}

TEST(ZKCalibration, AddCalibrationPoseRefusesWhatItCannotAdd)
{
    ZKCalibration cal = makeCalibration();
    ZKMeasurementResult invalid = makeResult("P", 5, Vector());
    invalid.m_valid = false;
    // Open and with a matching id, so the result's own valid flag is the only reason left for the
    // refusal.
    cal.Open();
    EXPECT_FALSE(cal.AddCalibrationPose(invalid));

    // A result for another calibration neither adds a pose nor renames this one.
    EXPECT_FALSE(cal.AddCalibrationPose(makeResult("P", 6, Vector())));
    EXPECT_EQ(cal.m_calibrationId, 5);
    // The refused result asked for tool 2, so a tool id still at 1 shows that the check comes
    // before anything is written.
    EXPECT_EQ(cal.m_toolId, 1);

    // A closed calibration takes no pose, and says so.
    cal.Close();
    // This result is valid and carries the right id, so it is refused only because the calibration
    // is closed.
    EXPECT_FALSE(cal.AddCalibrationPose(makeResult("P", 5, Vector())));
    EXPECT_EQ(cal.poses.GetSize(), 0u);
}

} // namespace
