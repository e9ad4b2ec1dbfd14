#include "brontal/ManipulatorInverseKinematicsSystem.h"

#include "brontal/LinkFrameCache.h"
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseSolverParameters.h"

#include <algorithm>

ManipulatorInverseKinematicsSystem::ManipulatorInverseKinematicsSystem(Manipulator& model,
                                                                       ManipulatorInverseSolverParameters& settings)
    : Model(&model), Settings(&settings)
{
    showProgress = 0;
    // Near the answer the last step's trials are refused by the x-change test whatever their residuals; each would
    // cost a forward kinematics run.
    skipTrialsTheXChangeRejects = true;
}

bool ManipulatorInverseKinematicsSystem::Setup(const Transform& goal)
{
    SetParameters(Settings->Optimization, 0);
    Model->GetJointValues(StartJointValues);
    const int joints = StartJointValues.GetSize();
    if (!Prepare(6, joints))
        return false;
    for (int i = 0; i < joints; ++i) {
        x[i] = StartJointValues[i];
        dx[i] = Settings->Optimization.AngDelta;
    }
    m_lastXValid = false;
    Goal = goal;
    GoalInverse = !goal;
    m_analytic = !Model->HasNonThetaJointVariables() && !Model->HasCoupledJointVariables();
    return true;
}

void ManipulatorInverseKinematicsSystem::Evaluate(double* residuals)
{
    // The solve ends with an evaluation at the x its last accepted step was evaluated at: the model's frames and
    // the residuals of that evaluation are still those of this x.
    if (m_lastXValid
        && std::equal(x, x + n, m_lastX.begin(), [](double a, double b) { return LinkFrameCache::SameBits(a, b); })) {
        std::copy(m_lastResiduals.begin(), m_lastResiduals.end(), residuals);
        return;
    }
    Model->SetJointValues(x, n);
    Model->ForwardKinematics();

    Transform error;
    error.Multiply(GoalInverse, Model->ToolInBase);
    // The error is a turn of a few thousandths of a degree at most near the answer, and the angle read from it
    // below comes from the trace, where a last-bit change of the diagonal shows. The trigonometric functions
    // round the cosines of such small angles to 1, which keeps the residuals as they have always been.
    error.NormalizeThroughAngleValues();
    Vector dp;
    Goal.MultiplyRot(error.GetTranslation(), &dp);
    Vector rotation;
    error.GetRotationDeltasAsAngleAxisDeg(rotation);
    Vector da;
    Goal.MultiplyRot(rotation, &da);

    PositionError = dp.Length();
    OrientationError = da.Length();
    const double w = Settings->orientationWeight;
    residuals[0] = dp.x;
    residuals[1] = dp.y;
    residuals[2] = dp.z;
    residuals[3] = da.x * w;
    residuals[4] = da.y * w;
    residuals[5] = da.z * w;
    m_lastX.assign(x, x + n);
    std::copy(residuals, residuals + 6, m_lastResiduals.begin());
    m_lastXValid = true;
}

void ManipulatorInverseKinematicsSystem::Jacobian()
{
    if (!m_analytic) {
        SystemSolver::Jacobian();
        return;
    }
    // The frames of the last evaluation are those at the current variables. The gravity deflection's own
    // dependence on the joints is left out: it is small and the trial steps of the solver absorb it.
    double** rows = svd.A;
    const int equations = m;
    const int variables = n;
    Model->GetJacobianInBase(rows);
    const double w = Settings->orientationWeight;
    for (int r = 3; r < 6; ++r)
        for (int c = 0; c < variables; ++c)
            rows[r][c] *= w;
    // With more joints than six equations the system is padded with rows that stay zero.
    for (int r = 6; r < equations; ++r)
        for (int c = 0; c < variables; ++c)
            rows[r][c] = 0.0;
}
