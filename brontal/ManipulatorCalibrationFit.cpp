// The rough fit of the robot base that precedes a solve: with the base at the identity the computed tool tips are
// in robot-base coordinates, and the rigid transform that carries them onto the measured points is the base.
#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "qorcore/math/PointBestFitMatrix.h"

bool ManipulatorCalibration::BestFitToolTipsToNominals()
{
    Segment6DOF& base = m_model->GetBase();
    base.nominalValues.Zero();
    base.offsetValues.Zero();
    EvaluatePoses();

    PointBestFitMatrix fit;
    fit.parameters = optimizationParameters;
    fit.showProgress = showProgress ? 1 : 0;
    const Vector weights(1.0, 1.0, 1.0);
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        const ManipCalPose& pose = poses.Get(i);
        if (pose.Active)
            fit.AddPoint(pose.MeasuredPoint, pose.ComputedPoint, weights);
    }
    if (!fit.Solve())
        return false;

    Vector translation;
    Vector rotation;
    fit.transform.GetTranslationRotation(translation, rotation);
    base.nominalValues.Translation = translation;
    base.nominalValues.Rotation = rotation;
    EvaluatePoses();
    return true;
}
