#include "CalibrationTestSupport.h"

#include "brontal/Segment6DOF.h"

#include <gtest/gtest.h>

namespace {

// Poses of a robot whose base stands somewhere in the measuring frame: the rough fit finds that base from the
// tool tips alone and leaves nothing to explain.
TEST(ManipulatorCalibrationFitTest, RoughFitFindsTheBase)
{
    ManipulatorCalibration calibration;
    calibration.showProgress = false;
    calibration.Model().BuildDefault();
    Manipulator robot(calibration.Model());
    const Transform base(2.0, -3.0, 120.0, 1500.0, -700.0, 250.0);
    robot.GetBase().SetNominalTransform(base);
    const Vector tip(10.0, 20.0, 150.0);
    int index = 0;
    for (const GenVec& joints : spreadJointSets(8))
        addPose(calibration, QString("P%1").arg(index++), joints, tip, measureOn(robot, joints, tip));
    // An inactive pose with a wild measurement takes no part in the fit.
    addPose(calibration, "Off", spreadJointSets(9)[8], tip, Vector(1e5, 0.0, 0.0)).Active = false;
    // A base guess left in the model must not survive the fit.
    calibration.Model().GetBase().offsetValues.Translation = Vector(50.0, 50.0, 50.0);

    ASSERT_TRUE(calibration.BestFitToolTipsToNominals());

    const Segment6DOF& fitted = calibration.Model().GetBase();
    Vector translation;
    Vector rotation;
    base.GetTranslationRotation(translation, rotation);
    EXPECT_NEAR((fitted.nominalValues.Translation - translation).Length(), 0.0, 1e-5);
    EXPECT_NEAR((fitted.nominalValues.Rotation - rotation).Length(), 0.0, 1e-6);
    EXPECT_TRUE(fitted.offsetValues.Translation.IsZero());
    EXPECT_NEAR(calibration.posRMS, 0.0, 1e-5);
}

TEST(ManipulatorCalibrationFitTest, RoughFitWithoutActivePosesFailsWithTheBaseAtZero)
{
    ManipulatorCalibration calibration;
    calibration.showProgress = false;
    calibration.Model().BuildDefault();
    calibration.Model().GetBase().nominalValues.Translation = Vector(1.0, 2.0, 3.0);
    for (const GenVec& joints : spreadJointSets(4))
        addPose(calibration, "Off", joints, Vector(), Vector(1.0, 0.0, 0.0)).Active = false;

    EXPECT_FALSE(calibration.BestFitToolTipsToNominals());
    EXPECT_TRUE(calibration.Model().GetBase().nominalValues.Translation.IsZero());
}

} // namespace
