#pragma once
// Settings of an inverse-kinematics solve: the solver's own settings plus the accepted position and orientation
// errors and the weight of the orientation residuals against the position residuals.
#include "platform/CObject.h"
#include "qorcore/math/OptimizationParameters.h"

class ManipulatorInverseSolverParameters : public CObject
{
    DECLARE_SERIAL(ManipulatorInverseSolverParameters)

public:
    ManipulatorInverseSolverParameters() = default;
    ManipulatorInverseSolverParameters(const ManipulatorInverseSolverParameters& other);
    ManipulatorInverseSolverParameters& operator=(const ManipulatorInverseSolverParameters& other);

    // Scales the length settings (the solver's, the position tolerance) and the orientation weight; callers pass
    // 25.4 to turn the inch defaults into millimetres. The orientation tolerance is an angle and stays.
    void Scale(const double& factor);

    void Serialize(CArchive& ar) override;

    OptimizationParameters Optimization;
    double positionTolerance = 0.1;
    double orientationToleranceDeg = 0.1;
    double orientationWeight = 1.0;
};
