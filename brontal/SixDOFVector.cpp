/*
 * Keeps a frame as two vectors and converts it to and from a Transform. A joint can overwrite one
 * of the six numbers before ComputeTransform builds the matrix. The vectors are copied, added and
 * zeroed together, but scaled differently.
 */
#include "brontal/SixDOFVector.h"

#include "brontal/JointVariable.h"
#include "platform/CArchive.h"

IMPLEMENT_SERIAL(SixDOFVector, CObject, 0)

SixDOFVector& SixDOFVector::operator=(const SixDOFVector& other)
{
    Translation = other.Translation;
    Rotation = other.Rotation;
    return *this;
}

SixDOFVector& SixDOFVector::operator+=(const SixDOFVector& other)
{
    Translation += other.Translation;
    Rotation += other.Rotation;
    return *this;
}

void SixDOFVector::Scale(const double& factor)
{
    // A change of length unit leaves angles as they are, so Rotation is not touched.
    Translation.Scale(factor);
}

void SixDOFVector::Set(const Transform& transform)
{
    transform.GetTranslationRotation(Translation, Rotation);
}

void SixDOFVector::ComputeTransform(Transform& transform) const
{
    transform.SetTranslationRotation(Translation, Rotation);
}

bool SixDOFVector::SetJointComponentValue(const JointVariable& joint)
{
    // Relies on X to Rz being consecutive; the default branch below then can only mean Rz.
    if (joint.componentType < JointVariable::X || joint.componentType > JointVariable::Rz)
        return false;
    // The value goes to a local first, so a failed computation leaves the vector unchanged.
    double value = 0.0;
    if (!joint.ComputeComponentValue(value))
        return false;
    switch (joint.componentType) {
    case JointVariable::X: Translation.x = value; break;
    case JointVariable::Y: Translation.y = value; break;
    case JointVariable::Z: Translation.z = value; break;
    case JointVariable::Rx: Rotation.x = value; break;
    case JointVariable::Ry: Rotation.y = value; break;
    default: Rotation.z = value; break;
    }
    return true;
}

void SixDOFVector::Zero()
{
    Translation.Zero();
    Rotation.Zero();
}

void SixDOFVector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << Translation.x << Translation.y << Translation.z << Rotation.x << Rotation.y << Rotation.z;
        return;
    }
    BYTE version = 0;
    ar >> version >> Translation.x >> Translation.y >> Translation.z >> Rotation.x >> Rotation.y >> Rotation.z;
}
