// Speed of the robot model: forward kinematics of the default model, its Jacobian, and inverse-kinematics
// solves from a start near the answer and from a far start, over 1000 random reachable targets (median time and
// success rate as counters).
#include "KinematicsWorkload.h"
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using bench::defaultModel;
using bench::randomJoints;

// With a base and a tool that are not the identity every link's frame is built twice, in the base and in the part.
void timeForwardKinematics(benchmark::State& state, bool baseAndTool)
{
    Manipulator model = defaultModel();
    if (baseAndTool) {
        model.GetBase().nominalValues.Translation = Vector(100.0, -50.0, 300.0);
        model.GetBase().nominalValues.Rotation = Vector(1.5, -2.0, 30.0);
        model.GetTool().nominalValues.Translation = Vector(10.0, 20.0, 150.0);
        model.GetTool().nominalValues.Rotation = Vector(0.0, 30.0, 5.0);
    }
    std::mt19937 rng(1);
    model.SetJointValues(randomJoints(rng));
    for (auto _ : state) {
        model.ForwardKinematics();
        benchmark::DoNotOptimize(model.ToolInPart.m[0][3]);
    }
}

void BM_ForwardKinematics(benchmark::State& state) { timeForwardKinematics(state, false); }
void BM_ForwardKinematicsBaseAndTool(benchmark::State& state) { timeForwardKinematics(state, true); }
BENCHMARK(BM_ForwardKinematics);
BENCHMARK(BM_ForwardKinematicsBaseAndTool);

void BM_Jacobian(benchmark::State& state)
{
    Manipulator model = defaultModel();
    std::mt19937 rng(2);
    model.SetJointValues(randomJoints(rng));
    model.ForwardKinematics();
    QorMatrix jacobian(6, 6);
    for (auto _ : state) {
        model.GetJacobianInBase(jacobian);
        benchmark::DoNotOptimize(jacobian[0][0]);
    }
}
BENCHMARK(BM_Jacobian);

// The shared targets, each solved from its near start or from one far start.
void solveTargets(benchmark::State& state, bool nearStart)
{
    Manipulator model = defaultModel();
    const std::vector<bench::KinematicsTarget> targets = bench::makeTargets(model);
    GenVec farStart(6, 1);
    farStart[4] = 45.0;

    ManipulatorInverseSolverParameters settings;
    CStringArray messages;
    bench::timeSolves(
        state, targets,
        [&](const bench::KinematicsTarget& t) {
            model.SetJointValues(nearStart ? t.nearStart : farStart);
            settings = ManipulatorInverseSolverParameters();
            settings.Scale(25.4);
            messages.RemoveAll();
        },
        [&](const bench::KinematicsTarget& t) { return model.InverseKinematics(t.tool, settings, messages); },
        [&](const bench::KinematicsTarget& t, bool ok) {
            return ok && model.ToolInBase.GetTranslation().Distance(t.tool.GetTranslation()) < 2.54;
        });
}

void BM_InverseKinematicsNearStart(benchmark::State& state) { solveTargets(state, true); }
void BM_InverseKinematicsFarStart(benchmark::State& state) { solveTargets(state, false); }
BENCHMARK(BM_InverseKinematicsNearStart)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseKinematicsFarStart)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
