#pragma once
// The calibration problem the benchmark programs share: a robot with errors in every arm link, its base and its
// tool, measured at random joint sets; the model to calibrate is the default with the base and tool roughly known
// and every DH parameter of links 2 to 6 free (full mode for the arm and the base, the tool's position only).
#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"

#include <QString>

#include <memory>
#include <random>

namespace bench {

inline SegmentDH& dhLink(Manipulator& model, int link)
{
    return static_cast<SegmentDH&>(model.GetSegment(link));
}

inline std::unique_ptr<ManipulatorCalibration> makeCalibration(int poseCount)
{
    Manipulator truth;
    truth.BuildDefault();
    truth.GetBase().SetNominalTransform(Transform(0.3, -0.2, 1.5, 1500.0, -250.0, 40.0));
    truth.GetTool().nominalValues.Translation = Vector(12.0, -7.0, 180.0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> small(-0.5, 0.5);
    for (int link = 2; link <= 6; ++link) {
        DHVector& offsets = dhLink(truth, link).offsetValues;
        offsets.Theta = small(rng) * 0.1;
        offsets.Alpha = small(rng) * 0.05;
        offsets.A = small(rng);
        offsets.D = small(rng);
    }

    auto calibration = std::make_unique<ManipulatorCalibration>();
    Manipulator& model = calibration->Model();
    model.BuildDefault();
    model.GetBase().SetNominalTransform(Transform(0.25, -0.1, 1.4, 1501.0, -251.0, 41.0));
    model.GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);
    for (int link = 2; link <= 6; ++link) {
        DHFlags& flags = dhLink(model, link).fullCalFlags;
        flags.Theta = true;
        flags.Alpha = true;
        flags.A = true;
        flags.D = true;
    }
    calibration->robotCalMode = 1;
    calibration->baseCalMode = 1;
    calibration->toolCalMode = 2;
    calibration->showProgress = false;

    std::uniform_real_distribution<double> joint(-60.0, 60.0);
    for (int i = 0; i < poseCount; ++i) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = QStringLiteral("P%1").arg(i + 1);
        pose->JointValues.Create(6, 1);
        for (int j = 0; j < 6; ++j)
            pose->JointValues[j] = joint(rng);
        truth.SetJointValues(pose->JointValues);
        truth.ForwardKinematics();
        pose->MeasuredPoint = truth.ToolInPart * Vector();
        calibration->poses.Add(std::move(pose));
    }
    return calibration;
}

} // namespace bench
