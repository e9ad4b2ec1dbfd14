#pragma once
// One guess about a joint: its zero offset (degrees) and the direction of its encoder.
#include "platform/CObject.h"

class JointHypothesis : public CObject
{
    DECLARE_DYNCREATE(JointHypothesis)

public:
    JointHypothesis() = default;
    JointHypothesis(double offset, bool encoderIsMinus) : Offset(offset), EncoderIsMinus(encoderIsMinus) {}
    JointHypothesis(const JointHypothesis& other)
        : CObject(), Offset(other.Offset), EncoderIsMinus(other.EncoderIsMinus)
    {}
    JointHypothesis& operator=(const JointHypothesis& other)
    {
        Offset = other.Offset;
        EncoderIsMinus = other.EncoderIsMinus;
        return *this;
    }

    double Offset = 0.0;
    bool EncoderIsMinus = false;
};
