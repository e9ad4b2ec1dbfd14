// Speed of the calibration: a Gauss-Newton solve of 100 poses with the full robot mode (time to converge on one
// core, with the number of iterations as a counter), and the multi-start search's rate of solves with one job
// against one job per processor (the speed-up as a counter).
#include "brontal/KickoutResolver.h"
#include "brontal/ManipCalSystem.h"
#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "qorcore/foundation/StopNow.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace {

SegmentDH& dh(Manipulator& model, int link)
{
    return static_cast<SegmentDH&>(model.GetSegment(link));
}

// A robot with errors in every arm link, its base and its tool, measured at random joint sets; the model to
// calibrate is the default with the base and tool roughly known and every DH parameter of links 2 to 6 free.
std::unique_ptr<ManipulatorCalibration> makeCalibration(int poseCount)
{
    Manipulator truth;
    truth.BuildDefault();
    truth.GetBase().SetNominalTransform(Transform(0.3, -0.2, 1.5, 1500.0, -250.0, 40.0));
    truth.GetTool().nominalValues.Translation = Vector(12.0, -7.0, 180.0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> small(-0.5, 0.5);
    for (int link = 2; link <= 6; ++link) {
        DHVector& offsets = dh(truth, link).offsetValues;
        offsets.Theta = small(rng) * 0.1;
        offsets.Alpha = small(rng) * 0.05;
        offsets.A = small(rng);
        offsets.D = small(rng);
    }

    auto calibration = std::make_unique<ManipulatorCalibration>();
    Manipulator& model = calibration->Model();
    model.BuildDefault();
    model.GetBase().SetNominalTransform(Transform(0.25, -0.1, 1.4, 1501.0, -251.0, 41.0));
    model.GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);
    for (int link = 2; link <= 6; ++link) {
        DHFlags& flags = dh(model, link).fullCalFlags;
        flags.Theta = true;
        flags.Alpha = true;
        flags.A = true;
        flags.D = true;
    }
    calibration->robotCalMode = 1;
    calibration->baseCalMode = 1;
    calibration->toolCalMode = 2;
    calibration->showProgress = false;

    std::uniform_real_distribution<double> joint(-60.0, 60.0);
    for (int i = 0; i < poseCount; ++i) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = QStringLiteral("P%1").arg(i + 1);
        pose->JointValues.Create(6, 1);
        for (int j = 0; j < 6; ++j)
            pose->JointValues[j] = joint(rng);
        truth.SetJointValues(pose->JointValues);
        truth.ForwardKinematics();
        pose->MeasuredPoint = truth.ToolInPart * Vector();
        calibration->poses.Add(std::move(pose));
    }
    return calibration;
}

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
        system.dx[i] = entry.Angular ? calibration.optimizationParameters.AngDelta
                                     : calibration.optimizationParameters.PosDelta;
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

// Solves per second of the multi-start search with the given number of jobs, over a fixed wall time.
double searchRate(const ManipulatorCalibration& calibration, int jobs, double seconds)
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

void BM_MultiStartSpeedUp(benchmark::State& state)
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
