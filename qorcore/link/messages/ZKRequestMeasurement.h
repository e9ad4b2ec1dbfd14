#pragma once
// The calibration application's request to measure the robot at a pose.
#include "qorcore/link/messages/ZKMessageBase.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"

class ZKRequestMeasurement : public ZKMessageBase
{
    DECLARE_SERIAL(ZKRequestMeasurement)
public:
    ZKRequestMeasurement() = default;
    ZKRequestMeasurement(const ZKRequestMeasurement& other) = default;
    ZKRequestMeasurement& operator=(const ZKRequestMeasurement& other) = default;

    // Converts the frame's translation to units of scale x (25.4: millimetres) and takes x as the units scale.
    void Scale(double x);

    void Serialize(CArchive& ar) override;

    qint32 m_calibrationId = -1;
    qint32 m_toolId = -1;
    qint32 m_poseIndex = -1;
    double m_unitsScale = 25.4;
    Transform m_requestedFrame; // the tool frame the robot is at, in robot coordinates
    GenVec m_jointValues;
};
