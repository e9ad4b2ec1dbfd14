// Speed of the point best fit: a rigid fit of 100 noisy point pairs from the three-point guess to convergence.
#include "qorcore/math/PointBestFitMatrix.h"
#include "qorcore/math/RandomDataGenerator.h"

#include <benchmark/benchmark.h>

namespace {

// MakePairs draws each target point, carries it through the inverse of a fixed motion and adds
// noise to get its moving partner, so the motion that takes moving points onto targets is known
// beforehand. The two vectors run in parallel: index i in both is one pair. Both benchmarks make
// the pairs once outside the loop, then construct, fill and solve a new fit in each iteration, so
// AddPoint is part of the measured time.
struct Pairs
{
    std::vector<Vector> targets;
    std::vector<Vector> moving;
};

Pairs MakePairs(int count)
{
    Transform truth;
    truth.SetTranslationRotation(Vector(812, -230, 1450), Vector(3.5, -8, 122));
    const Transform inverse = !truth;
    RandomDataGenerator g;
    // The fixed seed gives both benchmarks the same points and noise.
    g.Seed(1234);
    Pairs pairs;
    for (int i = 0; i < count; ++i) {
        const Vector a(g.BiPolarRandom() * 1000, g.BiPolarRandom() * 1000, g.BiPolarRandom() * 1000);
        Vector b;
        inverse.Multiply(a, &b);
        b += Vector(g.GaussianRandom(), g.GaussianRandom(), g.GaussianRandom()) * 0.02;
        pairs.targets.push_back(a);
        pairs.moving.push_back(b);
    }
    return pairs;
}

void BM_BestFitRigid(benchmark::State& state)
{
    const Pairs pairs = MakePairs(int(state.range(0)));
    for (auto _ : state) {
        PointBestFitMatrix fit;
        fit.showProgress = 0;
        for (size_t i = 0; i < pairs.targets.size(); ++i)
            fit.AddPoint(pairs.targets[i], pairs.moving[i], Vector(1, 1, 1));
        benchmark::DoNotOptimize(fit.Solve());
        benchmark::DoNotOptimize(fit.transform);
    }
}
BENCHMARK(BM_BestFitRigid)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_BestFitWithScale(benchmark::State& state)
{
    const Pairs pairs = MakePairs(int(state.range(0)));
    for (auto _ : state) {
        PointBestFitMatrix fit;
        fit.showProgress = 0;
        // The pairs come from a rigid motion, so the true scale is 1.
        fit.fitScale = 1;
        for (size_t i = 0; i < pairs.targets.size(); ++i)
            fit.AddPoint(pairs.targets[i], pairs.moving[i], Vector(1, 1, 1));
        benchmark::DoNotOptimize(fit.Solve());
    }
}
BENCHMARK(BM_BestFitWithScale)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
