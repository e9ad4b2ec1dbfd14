// The calibration application end to end, in one process over loopback (see testsupport/EndToEndRig.h): the
// wall time of a 30-pose calibration from the controller's opening to the refined target (no motion is simulated,
// so this is all talk and solve) with the solve's share, and the round trips per second of the controller's
// "no action" poll. Reported, never asserted.
#include "testsupport/EndToEndRig.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_Calibration30Poses(benchmark::State& state)
{
    double solve = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        EndToEnd::Rig rig;
        std::string why;
        if (!rig.Start(EndToEnd::Options{}, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        const EndToEnd::Outcome outcome = rig.Run();
        if (!outcome.finished || !outcome.failures.empty()) {
            state.SkipWithError("the calibration did not finish");
            return;
        }
        state.SetIterationTime(outcome.runSeconds);
        total += outcome.runSeconds;
        solve += outcome.solveSeconds;
    }
    state.counters["solve_share"] = total > 0.0 ? solve / total : 0.0;
    state.counters["solve_s"] = benchmark::Counter(solve, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Calibration30Poses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PollRoundTrip(benchmark::State& state)
{
    const int burst = int(state.range(0));
    EndToEnd::Options options;
    options.poses = 6; // only to reach a connected controller; the burst is what is timed
    options.pollBurst = burst;
    int done = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        EndToEnd::Rig rig;
        std::string why;
        if (!rig.Start(options, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        const EndToEnd::Outcome outcome = rig.Run();
        if (outcome.burstDone != burst) {
            state.SkipWithError("the poll burst broke off");
            return;
        }
        state.SetIterationTime(outcome.burstSeconds);
        done += outcome.burstDone;
        seconds += outcome.burstSeconds;
    }
    state.counters["round_trips_per_s"] = seconds > 0.0 ? done / seconds : 0.0;
}
BENCHMARK(BM_PollRoundTrip)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
