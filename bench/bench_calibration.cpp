// Speed of the calibration: a Gauss-Newton solve of 100 poses with the full robot mode (time to converge on one
// core, with the number of iterations as a counter), and the multi-start search's rate of solves with one job
// against one job per processor (the speed-up as a counter).
#include "CalibrationWorkload.h"
#include "MultiStartWorkload.h"
#include "brontal/ManipCalSystem.h"
#include "brontal/ManipulatorCalibration.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::makeCalibration;

// The solve as the calibration runs it, on a system of our own so that its iteration count can be read.
int countIterations(ManipulatorCalibration& calibration)
{
    calibration.ApplyBaseAndToolDOFToManip();
    calibration.Variables().Clear();
    calibration.Model().ExtractCalibrationVariables(calibration.robotCalMode, calibration.Variables());
    const int variables = calibration.Variables().GetSize();
    ManipCalSystem system(calibration);
    system.showProgress = 0;
    system.Prepare(calibration.GetEquationCount(), variables);
    system.SetParameters(calibration.optimizationParameters, 0);
    for (int i = 0; i < variables; ++i) {
        const ManipCalVariableManager::CalVarPointer& entry = calibration.Variables().Get(i);
        system.x[i] = *entry.Target;
        system.dx[i] =
            entry.Angular ? calibration.optimizationParameters.AngDelta : calibration.optimizationParameters.PosDelta;
    }
    system.Solve();
    return system.iteration;
}

void BM_Calibration100Poses(benchmark::State& state)
{
    const std::unique_ptr<ManipulatorCalibration> start = makeCalibration(100);
    bool solved = true;
    double rms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ManipulatorCalibration calibration(*start);
        state.ResumeTiming();
        solved = calibration.RunCalibration(false, false) && solved;
        rms = calibration.posRMS;
    }
    ManipulatorCalibration counted(*start);
    state.counters["iterations"] = countIterations(counted);
    state.counters["variables"] = counted.Variables().GetSize();
    state.counters["solved"] = solved ? 1 : 0;
    state.counters["rms_mm"] = rms;
}
BENCHMARK(BM_Calibration100Poses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultiStartSpeedUp(benchmark::State& state)
{
    bench::multiStartSpeedUp(state);
}
BENCHMARK(BM_MultiStartSpeedUp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
