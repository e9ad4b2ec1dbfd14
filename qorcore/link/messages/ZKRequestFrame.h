#pragma once
// A frame sent by the calibration application (the robot's flange frame for given joint values).
#include "qorcore/link/messages/ZKMessageBase.h"
#include "qorcore/math/Transform.h"

class ZKRequestFrame : public ZKMessageBase
{
    DECLARE_SERIAL(ZKRequestFrame)
public:
    ZKRequestFrame() = default;
    ZKRequestFrame(const ZKRequestFrame& other) = default;
    ZKRequestFrame& operator=(const ZKRequestFrame& other) = default;

    // Converts the frame's translation to units of scale x and takes x as the units scale.
    void Scale(double x);

    void Serialize(CArchive& ar) override;

    double m_unitsScale = 25.4;
    Transform m_frame;
};
