#pragma once
// Inverse kinematics as a least-squares system: six residuals (tool position error in mm, orientation error in
// degrees times the orientation weight, both in the base frame) in the joint values of the model. The model keeps
// one between solves so that the work arrays are not rebuilt; Setup starts each solve afresh.
#include "qorcore/math/GenVec.h"
#include "qorcore/math/SystemSolver.h"
#include "qorcore/math/Transform.h"

#include <array>
#include <vector>

class Manipulator;
class ManipulatorInverseSolverParameters;

class ManipulatorInverseKinematicsSystem : public SystemSolver
{
public:
    ManipulatorInverseKinematicsSystem(Manipulator& model, ManipulatorInverseSolverParameters& settings);

    // Sizes the system, starts it at the model's joint values and sets the goal (ToolInBase to reach).
    bool Setup(const Transform& goal);

    void Evaluate(double* residuals) override;
    // Analytic when every joint turns its link about its Z axis and none is coupled; numeric otherwise.
    void Jacobian() override;

    Manipulator* Model;
    ManipulatorInverseSolverParameters* Settings;
    GenVec StartJointValues;
    Transform Goal;
    Transform GoalInverse;
    double PositionError = 0.0;
    double OrientationError = 0.0;

private:
    bool m_analytic = false;
    // The joints and residuals of the last evaluation, valid from the first evaluation after Setup.
    bool m_lastXValid = false;
    std::vector<double> m_lastX;
    std::array<double, 6> m_lastResiduals{};
};
