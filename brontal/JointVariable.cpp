/*
 * Holds the moving parameter of one link: sets which component moves, guards access to the encoder
 * reading, takes over joint-zero guesses, and reports and archives the settings. Most behaviour
 * hangs on IsVariable: without a component or an encoder, readings are neither stored nor returned
 * and guesses are ignored. A coupled encoder is reached through the parent link, which must
 * therefore be set before the coupling has an effect.
 */
#include "brontal/JointVariable.h"

#include "brontal/JointHypothesis.h"
#include "brontal/Segment.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"

IMPLEMENT_SERIAL(JointVariable, CObject, 0)

JointVariable::JointVariable(const JointVariable& other) : CObject()
{
    *this = other;
}

JointVariable& JointVariable::operator=(const JointVariable& other)
{
    componentType = other.componentType;
    useEncoder = other.useEncoder;
    encoderValue = other.encoderValue;
    shiftValue = other.shiftValue;
    encoderIsMinus = other.encoderIsMinus;
    useAnotherEncoderAlso = other.useAnotherEncoderAlso;
    anotherEncoderIndexOffset = other.anotherEncoderIndexOffset;
    anotherEncoderIsMinus = other.anotherEncoderIsMinus;
    spareValue = other.spareValue;
    encoderLimitMin = other.encoderLimitMin;
    encoderLimitMax = other.encoderLimitMax;
    return *this;
}

// Also switches the encoder on, since a component alone does not make the variable a joint.
void JointVariable::SetComponentToTheta()
{
    componentType = DH_THETA;
    useEncoder = 1;
}

void JointVariable::SetComponentToD()
{
    componentType = DH_D;
    useEncoder = 1;
}

bool JointVariable::IsComponentAngular() const
{
    // Lengths and NONE fall to the default: DH_THETA (10) is angular, DH_D (9) is not.
    switch (componentType) {
    case Rx: case Ry: case Rz: case DH_ALPHA: case DH_THETA: case HR_ALPHA: case HR_BETA: case HR_THETA:
        return true;
    default:
        return false;
    }
}

bool JointVariable::IsEncoderValueWithinLimits(const double& value) const
{
    if (!IsVariable())
        return true;
    // With the default limits of -180 and 180, a reading of 180 passes and 180.5 does not.
    return !(value < encoderLimitMin || value > encoderLimitMax);
}

// Stores the reading without testing the limits; a caller that cares asks
// IsEncoderValueWithinLimits itself.
bool JointVariable::SetEncoderValue(const double& value)
{
    if (!IsVariable())
        return false;
    encoderValue = value;
    return true;
}

bool JointVariable::GetEncoderValue(double& value) const
{
    if (!IsVariable())
        return false;
    value = encoderValue;
    return true;
}

// The parent resolves the relative index. On false, ComputeComponentValue leaves the coupled term
// out and still succeeds.
bool JointVariable::GetAnotherEncoderValue(int relative, double& value) const
{
    if (!Parent)
        return false;
    return Parent->GetEncoderValue(relative, value);
}

void JointVariable::ApplyJointDiscoveryHypothesis(const JointHypothesis& hypothesis)
{
    if (!IsVariable())
        return;
    // The guess replaces the old shift and is not added to it. With offset 90, a reversed encoder
    // and a reading of 30, the uncoupled component value becomes 90 - 30 = 60.
    shiftValue = hypothesis.Offset;
    encoderIsMinus = hypothesis.EncoderIsMinus ? 1 : 0;
}

QString JointVariable::ComponentString(int code)
{
    // Two conventions share the texts Alpha and THETA, so a text cannot be turned back into a
    // single code.
    switch (code) {
    case NONE: return QStringLiteral("NONE");
    case X: return QStringLiteral("X");
    case Y: return QStringLiteral("Y");
    case Z: return QStringLiteral("Z");
    case Rx: return QStringLiteral("Rx");
    case Ry: return QStringLiteral("Ry");
    case Rz: return QStringLiteral("Rz");
    case DH_ALPHA: return QStringLiteral("Alpha");
    case DH_A: return QStringLiteral("A");
    case DH_D: return QStringLiteral("D");
    case DH_THETA: return QStringLiteral("THETA");
    case HR_ALPHA: return QStringLiteral("Alpha");
    case HR_BETA: return QStringLiteral("Beta");
    case HR_L: return QStringLiteral("L");
    case HR_M: return QStringLiteral("M");
    case HR_THETA: return QStringLiteral("THETA");
    default: return QString();
    }
}

QString JointVariable::GetComponentString() const
{
    return ComponentString(componentType);
}

void JointVariable::GetReport(CStringArray& cells) const
{
    cells.Add(QorFormat(QStringLiteral("J: %s"), GetComponentString()));
    cells.Add(QorFormat(QStringLiteral("%f"), shiftValue));
    if (!IsVariable())
        cells.Add(QStringLiteral("NO ENCODER"));
    else
        cells.Add(encoderIsMinus ? QStringLiteral("MINUS") : QStringLiteral("PLUS"));
    // A row has three cells without coupling and five with it, so readers must not count on a
    // fixed width.
    if (useAnotherEncoderAlso) {
        cells.Add(QorFormat(QStringLiteral("INDEX( %d )"), anotherEncoderIndexOffset));
        cells.Add(anotherEncoderIsMinus ? QStringLiteral("MINUS") : QStringLiteral("PLUS"));
    }
}

void JointVariable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(3);
        // Loading must read in this same order; new fields go at the end under a higher version
        // byte.
        ar << componentType << encoderValue << shiftValue << encoderIsMinus << useAnotherEncoderAlso
           << anotherEncoderIndexOffset << anotherEncoderIsMinus << useEncoder << encoderLimitMin << encoderLimitMax
           << spareValue;
        return;
    }
    BYTE version = 0;
    ar >> version;
    ar >> componentType >> encoderValue >> shiftValue >> encoderIsMinus >> useAnotherEncoderAlso
       >> anotherEncoderIndexOffset >> anotherEncoderIsMinus;
    // Fields missing from an older record keep the object's present values; in a newly constructed
    // one these are encoder on and limits -180 to 180.
    if (version >= 1)
        ar >> useEncoder;
    if (version >= 2)
        ar >> encoderLimitMin >> encoderLimitMax;
    if (version >= 3)
        ar >> spareValue;
}
