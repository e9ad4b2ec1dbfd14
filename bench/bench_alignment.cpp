// Speed of the point correspondence searches and the alignment fits, and how they grow with the number of points:
// the proximity and inter-point distance searches on a moved, shuffled, noisy copy of a random cloud (1,000 points
// and counts around it), and a Buck fit of noisy point pairs (100 pairs and counts around it).
#include "qorcore/math/AutoCorrespondVectors.h"
#include "qorcore/math/Buck.h"
#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/VectorArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

Transform Motion()
{
    Transform t;
    t.SetTranslationRotation(Vector(812, -230, 1450), Vector(3.5, -8, 122));
    return t;
}

// A cloud and its copy carried by the motion (or left in place), with noise and in shuffled order.
struct Sets
{
    VectorArray a;
    VectorArray b;
};

Sets MakeSets(int count, bool moved)
{
    const Transform motion = moved ? Motion() : Transform();
    RandomDataGenerator g;
    g.Seed(1234);
    Sets s;
    for (int i = 0; i < count; ++i)
        s.a.Add(Vector(g.BiPolarRandom() * 1000, g.BiPolarRandom() * 1000, g.BiPolarRandom() * 1000));
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    for (int i = count - 1; i > 0; --i)
        std::swap(order[size_t(i)], order[size_t(g.Random() * (i + 1)) % size_t(i + 1)]);
    for (int i : order)
        s.b.Add(motion * s.a[i] + Vector(g.GaussianRandom(), g.GaussianRandom(), g.GaussianRandom()) * 0.005);
    return s;
}

void BM_ProximityCorrespond(benchmark::State& state)
{
    const Sets s = MakeSets(int(state.range(0)), false);
    for (auto _ : state) {
        ProximityAutoCorrespondVectors search;
        search.setA = &s.a;
        search.setB = &s.b;
        benchmark::DoNotOptimize(search.Correspond());
        benchmark::DoNotOptimize(search.result.GetSize());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProximityCorrespond)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

void BM_InterPointDistanceCorrespond(benchmark::State& state)
{
    const Sets s = MakeSets(int(state.range(0)), true);
    for (auto _ : state) {
        InterPointDistanceAutoCorrespondVectors search;
        search.setA = &s.a;
        search.setB = &s.b;
        benchmark::DoNotOptimize(search.Correspond());
        benchmark::DoNotOptimize(search.result.GetSize());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InterPointDistanceCorrespond)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_BuckFit(benchmark::State& state)
{
    const Sets s = MakeSets(int(state.range(0)), true);
    // Pair i: reference point = the copy of point i, input point = point i.
    VectorArray reference;
    const Transform motion = Motion();
    for (qint64 i = 0; i < s.a.GetSize(); ++i)
        reference.Add(motion * s.a[i] + Vector(0.01, -0.004, 0.007) * double(i % 3 - 1));
    for (auto _ : state) {
        Buck fit;
        fit.showProgress = 0;
        fit.referencePoints = &reference;
        fit.inputPoints = &s.a;
        Transform result;
        benchmark::DoNotOptimize(fit.Compute(&result, nullptr, nullptr));
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuckFit)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
