#pragma once
// One measured robot pose of a calibration: the joint values the robot stood at, what the instrument measured
// there, and what the model computed for it at the last evaluation.
#include "brontal/ManipulatorDeflection.h"
#include "platform/CObject.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <QString>
#include <memory>

class ManipCalPose : public CObject
{
    DECLARE_SERIAL(ManipCalPose)

public:
    ManipCalPose();
    ManipCalPose(const ManipCalPose& other);
    ~ManipCalPose() override;
    // Copies every field; the tool load is copied into this pose's own load object, never shared.
    ManipCalPose& operator=(const ManipCalPose& other);

    // Version 1: every field; version 0 (read only) has no own tool load.
    void Serialize(CArchive& ar) override;

    // The rotation from a computed tool frame to the measured one, as an angle-axis vector in degrees.
    Vector OrientationResidualFor(const Transform& toolInPart) const;

    QString Name;
    bool Active = true;
    GenVec JointValues;
    Vector ToolPoint;
    Vector MeasuredPoint;
    bool OrientationMeasured = false;
    Transform MeasuredToolTransform;
    bool OwnToolLoadUsed = false;
    std::unique_ptr<ManipulatorDeflection> OwnToolLoad;
    // Results of the last evaluation.
    Transform ComputedToolTransform;
    Vector ComputedPoint;
    Vector PositionResidual;
    Vector OrientationResidual;
    // Working marker of the offset grouping.
    bool Grouped = false;
};
