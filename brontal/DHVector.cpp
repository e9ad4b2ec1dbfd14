/*
 * Holds the four Denavit-Hartenberg parameters of a link together with its flexibility, and turns
 * the parameters into a transform. Values arrive by assignment, by adding another vector, from a
 * joint variable or from an archive. ComputeTransform uses only the four parameters, so the
 * flexibility has no effect on its result.
 */
#include "brontal/DHVector.h"

#include "brontal/JointVariable.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"

IMPLEMENT_SERIAL(DHVector, CObject, 0)

DHVector& DHVector::operator=(const DHVector& other)
{
    Alpha = other.Alpha;
    A = other.A;
    D = other.D;
    Theta = other.Theta;
    Flexibility = other.Flexibility;
    return *this;
}

DHVector& DHVector::operator+=(const DHVector& other)
{
    Alpha += other.Alpha;
    A += other.A;
    D += other.D;
    Theta += other.Theta;
    Flexibility += other.Flexibility;
    return *this;
}

// Changes the length unit: angles stay, and flexibility scales inversely. With factor 1000, A =
// 0.5 becomes 500 and flexibility is multiplied by 0.001. The threshold keeps the reciprocal away
// from division by zero.
void DHVector::Scale(const double& factor)
{
    A *= factor;
    D *= factor;
    if (factor > 1e-6)
        Flexibility.Scale(1.0 / factor);
}

// On false the vector is unchanged, since the value is assigned only after both checks pass.
bool DHVector::SetJointComponentValue(const JointVariable& joint)
{
    if (joint.componentType < JointVariable::DH_ALPHA || joint.componentType > JointVariable::DH_THETA)
        return false;
    double value = 0.0;
    if (!joint.ComputeComponentValue(value))
        return false;
    switch (joint.componentType) {
    case JointVariable::DH_ALPHA: Alpha = value; break;
    case JointVariable::DH_A: A = value; break;
    case JointVariable::DH_D: D = value; break;
    default: Theta = value; break;
    }
    return true;
}

void DHVector::ComputeTransform(Transform& transform) const
{
    transform.SetDenavitHartenberg(Alpha, A, D, Theta);
}

// Flexibility goes out as z, x, y here, unlike the x, y, z order in Serialize.
void DHVector::GetAsStrings(CStringArray& cells) const
{
    for (double v : { Alpha, A, D, Theta, Flexibility.z, Flexibility.x, Flexibility.y })
        cells.Add(QorFormat(QStringLiteral("%f"), v));
}

void DHVector::Zero()
{
    Alpha = A = D = Theta = 0.0;
    Flexibility.Zero();
}

void DHVector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(2) << Alpha << A << D << Theta << Flexibility.x << Flexibility.y << Flexibility.z;
        return;
    }
    BYTE version = 0;
    ar >> version >> Alpha >> A >> D >> Theta;
    // Version 1 holds only z, and version 0 no flexibility at all; components not read keep their
    // values.
    if (version == 1)
        ar >> Flexibility.z;
    else if (version >= 2)
        ar >> Flexibility.x >> Flexibility.y >> Flexibility.z;
}
