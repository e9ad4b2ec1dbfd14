#pragma once
// Helpers of the calibration tests: poses measured on a model standing in for the real robot.
#include "brontal/ManipCalPose.h"
#include "brontal/ManipulatorCalibration.h"
#include "brontal/SegmentDH.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

inline GenVec jointVector(const std::vector<double>& values)
{
    GenVec joints(int(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i)
        joints[int(i)] = values[i];
    return joints;
}

// The Denavit-Hartenberg link of a model built of such links.
inline SegmentDH& dh(Manipulator& model, int link)
{
    return static_cast<SegmentDH&>(model.GetSegment(link));
}

// Where the robot puts the tool point at these joints, optionally with an extra flange transform.
inline Vector measureOn(Manipulator& robot, const GenVec& joints, const Vector& toolPoint,
                        const Transform* flangeOffset = nullptr)
{
    robot.SetJointValues(joints);
    if (flangeOffset)
        robot.ForwardKinematicsWithFlangeOffset(*flangeOffset);
    else
        robot.ForwardKinematics();
    return robot.ToolInPart * toolPoint;
}

// The largest difference between the sixteen values of two transforms.
inline double maxDifference(const Transform& a, const Transform& b)
{
    double va[4][4];
    double vb[4][4];
    a.Get(va);
    b.Get(vb);
    double largest = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::fabs(va[r][c] - vb[r][c]));
    return largest;
}

inline ManipCalPose& addPose(ManipulatorCalibration& calibration, const QString& name, const GenVec& joints,
                             const Vector& toolPoint, const Vector& measured)
{
    auto pose = std::make_unique<ManipCalPose>();
    pose->Name = name;
    pose->JointValues = joints;
    pose->ToolPoint = toolPoint;
    pose->MeasuredPoint = measured;
    ManipCalPose& added = *pose;
    calibration.poses.Add(std::move(pose));
    return added;
}

// Joint sets spread over the working range of the default six-axis model.
inline std::vector<GenVec> spreadJointSets(int count)
{
    std::vector<GenVec> sets;
    for (int i = 0; i < count; ++i) {
        const double t = double(i);
        sets.push_back(
            jointVector({ -60.0 + 37.0 * std::fmod(t * 1.7, 4.0), -30.0 + 11.0 * std::fmod(t * 2.3, 5.0),
                          -20.0 + 13.0 * std::fmod(t * 3.1, 4.0), -90.0 + 41.0 * std::fmod(t * 1.3, 4.5),
                          -45.0 + 17.0 * std::fmod(t * 2.9, 5.0), -120.0 + 53.0 * std::fmod(t * 0.7, 4.5) }));
    }
    return sets;
}
