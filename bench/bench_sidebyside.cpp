// Side by side with two open libraries, in one run and on the same workloads: forward kinematics (a robot in a
// cell, with its base and tool, and the bare arm), the Jacobian and inverse kinematics from near starts against
// Orocos KDL, and the calibration of 30 to 3,000 poses against Ceres Solver on one thread. Each library gets the
// model in the form it is built for (a KDL chain in metres and radians; a Ceres cost function with automatic
// derivatives), the same objective, start and stopping rule as ours, and the start-up checks abort the run unless
// both sides compute the same results, so that the times compare the same work. The multi-start search's scaling
// and the link's round trip beside a plain TCP echo come after. A table of the ratios (ours / theirs) ends the run.
#include "CalibrationWorkload.h"
#include "KinematicsWorkload.h"
#include "LinkWorkload.h"
#include "MultiStartWorkload.h"
#include "brontal/ManipCalPose.h"
#include "brontal/ManipulatorInverseKinematicsSystem.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "qorcore/math/QorMatrix.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <ceres/ceres.h>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kMetresPerMm = 0.001;
constexpr double kFrameTolerance = 1e-9;       // mm
constexpr double kReachMm = 1000.0;            // rotation entries count as their effect at this distance
constexpr double kCalibrationTolerance = 1e-6; // mm between the two fits' tool points
// A few dozen variables and up to a few thousand residuals call for a dense solver; of dense QR and the dense
// normal equations' Cholesky factorisation the latter spends less than half the time in the linear solves here.
constexpr ceres::LinearSolverType kCeresLinearSolver = ceres::DENSE_NORMAL_CHOLESKY;

[[noreturn]] void abortRun(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fputs("bench_sidebyside: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
    va_end(args);
    std::exit(2);
}

// ---- The model as a KDL chain ----

SegmentDH& armLink(const Manipulator& model, int index)
{
    auto* link = dynamic_cast<SegmentDH*>(&model.GetSegment(index));
    if (!link)
        abortRun("link %d of the model is not a DH link; only DH arms translate into the KDL chain", index);
    return *link;
}

// The link's DH parameters without its joint value: nominal plus offset, with the joint's shift in Theta.
DHVector fixedParameters(const SegmentDH& link)
{
    DHVector sum = link.nominalValues;
    sum += link.offsetValues;
    sum.Theta += link.JointVar.shiftValue;
    return sum;
}

KDL::Frame sixDofFrame(const Segment6DOF& segment)
{
    const Vector t = segment.nominalValues.Translation + segment.offsetValues.Translation;
    const Vector r = segment.nominalValues.Rotation + segment.offsetValues.Rotation;
    // RPY(x, y, z) is Rz(z) Ry(y) Rx(x), the order of the model's own rotation angles.
    return KDL::Frame(KDL::Rotation::RPY(r.x * DTR, r.y * DTR, r.z * DTR), KDL::Vector(t.x, t.y, t.z) * kMetresPerMm);
}

// KDL turns a segment's joint before the segment's fixed frame, while a modified DH link turns about Z after its
// Alpha and A. So each joint segment holds its link's Theta and D followed by the next link's Alpha and A; the
// first link's Alpha and A go with the base segment, and the tool segment follows the last link.
KDL::Chain kdlChain(const Manipulator& model)
{
    const int n = model.GetSegmentCount();
    if (n < 3)
        abortRun("the model has no arm links");
    if (model.ToolLoad.Mass != 0.0)
        abortRun("the model carries a tool load; its deflection has no counterpart in the KDL chain");
    auto alphaA = [&](int index) {
        const DHVector p = fixedParameters(armLink(model, index));
        return KDL::Frame::DH_Craig1989(p.A * kMetresPerMm, p.Alpha * DTR, 0.0, 0.0);
    };
    KDL::Chain chain;
    const KDL::Joint fixed(KDL::Joint::Fixed);
    chain.addSegment(KDL::Segment("[ Base ]", fixed, sixDofFrame(model.GetBase()) * alphaA(1)));
    for (int i = 1; i < n - 1; ++i) {
        const SegmentDH& link = armLink(model, i);
        const JointVariable& joint = link.JointVar;
        if (!joint.IsVariable() || !joint.IsComponentTheta() || joint.useAnotherEncoderAlso)
            abortRun("link %d is not a plain revolute joint", i);
        if (link.JointMass != 0.0 || link.LinkMass != 0.0)
            abortRun("link %d has a mass; its deflection has no counterpart in the KDL chain", i);
        const DHVector p = fixedParameters(link);
        const KDL::Joint rotation(KDL::Joint::RotZ, joint.IsEncoderMinus() ? -1.0 : 1.0, p.Theta * DTR);
        KDL::Frame tip(KDL::Vector(0.0, 0.0, p.D * kMetresPerMm));
        if (i + 1 < n - 1)
            tip = tip * alphaA(i + 1);
        // A segment takes its tip as it stands with the joint at zero, where the joint's offset has turned it.
        chain.addSegment(KDL::Segment(link.Name.toStdString(), rotation, rotation.pose(0.0) * tip));
    }
    chain.addSegment(KDL::Segment("[ Tool ]", fixed, sixDofFrame(model.GetTool())));
    return chain;
}

KDL::JntArray kdlJoints(const GenVec& degrees)
{
    KDL::JntArray q(unsigned(degrees.GetSize()));
    for (int i = 0; i < degrees.GetSize(); ++i)
        q(unsigned(i)) = degrees[i] * DTR;
    return q;
}

KDL::Frame kdlFrame(const Transform& t)
{
    return KDL::Frame(KDL::Rotation(t.m[0][0], t.m[0][1], t.m[0][2], t.m[1][0], t.m[1][1], t.m[1][2], t.m[2][0],
                                    t.m[2][1], t.m[2][2]),
                      KDL::Vector(t.m[0][3], t.m[1][3], t.m[2][3]) * kMetresPerMm);
}

// The goal of a target in the KDL chain's root frame (the part frame, as the chain starts with the base).
KDL::Frame kdlGoal(const Manipulator& model, const Transform& toolInBase)
{
    return kdlFrame(model.BaseInPart * toolInBase);
}

// The angle in degrees between two rotations, from both the sine and the cosine of the turn between them, so
// that it stays exact for the tiny turns a converged solve leaves.
double angleBetween(const KDL::Rotation& a, const KDL::Rotation& b)
{
    const KDL::Rotation r = a.Inverse() * b;
    const double sine = 0.5 * KDL::Vector(r(2, 1) - r(1, 2), r(0, 2) - r(2, 0), r(1, 0) - r(0, 1)).Norm();
    const double cosine = 0.5 * (r(0, 0) + r(1, 1) + r(2, 2) - 1.0);
    return std::atan2(sine, cosine) / DTR;
}

double frameDifference(const Transform& ours, const KDL::Frame& theirs)
{
    double worst = 0.0;
    for (int r = 0; r < 3; ++r) {
        worst = std::max(worst, std::fabs(ours.m[r][3] - theirs.p(r) / kMetresPerMm));
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(ours.m[r][c] - theirs.M(r, c)) * kReachMm);
    }
    return worst;
}

// A robot as it stands in a cell: the base shifted and turned in the part frame, and a tool that reaches 160 mm
// out of the flange, tilted.
Manipulator cellModel()
{
    Manipulator model = bench::defaultModel();
    model.GetBase().SetNominalTransform(Transform(0.4, -0.3, 35.0, 1200.0, -450.0, 300.0));
    Segment6DOF& tool = model.GetTool();
    tool.nominalValues.Translation = Vector(15.0, -10.0, 160.0);
    tool.nominalValues.Rotation = Vector(0.0, 20.0, 5.0);
    return model;
}

// Everything the kinematics benchmarks on one model share, built and checked once.
struct KinematicsSetup
{
    const char* name;
    Manipulator model;
    std::vector<bench::KinematicsTarget> targets;
    KDL::Chain chain;
    std::vector<KDL::JntArray> joints;
    std::vector<KDL::JntArray> nearStarts;
    std::vector<KDL::Frame> goals;

    KinematicsSetup(const char* modelName, const Manipulator& m) : name(modelName), model(m)
    {
        targets = bench::makeTargets(model);
        model.ForwardKinematics();
        chain = kdlChain(model);
        for (const bench::KinematicsTarget& t : targets) {
            joints.push_back(kdlJoints(t.joints));
            nearStarts.push_back(kdlJoints(t.nearStart));
            goals.push_back(kdlGoal(model, t.tool));
        }
        checkFramesAndJacobians();
    }

    // Tool frames and Jacobians of both sides on every joint set. Our Jacobian is in the base frame, per degree and
    // in millimetres; KDL's is in its root (the part frame), per radian and in metres.
    void checkFramesAndJacobians()
    {
        KDL::ChainFkSolverPos_recursive fk(chain);
        KDL::ChainJntToJacSolver jacobianSolver(chain);
        KDL::Frame frame;
        KDL::Jacobian theirs(chain.getNrOfJoints());
        QorMatrix ours(6, 6);
        double worstFrame = 0.0, worstJacobian = 0.0;
        for (size_t i = 0; i < targets.size(); ++i) {
            model.SetJointValues(targets[i].joints);
            model.ForwardKinematics();
            if (fk.JntToCart(joints[i], frame) < 0 || jacobianSolver.JntToJac(joints[i], theirs) < 0)
                abortRun("KDL could not evaluate joint set %zu", i);
            worstFrame = std::max(worstFrame, frameDifference(model.ToolInPart, frame));
            model.GetJacobianInBase(ours);
            const Transform& base = model.BaseInPart;
            for (int c = 0; c < ours.GetColumns(); ++c)
                for (int r = 0; r < 3; ++r) {
                    double linear = 0.0, angular = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        linear += base.m[k][r] * theirs(unsigned(k), unsigned(c));
                        angular += base.m[k][r] * theirs(unsigned(k + 3), unsigned(c));
                    }
                    worstJacobian = std::max(worstJacobian, std::fabs(ours[r][c] - linear / kMetresPerMm * DTR));
                    worstJacobian = std::max(worstJacobian, std::fabs(ours[r + 3][c] - angular) * kReachMm);
                }
        }
        if (worstFrame > kFrameTolerance || worstJacobian > kFrameTolerance)
            abortRun("the KDL chain does not match %s: tool frames differ by up to %g mm, Jacobians by up to "
                     "%g mm (limit %g)",
                     name, worstFrame, worstJacobian, kFrameTolerance);
        std::printf("KDL chain matches %s on %zu joint sets: tool frames within %.2g mm, Jacobians within "
                    "%.2g mm\n",
                    name, targets.size(), worstFrame, worstJacobian);
    }
};

// The default model as built, base and tool the identity.
KinematicsSetup& kinematics()
{
    static KinematicsSetup setup("the bare arm", bench::defaultModel());
    return setup;
}

KinematicsSetup& cellKinematics()
{
    static KinematicsSetup setup("the robot in its cell", cellModel());
    return setup;
}

// New joint values every call, given as a user gives them (a GenVec in degrees) and the tool read in the part frame.
void forwardKinematicsOurs(benchmark::State& state, KinematicsSetup& s)
{
    size_t i = 0;
    for (auto _ : state) {
        s.model.SetJointValues(s.targets[i].joints);
        s.model.ForwardKinematics();
        benchmark::DoNotOptimize(s.model.ToolInPart.m[0][3]);
        i = (i + 1) % s.targets.size();
    }
}

void forwardKinematicsKdl(benchmark::State& state, KinematicsSetup& s)
{
    KDL::ChainFkSolverPos_recursive fk(s.chain);
    KDL::Frame frame;
    size_t i = 0;
    for (auto _ : state) {
        fk.JntToCart(s.joints[i], frame);
        benchmark::DoNotOptimize(frame.p(0));
        i = (i + 1) % s.joints.size();
    }
}

void BM_ForwardKinematicsCell_Ours(benchmark::State& state)
{
    forwardKinematicsOurs(state, cellKinematics());
}
BENCHMARK(BM_ForwardKinematicsCell_Ours);

void BM_ForwardKinematicsCell_Kdl(benchmark::State& state)
{
    forwardKinematicsKdl(state, cellKinematics());
}
BENCHMARK(BM_ForwardKinematicsCell_Kdl);

void BM_ForwardKinematics_Ours(benchmark::State& state)
{
    forwardKinematicsOurs(state, kinematics());
}
BENCHMARK(BM_ForwardKinematics_Ours);

void BM_ForwardKinematics_Kdl(benchmark::State& state)
{
    forwardKinematicsKdl(state, kinematics());
}
BENCHMARK(BM_ForwardKinematics_Kdl);

// From joint values to the Jacobian on both sides: KDL's solver runs its own forward pass, ours needs the frames
// of a forward-kinematics run.
void BM_Jacobian_Ours(benchmark::State& state)
{
    KinematicsSetup& s = kinematics();
    QorMatrix jacobian(6, 6);
    size_t i = 0;
    for (auto _ : state) {
        s.model.SetJointValues(s.targets[i].joints);
        s.model.ForwardKinematics();
        s.model.GetJacobianInBase(jacobian);
        benchmark::DoNotOptimize(jacobian[0][0]);
        i = (i + 1) % s.targets.size();
    }
}
BENCHMARK(BM_Jacobian_Ours);

void BM_Jacobian_Kdl(benchmark::State& state)
{
    KinematicsSetup& s = kinematics();
    KDL::ChainJntToJacSolver solver(s.chain);
    KDL::Jacobian jacobian(s.chain.getNrOfJoints());
    size_t i = 0;
    for (auto _ : state) {
        solver.JntToJac(s.joints[i], jacobian);
        benchmark::DoNotOptimize(jacobian(0, 0));
        i = (i + 1) % s.joints.size();
    }
}
BENCHMARK(BM_Jacobian_Kdl);

// Our inverse-kinematics settings as the application uses them: the inch defaults scaled to millimetres.
ManipulatorInverseSolverParameters inverseSettings()
{
    ManipulatorInverseSolverParameters settings;
    settings.Scale(25.4);
    return settings;
}

// A solve counts when the solver reports success and the tool is within our acceptance of the goal (2.54 mm and
// 0.1 degree) on both sides; the largest errors left by a successful solve show how far each side converges.
void BM_InverseKinematicsNearStart_Ours(benchmark::State& state)
{
    KinematicsSetup& s = kinematics();
    const ManipulatorInverseSolverParameters defaults = inverseSettings();
    ManipulatorInverseSolverParameters settings;
    CStringArray messages;
    double worstMm = 0.0, worstDeg = 0.0;
    bench::timeSolves(
        state, s.targets,
        [&](const bench::KinematicsTarget& t) {
            s.model.SetJointValues(t.nearStart);
            settings = defaults;
            messages.RemoveAll();
        },
        [&](const bench::KinematicsTarget& t) { return s.model.InverseKinematics(t.tool, settings, messages); },
        [&](const bench::KinematicsTarget& t, bool ok) {
            const double mm = s.model.ToolInBase.GetTranslation().Distance(t.tool.GetTranslation());
            const double deg = angleBetween(kdlFrame(t.tool).M, kdlFrame(s.model.ToolInBase).M);
            if (ok) {
                worstMm = std::max(worstMm, mm);
                worstDeg = std::max(worstDeg, deg);
            }
            return ok && mm <= defaults.positionTolerance && deg <= defaults.orientationToleranceDeg;
        });
    // The iterations are counted apart from the timed solves, with the same system the model solves with: each
    // iteration builds and decomposes one Jacobian, as one of KDL's does.
    long iterations = 0;
    for (const bench::KinematicsTarget& t : s.targets) {
        s.model.SetJointValues(t.nearStart);
        settings = defaults;
        ManipulatorInverseKinematicsSystem system(s.model, settings);
        if (system.Setup(t.tool))
            system.Solve();
        iterations += system.matrixStepCount;
    }
    state.counters["worst_mm"] = worstMm;
    state.counters["worst_deg"] = worstDeg;
    state.counters["mean_iterations"] = double(iterations) / double(s.targets.size());
}
BENCHMARK(BM_InverseKinematicsNearStart_Ours)->Iterations(1)->Unit(benchmark::kMillisecond);

// KDL's Levenberg-Marquardt solver minimising the same function as ours. Ours takes the mean of the squares of the
// position error in millimetres and of the rotation in degrees times the orientation weight; KDL's residuals are
// in metres and radians, so weights of 1000 on position and weight * 180 / pi on rotation make its objective, the
// sum of the squares, six times ours. KDL stops once the weighted error's norm is below eps, here our stop
// tolerance: ours stops when an iteration lowers the mean square by less than the tolerance squared, which a solve
// whose error norm is already below the tolerance cannot do any more, so KDL's rule is at least as strict.
// KDL reads a turn below about a microradian as none, so its orientation may stop short of that; the worst errors
// printed beside ours show how far.
void BM_InverseKinematicsNearStart_Kdl(benchmark::State& state)
{
    KinematicsSetup& s = kinematics();
    const ManipulatorInverseSolverParameters defaults = inverseSettings();
    Eigen::Matrix<double, 6, 1> weights;
    const double rotationWeight = defaults.orientationWeight / DTR;
    const double positionWeight = 1.0 / kMetresPerMm;
    weights << positionWeight, positionWeight, positionWeight, rotationWeight, rotationWeight, rotationWeight;
    KDL::ChainIkSolverPos_LMA solver(s.chain, weights, defaults.Optimization.PosTolerance);
    KDL::ChainFkSolverPos_recursive fk(s.chain);
    KDL::JntArray result(s.chain.getNrOfJoints());
    auto index = [&](const bench::KinematicsTarget& t) { return size_t(&t - s.targets.data()); };
    double worstMm = 0.0, worstDeg = 0.0;
    long iterations = 0;
    bench::timeSolves(
        state, s.targets, [](const bench::KinematicsTarget&) {},
        [&](const bench::KinematicsTarget& t) {
            const size_t i = index(t);
            return solver.CartToJnt(s.nearStarts[i], s.goals[i], result) == KDL::SolverI::E_NOERROR;
        },
        [&](const bench::KinematicsTarget& t, bool ok) {
            KDL::Frame reached;
            fk.JntToCart(result, reached);
            const KDL::Frame& goal = s.goals[index(t)];
            const double mm = (reached.p - goal.p).Norm() / kMetresPerMm;
            const double deg = angleBetween(goal.M, reached.M);
            if (ok) {
                worstMm = std::max(worstMm, mm);
                worstDeg = std::max(worstDeg, deg);
            }
            iterations += solver.lastNrOfIter;
            return ok && mm <= defaults.positionTolerance && deg <= defaults.orientationToleranceDeg;
        });
    state.counters["worst_mm"] = worstMm;
    state.counters["worst_deg"] = worstDeg;
    state.counters["mean_iterations"] = double(iterations) / double(s.targets.size());
}
BENCHMARK(BM_InverseKinematicsNearStart_Kdl)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The calibration as a Ceres problem ----

// The arm links whose DH offsets are free, in the order the calibration registers its variables.
constexpr int kFirstFreeLink = 2;
constexpr int kFreeLinks = 5;

// The tool point of one pose in the part frame for given offsets, minus the measured point: the model's forward
// kinematics for a position residual, carried from the tool point back through the chain (rotate and shift a
// point rather than multiply frames). The offsets: base (X, Y, Z, Rx, Ry, Rz), five links (Alpha, A, D, Theta),
// the tool's position (X, Y, Z).
class PoseResidual
{
public:
    struct Chain
    {
        Vector baseTranslation, baseRotation; // nominal, to which the free offsets add
        std::array<DHVector, 7> links;        // fixed parameters of links 1 to 6 (index 0 unused), shift in Theta
        std::array<double, 7> jointSign{};    // +1 or -1 per link
        Vector toolTranslation, toolRotation; // nominal translation; nominal plus offset rotation
    };

    PoseResidual(const Chain& chain, const ManipCalPose& pose) : m_chain(&chain)
    {
        for (int i = 0; i < 6; ++i)
            m_joints[size_t(i)] = pose.JointValues[i];
        m_toolPoint = pose.ToolPoint;
        m_measured = pose.MeasuredPoint;
    }

    template <class T>
    bool operator()(const T* base, const T* l2, const T* l3, const T* l4, const T* l5, const T* l6, const T* tool,
                    T* residual) const
    {
        const Chain& c = *m_chain;
        const T* free[7] = { nullptr, nullptr, l2, l3, l4, l5, l6 };
        const Vector& ct = c.toolRotation;
        T p[3] = { T(m_toolPoint.x), T(m_toolPoint.y), T(m_toolPoint.z) };
        rotateZYX(T(ct.x), T(ct.y), T(ct.z), p);
        p[0] += c.toolTranslation.x + tool[0];
        p[1] += c.toolTranslation.y + tool[1];
        p[2] += c.toolTranslation.z + tool[2];
        for (int i = 6; i >= 1; --i) {
            const DHVector& d = c.links[size_t(i)];
            const double theta = d.Theta + c.jointSign[size_t(i)] * m_joints[size_t(i - 1)];
            if (free[i]) {
                const T* o = free[i];
                applyDH(T(d.Alpha) + o[0], T(d.A) + o[1], T(d.D) + o[2], T(theta) + o[3], p);
            } else {
                applyDH(T(d.Alpha), T(d.A), T(d.D), T(theta), p);
            }
        }
        const Vector& bt = c.baseTranslation;
        const Vector& br = c.baseRotation;
        rotateZYX(T(br.x) + base[3], T(br.y) + base[4], T(br.z) + base[5], p);
        residual[0] = p[0] + (bt.x + base[0]) - m_measured.x;
        residual[1] = p[1] + (bt.y + base[1]) - m_measured.y;
        residual[2] = p[2] + (bt.z + base[2]) - m_measured.z;
        return true;
    }

private:
    // Rz(z) Ry(y) Rx(x) applied to p, angles in degrees.
    template <class T>
    static void rotateZYX(const T& x, const T& y, const T& z, T* p)
    {
        using std::cos;
        using std::sin;
        const T cx = cos(x * DTR), sx = sin(x * DTR), cy = cos(y * DTR), sy = sin(y * DTR);
        const T cz = cos(z * DTR), sz = sin(z * DTR);
        const T y1 = cx * p[1] - sx * p[2], z1 = sx * p[1] + cx * p[2];
        const T x2 = cy * p[0] + sy * z1, z2 = -sy * p[0] + cy * z1;
        p[0] = cz * x2 - sz * y1;
        p[1] = sz * x2 + cz * y1;
        p[2] = z2;
    }

    // Rx(alpha) Tx(a) Rz(theta) Tz(d) applied to p.
    template <class T>
    static void applyDH(const T& alpha, const T& a, const T& d, const T& theta, T* p)
    {
        using std::cos;
        using std::sin;
        const T ct = cos(theta * DTR), st = sin(theta * DTR), ca = cos(alpha * DTR), sa = sin(alpha * DTR);
        const T z0 = p[2] + d;
        const T x1 = ct * p[0] - st * p[1], y1 = st * p[0] + ct * p[1];
        p[0] = x1 + a;
        p[1] = ca * y1 - sa * z0;
        p[2] = sa * y1 + ca * z0;
    }

    const Chain* m_chain;
    std::array<double, 6> m_joints{};
    Vector m_toolPoint;
    Vector m_measured;
};

using PoseCost = ceres::AutoDiffCostFunction<PoseResidual, 3, 6, 4, 4, 4, 4, 4, 3>;

// The free offsets as Ceres parameter blocks, in the calibration's own order.
struct Offsets
{
    std::array<double, 6> base{};
    std::array<std::array<double, 4>, kFreeLinks> links{};
    std::array<double, 3> tool{};
};

// Our solver's stopping rule, given to Ceres: the solve ends once a step lowers the mean square of the residuals
// by less than the stop tolerance squared, or moves no variable by more than a thousandth of its derivative step.
// Ceres's own tolerances are set to zero, so that this rule alone ends the solve.
class OurStoppingRule : public ceres::IterationCallback
{
public:
    OurStoppingRule(int residuals, double tolerance, std::vector<std::pair<const double*, double>> variables)
        : m_residuals(residuals), m_toleranceSquared(tolerance * tolerance), m_variables(std::move(variables)),
          m_last(m_variables.size())
    {
        remember();
    }

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override
    {
        if (summary.iteration == 0 || !summary.step_is_successful)
            return ceres::SOLVER_CONTINUE;
        // Ceres's cost is half the sum of squares.
        const double decrease = 2.0 * summary.cost_change / double(m_residuals);
        bool negligible = true;
        for (size_t i = 0; negligible && i < m_variables.size(); ++i)
            negligible = std::fabs(*m_variables[i].first - m_last[i]) <= kXChangeFraction * m_variables[i].second;
        remember();
        return decrease < m_toleranceSquared || negligible ? ceres::SOLVER_TERMINATE_SUCCESSFULLY
                                                           : ceres::SOLVER_CONTINUE;
    }

private:
    static constexpr double kXChangeFraction = 0.001;

    void remember()
    {
        for (size_t i = 0; i < m_variables.size(); ++i)
            m_last[i] = *m_variables[i].first;
    }

    int m_residuals;
    double m_toleranceSquared;
    std::vector<std::pair<const double*, double>> m_variables; // value, derivative step
    std::vector<double> m_last;
};

struct CalibrationSetup
{
    std::unique_ptr<ManipulatorCalibration> start;
    PoseResidual::Chain chain;
    Offsets startOffsets;
    std::vector<const ManipCalPose*> poses;
    std::vector<double> derivativeSteps; // per free variable, in the calibration's order

    explicit CalibrationSetup(int poseCount) : start(bench::makeCalibration(poseCount))
    {
        const Manipulator& model = start->Model();
        const int n = model.GetSegmentCount();
        if (n != 8)
            abortRun("the calibration model has %d links; the Ceres problem is written for six arm links", n - 2);
        const Segment6DOF& base = model.GetBase();
        const Segment6DOF& tool = model.GetTool();
        chain.baseTranslation = base.nominalValues.Translation;
        chain.baseRotation = base.nominalValues.Rotation;
        chain.toolTranslation = tool.nominalValues.Translation;
        chain.toolRotation = tool.nominalValues.Rotation + tool.offsetValues.Rotation;
        startOffsets.base = { base.offsetValues.Translation.x, base.offsetValues.Translation.y,
                              base.offsetValues.Translation.z, base.offsetValues.Rotation.x,
                              base.offsetValues.Rotation.y,    base.offsetValues.Rotation.z };
        startOffsets.tool = { tool.offsetValues.Translation.x, tool.offsetValues.Translation.y,
                              tool.offsetValues.Translation.z };
        for (int i = 1; i <= 6; ++i) {
            const SegmentDH& link = armLink(model, i);
            const JointVariable& joint = link.JointVar;
            if (!joint.IsVariable() || !joint.IsComponentTheta() || joint.useAnotherEncoderAlso)
                abortRun("link %d is not a plain revolute joint", i);
            if (link.JointMass != 0.0 || link.LinkMass != 0.0 || model.ToolLoad.Mass != 0.0)
                abortRun("the calibration model carries masses; the Ceres problem has no deflection");
            chain.jointSign[size_t(i)] = joint.IsEncoderMinus() ? -1.0 : 1.0;
            if (i < kFirstFreeLink) {
                chain.links[size_t(i)] = fixedParameters(link);
                continue;
            }
            DHVector& fixed = chain.links[size_t(i)];
            fixed = link.nominalValues;
            fixed.Theta += joint.shiftValue;
            const DHVector& o = link.offsetValues;
            startOffsets.links[size_t(i - kFirstFreeLink)] = { o.Alpha, o.A, o.D, o.Theta };
        }
        for (quint64 i = 0; i < start->poses.GetSize(); ++i) {
            const ManipCalPose& pose = start->poses.Get(i);
            if (pose.OrientationMeasured || pose.OwnToolLoadUsed)
                abortRun("pose %llu has a measured orientation or a load of its own; the Ceres problem fits "
                         "positions with one load",
                         static_cast<unsigned long long>(i + 1));
            if (pose.Active)
                poses.push_back(&pose);
        }
        checkVariables();
        checkResiduals();
    }

    // The calibration's free variables, in its order, are exactly the offsets the Ceres problem frees.
    void checkVariables()
    {
        ManipulatorCalibration copy(*start);
        copy.ApplyBaseAndToolDOFToManip();
        copy.Variables().Clear();
        copy.Model().ExtractCalibrationVariables(copy.robotCalMode, copy.Variables());
        Manipulator& model = copy.Model();
        Segment6DOF& base = model.GetBase();
        Segment6DOF& tool = model.GetTool();
        std::vector<double*> expected = { &base.offsetValues.Translation.x, &base.offsetValues.Translation.y,
                                          &base.offsetValues.Translation.z, &base.offsetValues.Rotation.x,
                                          &base.offsetValues.Rotation.y,    &base.offsetValues.Rotation.z };
        for (int i = kFirstFreeLink; i < kFirstFreeLink + kFreeLinks; ++i) {
            DHVector& o = armLink(model, i).offsetValues;
            expected.insert(expected.end(), { &o.Alpha, &o.A, &o.D, &o.Theta });
        }
        expected.insert(expected.end(), { &tool.offsetValues.Translation.x, &tool.offsetValues.Translation.y,
                                          &tool.offsetValues.Translation.z });
        bool same = copy.Variables().GetSize() == int(expected.size());
        for (int i = 0; same && i < copy.Variables().GetSize(); ++i)
            same = copy.Variables().Get(i).Target == expected[size_t(i)];
        if (!same)
            abortRun("the calibration frees %d variables other than the Ceres problem's %zu (base, links 2 to 6, "
                     "tool position)",
                     copy.Variables().GetSize(), expected.size());
        const OptimizationParameters& settings = copy.optimizationParameters;
        for (int i = 0; i < copy.Variables().GetSize(); ++i)
            derivativeSteps.push_back(copy.Variables().Get(i).Angular ? settings.AngDelta : settings.PosDelta);
    }

    // At the start values the cost function gives the calibration's own residuals.
    void checkResiduals() const
    {
        ManipulatorCalibration copy(*start);
        copy.EvaluatePoses();
        double worst = 0.0;
        for (quint64 i = 0; i < copy.poses.GetSize(); ++i)
            worst = std::max(worst, pointDifference(copy.poses.Get(i).ComputedPoint, startOffsets, i));
        if (worst > kFrameTolerance)
            abortRun("the Ceres residuals differ from the calibration's by up to %g mm at the start", worst);
    }

    // The distance between a point and the tool point the Ceres model puts pose i at for the given offsets.
    double pointDifference(const Vector& point, const Offsets& offsets, quint64 i) const
    {
        const PoseResidual residual(chain, start->poses.Get(i));
        const ManipCalPose& pose = start->poses.Get(i);
        double r[3];
        residual(offsets.base.data(), offsets.links[0].data(), offsets.links[1].data(), offsets.links[2].data(),
                 offsets.links[3].data(), offsets.links[4].data(), offsets.tool.data(), r);
        return (Vector(r[0], r[1], r[2]) + pose.MeasuredPoint).Distance(point);
    }

    ceres::Solver::Summary solve(Offsets& offsets) const
    {
        ceres::Problem problem;
        for (const ManipCalPose* pose : poses)
            problem.AddResidualBlock(new PoseCost(new PoseResidual(chain, *pose)), nullptr, offsets.base.data(),
                                     offsets.links[0].data(), offsets.links[1].data(), offsets.links[2].data(),
                                     offsets.links[3].data(), offsets.links[4].data(), offsets.tool.data());
        std::vector<std::pair<const double*, double>> variables;
        auto add = [&](const double* block, size_t size) {
            for (size_t i = 0; i < size; ++i)
                variables.emplace_back(block + i, derivativeSteps[variables.size()]);
        };
        add(offsets.base.data(), offsets.base.size());
        for (const auto& link : offsets.links)
            add(link.data(), link.size());
        add(offsets.tool.data(), offsets.tool.size());
        OurStoppingRule stop(int(3 * poses.size()), start->optimizationParameters.PosTolerance, std::move(variables));

        ceres::Solver::Options options;
        options.linear_solver_type = kCeresLinearSolver;
        options.num_threads = 1;
        options.logging_type = ceres::SILENT;
        options.function_tolerance = 0.0;
        options.gradient_tolerance = 0.0;
        options.parameter_tolerance = 0.0;
        options.max_num_iterations = start->optimizationParameters.maxIterations;
        options.update_state_every_iteration = true;
        options.callbacks.push_back(&stop);
        ceres::Solver::Summary summary;
        ceres::Solve(options, &problem, &summary);
        return summary;
    }
};

// The pose counts timed: a usual campaign's 30, the 100 of the headline row, and the growth up to 3,000.
constexpr std::array<int, 5> kPoseCounts = { 30, 100, 300, 1000, 3000 };

CalibrationSetup& calibration(int poseCount)
{
    static std::map<int, std::unique_ptr<CalibrationSetup>> setups;
    std::unique_ptr<CalibrationSetup>& setup = setups[poseCount];
    if (!setup)
        setup = std::make_unique<CalibrationSetup>(poseCount);
    return *setup;
}

// Both solvers end at the same fit: every pose's tool point agrees. The offsets themselves need not, because some
// are interchangeable on this arm (the D of the two parallel joints, the last link's D and Theta against the tool).
void checkSameFit(int poseCount)
{
    CalibrationSetup& s = calibration(poseCount);
    ManipulatorCalibration ours(*s.start);
    if (!ours.RunCalibration(false, false))
        abortRun("our calibration did not converge");
    Offsets theirs = s.startOffsets;
    const ceres::Solver::Summary summary = s.solve(theirs);
    if (summary.termination_type != ceres::USER_SUCCESS)
        abortRun("Ceres did not converge: %s", summary.BriefReport().c_str());
    double worst = 0.0;
    for (quint64 i = 0; i < ours.poses.GetSize(); ++i)
        worst = std::max(worst, s.pointDifference(ours.poses.Get(i).ComputedPoint, theirs, i));
    if (worst > kCalibrationTolerance)
        abortRun("the fits differ: tool points up to %g mm apart (limit %g mm)", worst, kCalibrationTolerance);
    std::printf("Ceres fit matches ours on %zu poses: tool points within %.2g mm (RMS %.3g mm / %.3g mm, %d Ceres "
                "iterations)\n",
                s.poses.size(), worst, ours.posRMS, std::sqrt(2.0 * summary.final_cost / double(s.poses.size())),
                int(summary.iterations.size()) - 1);
}

void BM_Calibration_Ours(benchmark::State& state)
{
    CalibrationSetup& s = calibration(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ManipulatorCalibration run(*s.start);
        state.ResumeTiming();
        benchmark::DoNotOptimize(run.RunCalibration(false, false));
    }
}

void BM_Calibration_Ceres(benchmark::State& state)
{
    CalibrationSetup& s = calibration(int(state.range(0)));
    for (auto _ : state) {
        Offsets offsets = s.startOffsets;
        const ceres::Solver::Summary summary = s.solve(offsets);
        benchmark::DoNotOptimize(summary.final_cost);
    }
}

void poseCounts(benchmark::internal::Benchmark* benchmark)
{
    for (int poses : kPoseCounts)
        benchmark->Arg(poses);
}
BENCHMARK(BM_Calibration_Ours)->Apply(poseCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calibration_Ceres)->Apply(poseCounts)->Unit(benchmark::kMillisecond);

// ---- Beyond one core: the multi-start search on every core this process may use, and the link's round trip ----

void BM_MultiStartSpeedUp(benchmark::State& state)
{
    bench::multiStartSpeedUp(state);
}
BENCHMARK(BM_MultiStartSpeedUp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RequestReplyRoundTrip(benchmark::State& state)
{
    bench::requestReplyRoundTrip(state);
}
BENCHMARK(BM_RequestReplyRoundTrip)->UseRealTime();

void BM_TcpEchoRoundTrip(benchmark::State& state)
{
    bench::tcpEchoRoundTrip(state, state.range(0) != 0);
}
BENCHMARK(BM_TcpEchoRoundTrip)->ArgName("new_connection")->Arg(1)->Arg(0)->UseRealTime();

// ---- The ratios ----

void printLoad(const char* when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load %s: %.2f %.2f %.2f (1, 5, 15 minutes) on %ld processors\n", when, load[0], load[1],
                    load[2], sysconf(_SC_NPROCESSORS_ONLN));
}

// The console output as usual, then one line per workload with both times and their ratio, each the median of the
// repetitions. A workload timed per solve compares the median solve; the others compare the CPU time per
// iteration: every workload runs on one thread, and CPU time holds steadier than wall time while other work shares
// the machine. The multi-start search and the link's round trip follow (wall time: their work spans threads), then
// the calibration's growth with the number of poses, and the machine's load.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that a log written to a file stays plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            auto counter = [&](const char* name, double absent) {
                const auto found = run.counters.find(name);
                return found != run.counters.end() ? double(found->second) : absent;
            };
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            Figure& f = m_figures[name];
            f.micros = counter("median_us", run.GetAdjustedCPUTime() * toMicros(run.time_unit));
            f.success = counter("success_rate", -1.0);
            f.iterations = counter("mean_iterations", -1.0);
            f.worstMm = counter("worst_mm", 0.0);
            f.worstDeg = counter("worst_deg", 0.0);
            f.realMicros = run.GetAdjustedRealTime() * toMicros(run.time_unit);
            f.cores = counter("cores", 0.0);
            f.speedUp = counter("speed_up", 0.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        static const char* const workloads[][3] = {
            { "forward kinematics, base and tool set", "BM_ForwardKinematicsCell_Ours",
              "BM_ForwardKinematicsCell_Kdl" },
            { "forward kinematics, identity base and tool", "BM_ForwardKinematics_Ours", "BM_ForwardKinematics_Kdl" },
            { "Jacobian from joint values", "BM_Jacobian_Ours", "BM_Jacobian_Kdl" },
            { "inverse kinematics, near start (median)", "BM_InverseKinematicsNearStart_Ours",
              "BM_InverseKinematicsNearStart_Kdl" },
            { "100-pose calibration", "BM_Calibration_Ours/100", "BM_Calibration_Ceres/100" },
            { "30-pose calibration", "BM_Calibration_Ours/30", "BM_Calibration_Ceres/30" },
        };
        std::printf("\n%-42s %12s %12s %8s\n", "workload", "ours (us)", "theirs (us)", "ratio");
        for (const auto& w : workloads) {
            const auto ours = m_figures.find(w[1]);
            const auto theirs = m_figures.find(w[2]);
            if (ours == m_figures.end() || theirs == m_figures.end())
                continue;
            std::printf("%-42s %12.3f %12.3f %8.2f", w[0], ours->second.micros, theirs->second.micros,
                        ours->second.micros / theirs->second.micros);
            if (ours->second.success >= 0.0)
                std::printf("   solved %.1f %% / %.1f %%", ours->second.success * 100.0,
                            theirs->second.success * 100.0);
            std::printf("\n");
            if (ours->second.iterations >= 0.0 && theirs->second.iterations >= 0.0)
                std::printf("%-42s mean iterations %.2f / %.2f, worst error %.2g mm %.2g deg / %.2g mm %.2g deg\n", "",
                            ours->second.iterations, theirs->second.iterations, ours->second.worstMm,
                            ours->second.worstDeg, theirs->second.worstMm, theirs->second.worstDeg);
        }
        printBeyondOneCore();
        printChart();
        printLoad("at the end");
    }

private:
    struct Figure
    {
        double micros = 0.0;
        double success = -1.0;
        double iterations = -1.0;
        double worstMm = 0.0;
        double worstDeg = 0.0;
        double realMicros = 0.0;
        double cores = 0.0;
        double speedUp = 0.0;
    };

    const Figure* find(const std::string& name) const
    {
        const auto found = m_figures.find(name);
        return found != m_figures.end() ? &found->second : nullptr;
    }

    void printChart() const
    {
        bool header = false;
        for (int poses : kPoseCounts) {
            const Figure* ours = find("BM_Calibration_Ours/" + std::to_string(poses));
            const Figure* theirs = find("BM_Calibration_Ceres/" + std::to_string(poses));
            if (!ours || !theirs)
                continue;
            if (!header)
                std::printf("\nchart: calibration time against poses, one thread\n%8s %12s %12s %8s\n", "poses",
                            "ours (ms)", "Ceres (ms)", "ratio");
            header = true;
            std::printf("%8d %12.3f %12.3f %8.2f\n", poses, ours->micros * 1e-3, theirs->micros * 1e-3,
                        ours->micros / theirs->micros);
        }
    }

    void printBeyondOneCore() const
    {
        if (const Figure* search = find("BM_MultiStartSpeedUp"))
            std::printf("%-42s %.2f on %.0f cores (%.2f x cores)\n", "multi-start search speed-up", search->speedUp,
                        search->cores, search->cores > 0.0 ? search->speedUp / search->cores : 0.0);
        const Figure* link = find("BM_RequestReplyRoundTrip");
        const Figure* echo = find("BM_TcpEchoRoundTrip/new_connection:1");
        const Figure* kept = find("BM_TcpEchoRoundTrip/new_connection:0");
        if (link && echo)
            std::printf("%-42s %12.3f %12.3f %8.2f   (TCP echo, a connection per exchange)\n",
                        "link request and reply round trip (wall)", link->realMicros, echo->realMicros,
                        link->realMicros / echo->realMicros);
        if (link && kept)
            std::printf("%-42s %12.3f %12.3f %8.2f   (TCP echo, one kept connection)\n", "", link->realMicros,
                        kept->realMicros, link->realMicros / kept->realMicros);
    }

    static double toMicros(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-3;
        case benchmark::kMicrosecond: return 1.0;
        case benchmark::kMillisecond: return 1e3;
        default: return 1e6;
        }
    }

    std::map<std::string, Figure> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each ratio compares medians of five repetitions unless the command line says otherwise (flags given later
    // override these). The repetitions of all workloads run interleaved in a random order, so that both sides of a
    // ratio meet the same spells of load from other work on the machine.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, { repetitions.data(), aggregatesOnly.data(), interleaved.data() });
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    printLoad("at the start");
    // The checks run before anything is timed; a mismatch ends the run with its reason.
    cellKinematics();
    kinematics();
    for (int poses : kPoseCounts)
        checkSameFit(poses);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
