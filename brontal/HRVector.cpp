/*
 * Implements one Hayati-Roberts parameter set: parameter sets are summed with +=, the joint's
 * value is put into one parameter, and ComputeTransform turns the five geometric parameters into a
 * transform. Flexibility is carried along and summed but does not enter that transform.
 */
#include "brontal/HRVector.h"

#include "brontal/JointVariable.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"

IMPLEMENT_SERIAL(HRVector, CObject, 0)

HRVector& HRVector::operator=(const HRVector& other)
{
    Alpha = other.Alpha;
    Beta = other.Beta;
    L = other.L;
    M = other.M;
    Theta = other.Theta;
    Flexibility = other.Flexibility;
    return *this;
}

HRVector& HRVector::operator+=(const HRVector& other)
{
    Alpha += other.Alpha;
    Beta += other.Beta;
    L += other.L;
    M += other.M;
    Theta += other.Theta;
    Flexibility += other.Flexibility;
    return *this;
}

void HRVector::Scale(const double& factor)
{
    L *= factor;
    M *= factor;
}

bool HRVector::SetJointComponentValue(const JointVariable& joint)
{
    // Relies on the five codes being consecutive. On false, here or when the joint yields no
    // value, the parameters are unchanged.
    if (joint.componentType < JointVariable::HR_ALPHA || joint.componentType > JointVariable::HR_THETA)
        return false;
    double value = 0.0;
    if (!joint.ComputeComponentValue(value))
        return false;
    switch (joint.componentType) {
    case JointVariable::HR_ALPHA: Alpha = value; break;
    case JointVariable::HR_BETA: Beta = value; break;
    case JointVariable::HR_L: L = value; break;
    case JointVariable::HR_M: M = value; break;
    // The range check above leaves only HR_THETA for this case.
    default: Theta = value; break;
    }
    return true;
}

void HRVector::ComputeTransform(Transform& transform) const
{
    transform.SetHayatiRoberts(Alpha, Beta, L, M, Theta);
}

void HRVector::GetAsStrings(CStringArray& cells) const
{
    for (double v : { Alpha, Beta, L, M, Theta, Flexibility.z, Flexibility.x, Flexibility.y })
        cells.Add(QorFormat(QStringLiteral("%f"), v));
}

void HRVector::Zero()
{
    Alpha = Beta = L = M = Theta = 0.0;
    Flexibility.Zero();
}

void HRVector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1) << Alpha << Beta << L << M << Theta << Flexibility.x << Flexibility.y << Flexibility.z;
        return;
    }
    BYTE version = 0;
    ar >> version >> Alpha >> Beta >> L >> M >> Theta;
    // Version 0 archives hold a single flexibility value, the z component; version 1, the one
    // written now, holds x, y and z.
    if (version == 0)
        ar >> Flexibility.z;
    else
        ar >> Flexibility.x >> Flexibility.y >> Flexibility.z;
}
