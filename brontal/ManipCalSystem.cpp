#include "brontal/ManipCalSystem.h"

#include "brontal/LinkFrameCache.h"
#include "brontal/ManipulatorCalibration.h"
#include "qorcore/math/GenVec.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <utility>

void ManipCalSystem::Evaluate(double* residuals)
{
    ManipulatorCalibration& cal = *m_calibration;
    cal.Variables().SetVariables(x, n);
    // The frames of an evaluation of rhs serve the next Jacobian when it is taken at the same x, as the solver
    // takes it. The difference columns evaluate into another array at a moved x; they leave the frames recorded
    // before them, which still belong to the x they were recorded at.
    // Every evaluation starts each pose's links from the joint angles the last recording computed: a link none of
    // whose parameters moved since turns its pose's joint by the same angle.
    const bool record = localColumns && !m_directSearch && residuals == rhs;
    if (record) {
        m_framesX.clear();
        cal.EvaluatePoses(&m_frames, &m_frames);
        m_framesX.assign(x, x + n);
    } else {
        cal.EvaluatePoses(nullptr, &m_frames);
    }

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

int ManipCalSystem::SolveHookeAndJeeves()
{
    m_directSearch = true;
    const auto restore = qScopeGuard([this] { m_directSearch = false; });
    return SystemWithHookeJeeves::SolveHookeAndJeeves();
}

void ManipCalSystem::Jacobian()
{
    if (!localColumns || !MapLocalVariables()) {
        SystemWithHookeJeeves::Jacobian();
        return;
    }
    for (int i = 0; i < n; ++i)
        if (m_variableLink[size_t(i)] < 0 && !DifferenceColumn(i))
            return;
    LocalColumns();
    UpdateProgressBar(n);
}

bool ManipCalSystem::RecordedFramesUsable() const
{
    // Only evaluations of rhs record, each with its own x, so the x tells. Evaluations elsewhere since (the columns
    // from full evaluations) change no frame at this x: without load a pose's frames follow from x and its joints
    // alone, and under load no such column is taken beside local ones.
    if (m_framesX.size() != size_t(n))
        return false;
    for (int i = 0; i < n; ++i)
        if (!LinkFrameCache::SameBits(m_framesX[size_t(i)], x[i]))
            return false;
    const ManipulatorCalibration& cal = *m_calibration;
    return m_frames.links == cal.Model().GetSegmentCount()
           && m_frames.link.size() == size_t(cal.poses.GetSize()) * size_t(m_frames.links);
}

bool ManipCalSystem::PoseIndependent(int k) const
{
    // Joint values reach the links between base and tool only; a coupled joint reads another link's encoder.
    const Manipulator& model = m_calibration->Model();
    const bool endLink = k == 0 || k == model.GetSegmentCount() - 1;
    return endLink && !model.GetSegment(k).JointVar.useAnotherEncoderAlso;
}

bool ManipCalSystem::MapLocalVariables()
{
    ManipulatorCalibration& cal = *m_calibration;
    const Manipulator& model = cal.Model();
    const ManipCalVariableManager& variables = cal.Variables();
    const int links = model.GetSegmentCount();
    // Forward kinematics needs a chain of two links; the local columns fill exactly the rows Evaluate fills.
    if (links < 2 || variables.GetSize() != n || cal.GetEquationCount() != GetActualEquationCount())
        return false;

    // With mass on the arm a flexible joint bends under the load, and the bend depends on the whole chain.
    bool mass = model.ToolLoad.Mass != 0.0;
    bool flexible = false;
    for (int k = 0; k < links; ++k) {
        const Segment& segment = model.GetSegment(k);
        mass = mass || segment.JointMass != 0.0 || segment.LinkMass != 0.0;
        Vector flexibility;
        segment.GetCurrentFlexibilityValue(flexibility);
        flexible = flexible || !flexibility.IsZero();
    }
    for (quint64 p = 0; p < cal.poses.GetSize() && !mass; ++p) {
        const ManipCalPose& pose = cal.poses.Get(p);
        mass = pose.OwnToolLoadUsed && pose.OwnToolLoad->Mass != 0.0;
    }
    if (mass && flexible)
        return false;

    // The variables ordered by the parameter they write: finding a link's parameters among them and telling
    // whether two variables share one take a search instead of a pass over all variables.
    m_byTarget.clear();
    for (int i = 0; i < n; ++i)
        m_byTarget.emplace_back(variables.Get(i).Target, i);
    // std::less orders pointers into unrelated parameters, which < does not promise.
    const auto byTarget = [](const std::pair<const double*, int>& a, const std::pair<const double*, int>& b) {
        return std::less<const double*>()(a.first, b.first);
    };
    std::sort(m_byTarget.begin(), m_byTarget.end(), byTarget);
    const auto sameTarget = [&](const double* target) {
        return std::equal_range(m_byTarget.begin(), m_byTarget.end(), std::pair<const double*, int>(target, 0),
                                byTarget);
    };

    m_variableLink.assign(size_t(n), -1);
    ManipCalVariableManager found;
    for (int k = 0; k < links; ++k) {
        for (int mode = 1; mode <= 3; ++mode) {
            found.Clear();
            model.GetSegment(k).ExtractVariables(mode, found);
            for (int e = 0; e < found.GetSize(); ++e) {
                const auto [first, last] = sameTarget(found.Get(e).Target);
                for (auto it = first; it != last; ++it)
                    m_variableLink[size_t(it->second)] = k;
            }
        }
    }
    bool anyLocal = false;
    for (int i = 0; i < n; ++i) {
        const ManipCalVariableManager::CalVarPointer& entry = variables.Get(i);
        // A flexibility only acts through the deflection step; two entries on one parameter overwrite each
        // other in Evaluate. Both keep the full evaluation.
        bool local = m_variableLink[size_t(i)] >= 0 && !entry.OneSided;
        if (local) {
            const auto [first, last] = sameTarget(entry.Target);
            local = last - first == 1;
        }
        if (!local) {
            // Under load, a full evaluation between the local columns would differ from the plain sequence of
            // evaluations: the loading reads the base frame the previous run left behind.
            if (mass)
                return false;
            m_variableLink[size_t(i)] = -1;
        }
        anyLocal = anyLocal || local;
    }
    if (!anyLocal)
        return false;

    m_linkVariables.resize(size_t(links));
    for (std::vector<int>& list : m_linkVariables)
        list.clear();
    for (int i = 0; i < n; ++i)
        if (m_variableLink[size_t(i)] >= 0)
            m_linkVariables[size_t(m_variableLink[size_t(i)])].push_back(i);
    return true;
}

void ManipCalSystem::LocalResiduals(const ManipCalPose& pose, int k, const Transform& link, const Transform* before,
                                    bool orientation, double* residuals) const
{
    const ManipulatorCalibration& cal = *m_calibration;
    const Vector inLink = link * m_suffixPoint[size_t(k)];
    const Vector position = (before ? *before * inLink : inLink) - pose.MeasuredPoint;
    residuals[0] = position.x;
    residuals[1] = position.y;
    residuals[2] = position.z;
    if (!orientation)
        return;
    Transform tool;
    tool.Multiply(link, m_suffixFrame[size_t(k)]);
    if (before)
        tool.Multiply(*before, tool);
    tool.Normalize();
    const Vector rotation = pose.OrientationResidualFor(tool);
    residuals[3] = rotation.x * cal.orientationWeight;
    residuals[4] = rotation.y * cal.orientationWeight;
    residuals[5] = rotation.z * cal.orientationWeight;
}

void ManipCalSystem::LocalColumns()
{
    ManipulatorCalibration& cal = *m_calibration;
    Manipulator& model = cal.Model();
    ManipCalVariableManager& variables = cal.Variables();
    const int links = model.GetSegmentCount();
    const int actual = GetActualEquationCount();

    int lowest = 0;
    while (m_linkVariables[size_t(lowest)].empty())
        ++lowest;
    int localCount = 0;
    for (int i = 0; i < n; ++i) {
        if (m_variableLink[size_t(i)] < 0)
            continue;
        ++localCount;
        for (int j = actual; j < m; ++j)
            svd.A[j][i] = 0.0;
    }

    variables.SetVariables(x, n);
    GenVec rememberedJoints;
    model.GetJointValues(rememberedJoints);
    m_suffixPoint.resize(size_t(links));
    m_suffixFrame.resize(size_t(links));

    // The frames of the links no joint value reaches, moved by each of their variables, are the same for every
    // pose: built once here instead of twice per pose and variable.
    m_poseIndependent.assign(size_t(links), false);
    m_movedFrame.resize(size_t(n));
    for (int k = 0; k < links; ++k) {
        Segment& segment = model.GetSegment(k);
        if (m_linkVariables[size_t(k)].empty() || !PoseIndependent(k))
            continue;
        m_poseIndependent[size_t(k)] = true;
        for (int i : m_linkVariables[size_t(k)]) {
            double* target = variables.Get(i).Target;
            *target = x[i] + dx[i];
            segment.ComputeSegmentToPrevious();
            m_movedFrame[size_t(i)] = segment.segmentToPrevious;
            *target = x[i];
        }
        segment.ComputeSegmentToPrevious();
    }
    // The last evaluation's forward kinematics of every pose, when it was run at this x on this model.
    const bool recorded = RecordedFramesUsable();
    const GenVec* lastJoints = nullptr;
    int row = 0;
    Transform keptCopy;
    double unmoved[6];
    double moved[6];
    for (quint64 p = 0; p < cal.poses.GetSize() && !Cancelled(); ++p) {
        const ManipCalPose& pose = cal.poses.Get(p);
        if (!pose.Active)
            continue;
        // Poses measured at one robot position share one forward-kinematics run, as in the evaluation. The
        // recorded frames only need the joint values, for the links the variables move.
        if (!lastJoints || pose.JointValues != *lastJoints) {
            model.SetJointValues(pose.JointValues);
            // The moves of a link's other parameters turn it by the joint angle the last recording computed.
            m_frames.RestoreJointAngles(model, p);
            if (!recorded)
                model.ForwardKinematics();
            lastJoints = &pose.JointValues;
        }
        const Transform* linkFrame = recorded ? &m_frames.link[size_t(p) * size_t(links)] : nullptr;
        const Transform* partFrame = recorded ? &m_frames.part[size_t(p) * size_t(links)] : nullptr;
        auto ownFrame = [&](int k) -> const Transform& {
            return linkFrame ? linkFrame[k] : model.GetSegment(k).segmentToPrevious;
        };
        auto frameBefore = [&](int k) -> const Transform* {
            if (k == 0)
                return nullptr;
            return partFrame ? &partFrame[k - 1] : &model.GetSegment(k - 1).segmentToPart;
        };
        const bool orientation = pose.OrientationMeasured && cal.orientationWeight != 0.0;
        const int rows = orientation ? 6 : 3;

        // The tool point and the tool frame carried back link by link into the frame of each link.
        m_suffixPoint[size_t(links - 1)] = pose.ToolPoint;
        m_suffixFrame[size_t(links - 1)].SetIdentity();
        for (int k = links - 1; k > lowest; --k) {
            const Transform& link = ownFrame(k);
            m_suffixPoint[size_t(k - 1)] = link * m_suffixPoint[size_t(k)];
            if (orientation)
                m_suffixFrame[size_t(k - 1)].Multiply(link, m_suffixFrame[size_t(k)]);
        }

        for (int k = lowest; k < links; ++k) {
            if (m_linkVariables[size_t(k)].empty())
                continue;
            Segment& segment = model.GetSegment(k);
            const bool independent = m_poseIndependent[size_t(k)];
            // The link's own frame for this pose, as the forward kinematics left it: put back after the moves. A
            // recorded frame stays as it is; the model's own is overwritten by the moves and read from a copy.
            const Transform* kept = &ownFrame(k);
            if (!linkFrame && !independent) {
                keptCopy = *kept;
                kept = &keptCopy;
            }
            const Transform* before = frameBefore(k);
            LocalResiduals(pose, k, *kept, before, orientation, unmoved);
            for (int i : m_linkVariables[size_t(k)]) {
                if (independent) {
                    LocalResiduals(pose, k, m_movedFrame[size_t(i)], before, orientation, moved);
                } else {
                    double* target = variables.Get(i).Target;
                    *target = x[i] + dx[i];
                    segment.ComputeSegmentToPrevious();
                    LocalResiduals(pose, k, segment.segmentToPrevious, before, orientation, moved);
                    *target = x[i];
                }
                for (int r = 0; r < rows; ++r)
                    svd.A[row + r][i] = (moved[r] - unmoved[r]) / dx[i];
            }
            if (!independent)
                segment.segmentToPrevious = *kept;
        }
        row += rows;
    }
    model.SetJointValues(rememberedJoints);
    evaluationCount += localCount;
}
