#include "brontal/ManipCalSystem.h"

#include "brontal/ManipulatorCalibration.h"
#include "qorcore/math/GenVec.h"

void ManipCalSystem::Evaluate(double* residuals)
{
    ManipulatorCalibration& cal = *m_calibration;
    GenVec values(n, 1);
    for (int i = 0; i < n; ++i)
        values[i] = x[i];
    cal.Variables().SetVariables(values);
    cal.EvaluatePoses();

    const int equations = cal.GetEquationCount();
    int k = 0;
    auto put = [&](double v) {
        if (k >= equations)
            AfxThrowInvalidArgException();
        residuals[k++] = v;
    };
    for (quint64 i = 0; i < cal.poses.GetSize(); ++i) {
        const ManipCalPose& pose = cal.poses.Get(i);
        if (!pose.Active)
            continue;
        put(pose.PositionResidual.x);
        put(pose.PositionResidual.y);
        put(pose.PositionResidual.z);
        if (pose.OrientationMeasured && cal.orientationWeight != 0.0) {
            put(pose.OrientationResidual.x * cal.orientationWeight);
            put(pose.OrientationResidual.y * cal.orientationWeight);
            put(pose.OrientationResidual.z * cal.orientationWeight);
        }
    }
}
