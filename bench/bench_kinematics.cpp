// Speed of the robot model: forward kinematics of the default model, its Jacobian, and inverse-kinematics
// solves from a start near the answer and from a far start, over 1000 random reachable targets (median time and
// success rate as counters).
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

Manipulator defaultModel()
{
    Manipulator model;
    model.BuildDefault();
    return model;
}

GenVec randomJoints(std::mt19937& rng)
{
    // Away from the wrist singularity (joint 5 at 0) and within the usual working range.
    std::uniform_real_distribution<double> wide(-150.0, 150.0), arm(-40.0, 40.0), wrist(20.0, 110.0);
    GenVec q(6, 1);
    q[0] = wide(rng);
    q[1] = arm(rng);
    q[2] = arm(rng);
    q[3] = wide(rng);
    q[4] = wrist(rng);
    q[5] = wide(rng);
    return q;
}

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

// One pass over 1000 targets; each solve is timed on its own so that the median can be reported.
void solveTargets(benchmark::State& state, bool nearStart)
{
    Manipulator model = defaultModel();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> nudge(-5.0, 5.0);
    struct Target { GenVec joints; Transform tool; };
    std::vector<Target> targets;
    for (int i = 0; i < 1000; ++i) {
        Target t { randomJoints(rng), Transform() };
        model.SetJointValues(t.joints);
        model.ForwardKinematics();
        t.tool = model.ToolInBase;
        targets.push_back(t);
    }
    GenVec farStart(6, 1);
    farStart[4] = 45.0;

    std::vector<double> micros;
    int solved = 0;
    for (auto _ : state) {
        micros.clear();
        solved = 0;
        for (const Target& t : targets) {
            GenVec start = t.joints;
            if (nearStart)
                for (int i = 0; i < 6; ++i)
                    start[i] += nudge(rng);
            else
                start = farStart;
            model.SetJointValues(start);
            ManipulatorInverseSolverParameters settings;
            settings.Scale(25.4);
            CStringArray messages;
            const auto begin = std::chrono::steady_clock::now();
            const bool ok = model.InverseKinematics(t.tool, settings, messages);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
            if (ok && model.ToolInBase.GetTranslation().Distance(t.tool.GetTranslation()) < 2.54)
                ++solved;
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["success_rate"] = double(solved) / double(targets.size());
}

void BM_InverseKinematicsNearStart(benchmark::State& state) { solveTargets(state, true); }
void BM_InverseKinematicsFarStart(benchmark::State& state) { solveTargets(state, false); }
BENCHMARK(BM_InverseKinematicsNearStart)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseKinematicsFarStart)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
