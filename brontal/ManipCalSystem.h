#pragma once
// The equation system of a calibration solve: the residuals of every active pose for the variables the
// calibration registered, on the least-squares solver (Gauss-Newton or the direct search).
#include "brontal/ManipulatorCalibration.h"
#include "qorcore/math/SystemWithHookeJeeves.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <utility>
#include <vector>

class ManipCalPose;
class Manipulator;
class ManipulatorCalibration;

class ManipCalSystem : public SystemWithHookeJeeves
{
public:
    explicit ManipCalSystem(ManipulatorCalibration& calibration) : m_calibration(&calibration) {}

    // Writes the solver's variables into the model, evaluates every pose and lays out the residuals pose by
    // pose: x, y, z of the position residual, then (while the orientation weight is not 0, for poses with a
    // measured orientation) the weighted orientation residual.
    // Records every pose's link frames for the next Jacobian when that follows at the same x, which only an
    // evaluation of the solver's own residuals outside the direct search can be followed by.
    void Evaluate(double* residuals) override;
    int SolveHookeAndJeeves() override;

    // Forward differences with the solver's steps. A variable that moves only its own link k is differenced per
    // pose from the frame before link k and the part of the chain after it, both taken from one forward
    // kinematics of the pose, so that it costs one link instead of a whole chain for every pose. Joint
    // flexibilities (they act through the bending under load) and variables found in no link are differenced from
    // full evaluations. With mass on the arm every column is, once any of them needs it or a joint is flexible: an
    // evaluation under load then depends on the frames the one before it left behind. Taken at the x of the last
    // evaluation of the residuals (as the solver takes it, with the model otherwise unchanged), the columns start
    // from the frames that evaluation recorded for every pose rather than from a second forward kinematics.
    void Jacobian() override;

    // Off: every column from full evaluations of all poses.
    bool localColumns = true;

private:
    // Finds the link of each variable whose change stays local to that link; false when none is.
    bool MapLocalVariables();
    void LocalColumns();
    // True when link k's frame is the same for every pose: the moved frames of its variables are then built once.
    bool PoseIndependent(int k) const;
    // The residuals of one pose with link k's frame replaced by link, before being the frame of link k - 1 in the
    // part (null for the first link): position, then the weighted orientation.
    void LocalResiduals(const ManipCalPose& pose, int k, const Transform& link, const Transform* before,
                        bool orientation, double* residuals) const;
    // The frames recorded by the last evaluation belong to the current x and to every pose of the calibration.
    bool RecordedFramesUsable() const;

    ManipulatorCalibration* m_calibration;
    // Kept between iterations: per variable its link (-1: full evaluation), the variables with the parameters they
    // write, per link its variables, and per link the tool point and frame carried back into that link's frame for
    // the pose in hand.
    std::vector<int> m_variableLink;
    std::vector<std::pair<const double*, int>> m_byTarget;
    std::vector<std::vector<int>> m_linkVariables;
    std::vector<Vector> m_suffixPoint;
    std::vector<Transform> m_suffixFrame;
    // Per link: its frame is the same for every pose; per variable of such a link: the link's frame moved by it.
    std::vector<bool> m_poseIndependent;
    std::vector<Transform> m_movedFrame;
    // Every pose's link frames from the last evaluation, and the x it was run at (empty: none usable).
    ManipulatorCalibration::PoseFrames m_frames;
    std::vector<double> m_framesX;
    // The direct search takes no Jacobian: nothing reads the frames its evaluations would record.
    bool m_directSearch = false;
};
