#pragma once
// The equation system of a calibration solve: the residuals of every active pose for the variables the
// calibration registered, on the least-squares solver (Gauss-Newton or the direct search).
#include "qorcore/math/SystemWithHookeJeeves.h"

class ManipulatorCalibration;

class ManipCalSystem : public SystemWithHookeJeeves
{
public:
    explicit ManipCalSystem(ManipulatorCalibration& calibration) : m_calibration(&calibration) {}

    // Writes the solver's variables into the model, evaluates every pose and lays out the residuals pose by
    // pose: x, y, z of the position residual, then (while the orientation weight is not 0, for poses with a
    // measured orientation) the weighted orientation residual.
    void Evaluate(double* residuals) override;

private:
    ManipulatorCalibration* m_calibration;
};
