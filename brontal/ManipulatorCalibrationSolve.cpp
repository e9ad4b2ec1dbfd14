// The solve of a calibration: pose evaluation, the run on the least-squares solver, the base and tool modes, the
// nominal pull and the random restart of the variables.
#include "brontal/BrontalLibrary.h"
#include "brontal/ManipCalSystem.h"
#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/RandomDataGenerator.h"

#include <mutex>

namespace {

bool sameLoad(const ManipulatorDeflection& a, const ManipulatorDeflection& b)
{
    return a.Mass == b.Mass && a.CG == b.CG;
}

} // namespace

int ManipulatorCalibration::GetEquationCount() const
{
    int count = 0;
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        const ManipCalPose& pose = poses.Get(i);
        if (!pose.Active)
            continue;
        count += 3;
        if (pose.OrientationMeasured && orientationWeight != 0.0)
            count += 3;
    }
    return count;
}

void ManipulatorCalibration::EvaluatePoses()
{
    EvaluatePoses(nullptr);
}

void ManipulatorCalibration::PoseFrames::RestoreJointAngles(Manipulator& model, quint64 pose) const
{
    const int count = model.GetSegmentCount();
    if (count != links || angle.size() < size_t(pose + 1) * size_t(links))
        return;
    const LinkFrameCache::SineCosine::Entry* kept = &angle[size_t(pose) * size_t(links)];
    for (int k = 0; k < links; ++k)
        model.GetSegment(k).RestoreJointAngle(kept[k]);
}

void ManipulatorCalibration::EvaluatePoses(PoseFrames* record, const PoseFrames* earlier)
{
    Manipulator& model = *m_model;
    const int links = model.GetSegmentCount();
    const size_t frames = size_t(poses.GetSize()) * size_t(links);
    // Another model or other poses than earlier's: its angles belong to other links and poses. They would still
    // be right for their own angles, but would hardly ever be asked for.
    if (earlier && (earlier->links != links || earlier->angle.size() != frames))
        earlier = nullptr;
    if (record) {
        record->links = links;
        record->link.resize(frames);
        record->part.resize(frames);
        record->angle.resize(frames);
    }
    GenVec rememberedJoints;
    model.GetJointValues(rememberedJoints);
    const ManipulatorDeflection rememberedLoad(model.ToolLoad);

    GenVec lastJoints;
    ManipulatorDeflection lastLoad;
    DoubleArray positions;
    DoubleArray orientations;
    double largest = 0.0;
    const ManipCalPose* worst = nullptr;
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        ManipCalPose& pose = poses.Get(i);
        const ManipulatorDeflection& load = pose.OwnToolLoadUsed ? *pose.OwnToolLoad : rememberedLoad;
        // Poses measured at one robot position share one forward-kinematics run.
        if (pose.JointValues != lastJoints || !sameLoad(load, lastLoad)) {
            model.SetJointValues(pose.JointValues);
            model.SetToolLoad(load);
            if (earlier)
                earlier->RestoreJointAngles(model, i);
            model.ForwardKinematics();
            lastJoints = pose.JointValues;
            lastLoad = load;
        }
        if (record) {
            Transform* link = &record->link[size_t(i) * size_t(links)];
            Transform* part = &record->part[size_t(i) * size_t(links)];
            LinkFrameCache::SineCosine::Entry* angle = &record->angle[size_t(i) * size_t(links)];
            for (int k = 0; k < links; ++k) {
                const Segment& segment = model.GetSegment(k);
                link[k] = segment.segmentToPrevious;
                part[k] = segment.segmentToPart;
                segment.SaveJointAngle(angle[k]);
            }
        }
        pose.ComputedPoint = model.ToolInPart * pose.ToolPoint;
        pose.PositionResidual = pose.ComputedPoint - pose.MeasuredPoint;
        if (pose.OrientationMeasured)
            pose.OrientationResidual = pose.OrientationResidualFor(model.ToolInPart);
        pose.ComputedToolTransform = model.ToolInPart;
        if (pose.Active) {
            const double length = pose.PositionResidual.Length();
            positions.Add(length);
            if (length > largest) {
                largest = length;
                worst = &pose;
            }
            if (pose.OrientationMeasured)
                orientations.Add(pose.OrientationResidual.Length());
        }
    }
    posRMS = positions.RMS();
    posAvg = positions.AverageAbs();
    posMax = positions.AbsMax();
    // The jobs of a multi-start search hold copies of one calibration whose pose names share their text: only a
    // name that changes is assigned, so that the jobs do not keep writing the text's shared reference count.
    if (!worst)
        worstPoseName = QString();
    else if (worstPoseName != worst->Name)
        worstPoseName = worst->Name;
    orientRMS = orientations.RMS();
    orientAvg = orientations.AverageAbs();
    orientMax = orientations.AbsMax();

    // The model's joints and load come back; its frames keep the last evaluated pose.
    model.SetJointValues(rememberedJoints);
    model.SetToolLoad(rememberedLoad);
}

void ManipulatorCalibration::ApplyBaseAndToolDOFToManip()
{
    Segment6DOF& base = m_model->GetBase();
    for (SixDOFFlags* flags : { &base.fullCalFlags, &base.driftCalFlags, &base.customCalFlags })
        flags->SetAll(baseCalMode == 1);
    Segment6DOF& tool = m_model->GetTool();
    for (SixDOFFlags* flags : { &tool.fullCalFlags, &tool.driftCalFlags, &tool.customCalFlags }) {
        if (toolCalMode == 1)
            flags->SetAll(true);
        else if (toolCalMode == 2)
            flags->SetXYZOnly();
        else
            flags->SetAll(false);
    }
}

bool ManipulatorCalibration::RunCalibration(bool directSearch, bool largestResidual)
{
    ApplyBaseAndToolDOFToManip();
    m_variables.Clear();
    m_model->ExtractCalibrationVariables(robotCalMode, m_variables);
    const int equations = GetEquationCount();
    const int variables = m_variables.GetSize();
    equationCount = equations;
    variableCount = variables;

    // Nothing to solve from, or fewer equations than unknowns: the run fails and the model stays as it was.
    if (equations == 0 || variables > equations) {
        EvaluatePoses();
        robustness = 0.0;
        return false;
    }
    if (variables == 0) {
        EvaluatePoses();
        if (copyComputedPointsToNominals)
            PullMeasuredValuesFromPoses();
        GetRangeOfMotion(rangeOfMotion);
        robustness = 0.0;
        return true;
    }

    ManipCalSystem system(*this);
    system.minimizeLargestResidual = largestResidual;
    system.showProgress = showProgress ? 1 : 0;
    system.clearStopNowAtStart = clearStopNowAtSolveStart;
    // The solve ends with an evaluation at its answer, so trials that cannot be accepted need not be evaluated.
    system.skipTrialsTheXChangeRejects = true;
    if (!system.Prepare(equations, variables))
        return false;
    system.SetParameters(optimizationParameters, 0);
    for (int i = 0; i < variables; ++i) {
        const ManipCalVariableManager::CalVarPointer& entry = m_variables.Get(i);
        system.x[i] = *entry.Target;
        system.dx[i] = entry.Angular ? optimizationParameters.AngDelta : optimizationParameters.PosDelta;
    }
    const int solved = directSearch ? system.SolveHookeAndJeeves() : system.Solve();

    if (copyComputedPointsToNominals)
        PullMeasuredValuesFromPoses();
    GetRangeOfMotion(rangeOfMotion);
    robustness = directSearch ? 0.0 : system.svd.ComputeRobustness();
    return solved != 0;
}

void ManipulatorCalibration::PullMeasuredValuesFromPoses()
{
    nominalPoints.RemoveAll();
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        const ManipCalPose& pose = poses.Get(i);
        if (pose.Active)
            nominalPoints.Add(pose.Name, pose.ComputedPoint);
    }
}

void ManipulatorCalibration::GetRangeOfMotion(GenVec& range) const
{
    if (poses.GetSize() == 0)
        return;
    const int n = poses.Get(0).JointValues.GetSize();
    std::vector<double> lo(size_t(n), 1000000.0);
    std::vector<double> hi(size_t(n), -1000000.0);
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        const ManipCalPose& pose = poses.Get(i);
        if (!pose.Active)
            continue;
        for (int j = 0; j < n && j < pose.JointValues.GetSize(); ++j) {
            lo[size_t(j)] = std::min(lo[size_t(j)], pose.JointValues[j]);
            hi[size_t(j)] = std::max(hi[size_t(j)], pose.JointValues[j]);
        }
    }
    range.SetSize(n, 1);
    for (int j = 0; j < n; ++j)
        range[j] = hi[size_t(j)] - lo[size_t(j)];
}

void ManipulatorCalibration::PerturbCalibrationVariables(double linearAmplitude, double angularAmplitude)
{
    RandomDataGenerator& random = Brontal::ModuleRandom();
    for (int i = 0; i < m_variables.GetSize(); ++i) {
        const ManipCalVariableManager::CalVarPointer& entry = m_variables.Get(i);
        double r;
        {
            // Jobs of a multi-start search draw from one generator; each draw holds its lock.
            std::lock_guard<std::mutex> guard(Brontal::ModuleRandomLock());
            r = entry.OneSided ? random.Random() : random.BiPolarRandom();
        }
        *entry.Target = r * (entry.Angular ? angularAmplitude : linearAmplitude);
    }
}
