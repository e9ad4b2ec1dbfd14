/*
 * Copies, rescales and stores the settings of an inverse-kinematics solve. Each operation handles
 * the nested solver settings together with the three values held here.
 */
#include "brontal/ManipulatorInverseSolverParameters.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(ManipulatorInverseSolverParameters, CObject, 0)

ManipulatorInverseSolverParameters::ManipulatorInverseSolverParameters(
    const ManipulatorInverseSolverParameters& other)
    : CObject()
{
    *this = other;
}

ManipulatorInverseSolverParameters&
ManipulatorInverseSolverParameters::operator=(const ManipulatorInverseSolverParameters& other)
{
    Optimization = other.Optimization;
    positionTolerance = other.positionTolerance;
    orientationToleranceDeg = other.orientationToleranceDeg;
    orientationWeight = other.orientationWeight;
    return *this;
}

void ManipulatorInverseSolverParameters::Scale(const double& factor)
{
    // The weight grows with the lengths to keep the balance of the residuals: with factor 25.4 an
    // error of 1 inch becomes 25.4 mm, and 1 degree at weight 1.0 then also counts 25.4.
    Optimization.Scale(factor);
    positionTolerance *= factor;
    orientationWeight *= factor;
}

void ManipulatorInverseSolverParameters::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << positionTolerance << orientationToleranceDeg << orientationWeight;
    } else {
        // The version byte must be read to reach the values behind it; nothing here branches on
        // it.
        BYTE version = 0;
        ar >> version >> positionTolerance >> orientationToleranceDeg >> orientationWeight;
    }
    Optimization.Serialize(ar);
}
