#pragma once
// The multi-start search's scaling, shared by the benchmark programs: its rate of solves with one job against one
// job per processor this process may run on, each over a fixed wall time.
#include "CalibrationWorkload.h"
#include "brontal/KickoutResolver.h"
#include "qorcore/foundation/StopNow.h"

#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace bench {

// Solves per second of the multi-start search with the given number of jobs, over a fixed wall time.
inline double searchRate(const ManipulatorCalibration& calibration, int jobs, double seconds)
{
    KickoutResolver resolver;
    resolver.calibration = calibration;
    resolver.jobCount = jobs;
    std::atomic<bool> done{ false };
    std::thread canceller([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (!done) {
            StopNow = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    resolver.InitiateProcess();
    done = true;
    canceller.join();
    StopNow = 0;
    return resolver.elapsedTime > 0 ? double(resolver.runCount) / resolver.elapsedTime : 0.0;
}

inline void multiStartSpeedUp(benchmark::State& state)
{
    const std::unique_ptr<ManipulatorCalibration> calibration = makeCalibration(40);
    const int cores = std::max(1, QThread::idealThreadCount());
    double one = 0.0;
    double all = 0.0;
    for (auto _ : state) {
        one = searchRate(*calibration, 1, 3.0);
        all = searchRate(*calibration, cores, 3.0);
    }
    state.counters["cores"] = cores;
    state.counters["solves_per_s_1"] = one;
    state.counters["solves_per_s_all"] = all;
    state.counters["speed_up"] = one > 0 ? all / one : 0.0;
}

} // namespace bench
