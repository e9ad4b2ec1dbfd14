#pragma once
// The kinematics workload the benchmark programs share: the default model, random joint sets in its working
// range, and reachable targets (each a joint set, the tool frame it reaches in the base frame, and a start near
// it), so that every program times the same solves.
#include "brontal/Manipulator.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace bench {

inline Manipulator defaultModel()
{
    Manipulator model;
    model.BuildDefault();
    return model;
}

inline GenVec randomJoints(std::mt19937& rng)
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

struct KinematicsTarget
{
    GenVec joints;
    Transform tool;  // ToolInBase at joints
    GenVec nearStart; // joints moved by up to 5 degrees each
};

// The targets are drawn first and the near starts after them, from one generator, so that a program that draws
// its nudges in the same order sees the same starts.
inline std::vector<KinematicsTarget> makeTargets(Manipulator& model, int count = 1000, unsigned seed = 3)
{
    std::mt19937 rng(seed);
    std::vector<KinematicsTarget> targets;
    targets.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        KinematicsTarget t { randomJoints(rng), Transform(), GenVec() };
        model.SetJointValues(t.joints);
        model.ForwardKinematics();
        t.tool = model.ToolInBase;
        targets.push_back(t);
    }
    std::uniform_real_distribution<double> nudge(-5.0, 5.0);
    for (KinematicsTarget& t : targets) {
        t.nearStart = t.joints;
        for (int i = 0; i < 6; ++i)
            t.nearStart[i] += nudge(rng);
    }
    return targets;
}

// One pass over the targets per benchmark iteration. Only solve(target) is timed, each call on its own so that the
// median can be reported: prepare(target) sets the start, solve returns the solver's own verdict, and
// reached(target, verdict) decides whether the solve counts as a success.
template <class Prepare, class Solve, class Reached>
void timeSolves(benchmark::State& state, const std::vector<KinematicsTarget>& targets, Prepare prepare,
                Solve solve, Reached reached)
{
    std::vector<double> micros;
    int solved = 0;
    for (auto _ : state) {
        micros.clear();
        solved = 0;
        for (const KinematicsTarget& t : targets) {
            prepare(t);
            const auto begin = std::chrono::steady_clock::now();
            const bool verdict = solve(t);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
            if (reached(t, verdict))
                ++solved;
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros.empty() ? 0.0 : micros[micros.size() / 2];
    state.counters["success_rate"] = targets.empty() ? 0.0 : double(solved) / double(targets.size());
}

} // namespace bench
