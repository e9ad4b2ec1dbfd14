#pragma once
// The joint of one link: which parameter of the link's geometry moves with the robot, the encoder reading and its
// sign, an optional coupled encoder of a neighbouring link, and the joint limits.
#include "platform/Arrays.h"
#include "platform/CObject.h"

#include <QString>

class JointHypothesis;
class Segment;

class JointVariable : public CObject
{
    DECLARE_SERIAL(JointVariable)

public:
    // Component codes: which parameter the joint value is added to.
    enum Component {
        NONE = 0,
        X = 1, Y = 2, Z = 3, Rx = 4, Ry = 5, Rz = 6,                    // SixDOFVector
        DH_ALPHA = 7, DH_A = 8, DH_D = 9, DH_THETA = 10,                // DHVector
        HR_ALPHA = 11, HR_BETA = 12, HR_L = 13, HR_M = 14, HR_THETA = 15 // HRVector
    };

    JointVariable() = default;
    // Copies every field except the parent: a copy belongs to whichever link holds it.
    JointVariable(const JointVariable& other);
    JointVariable& operator=(const JointVariable& other);

    void SetParent(Segment& parent) { Parent = &parent; }
    Segment* GetParent() const { return Parent; }

    // A joint of the model: it has a component and an encoder.
    bool IsVariable() const { return componentType != NONE && useEncoder != 0; }
    void SetComponentToTheta();
    void SetComponentToD();
    bool IsEncoderMinus() const { return encoderIsMinus == 1; }
    bool IsComponentAngular() const;
    bool IsComponentTheta() const { return componentType == DH_THETA || componentType == HR_THETA; }
    bool IsUsingAnotherEncoderAlso() const { return useAnotherEncoderAlso != 0; }

    // Limits are inclusive; a variable that is not a joint always passes.
    bool IsEncoderValueWithinLimits(const double& value) const;
    bool IsEncoderValueWithinLimits() const { return IsEncoderValueWithinLimits(encoderValue); }

    bool SetEncoderValue(const double& value);
    bool GetEncoderValue(double& value) const;

    // shift +/- encoder +/- coupled encoder; false only when there is no component. Inline: every link frame of
    // every forward kinematics run asks for it.
    bool ComputeComponentValue(double& value) const
    {
        if (componentType == NONE)
            return false;
        double v = shiftValue;
        if (useEncoder)
            v = encoderIsMinus ? v - encoderValue : v + encoderValue;
        double other = 0.0;
        // The coupled reading is the other link's raw encoder value, without its own sign or offset.
        if (useAnotherEncoderAlso && GetAnotherEncoderValue(anotherEncoderIndexOffset, other))
            v = anotherEncoderIsMinus ? v - other : v + other;
        value = v;
        return true;
    }
    QString GetComponentString() const;
    static QString ComponentString(int code);

    // Takes a joint-zero guess: the offset becomes the shift and the guess's direction the encoder's sign.
    // Nothing changes for a variable that is not a joint.
    void ApplyJointDiscoveryHypothesis(const JointHypothesis& hypothesis);

    // Report cells: component, shift, encoder sign and, when coupled, the coupling.
    void GetReport(CStringArray& cells) const;

    void Serialize(CArchive& ar) override;

    int componentType = NONE;
    int useEncoder = 1;
    double encoderValue = 0.0;
    double shiftValue = 0.0;
    int encoderIsMinus = 0;
    int useAnotherEncoderAlso = 0;
    int anotherEncoderIndexOffset = 0;
    int anotherEncoderIsMinus = 0;
    double spareValue = 0.0;
    double encoderLimitMin = -180.0;
    double encoderLimitMax = 180.0;

private:
    bool GetAnotherEncoderValue(int relative, double& value) const;

    Segment* Parent = nullptr;
};
