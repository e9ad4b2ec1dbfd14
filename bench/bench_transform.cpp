// The transform product, the inverse, a point mapped through a transform, and the rebuild of a rotation from its
// angles (what forward kinematics does for every segment frame).
#include "qorcore/math/Transform.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TransformProduct(benchmark::State& state)
{
    const Transform a(10, 20, 30, 100, 200, 300);
    const Transform b(-15, 40, 75, -50, 25, 600);
    Transform c;
    for (auto _ : state) {
        c.Multiply(a, b);
        // The operands never change, so without this and the clobber below the compiler could drop
        // the product or compute it just once.
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformProduct);

// Uses the same operands as BM_TransformProduct, so the two timings differ only by how the result
// is delivered: returned by the operator here, written into an existing object there.
void BM_TransformProductOperator(benchmark::State& state)
{
    const Transform a(10, 20, 30, 100, 200, 300);
    const Transform b(-15, 40, 75, -50, 25, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(a * b);
}
BENCHMARK(BM_TransformProductOperator);

void BM_TransformInverse(benchmark::State& state)
{
    const Transform a(10, 20, 30, 100, 200, 300);
    Transform inverse;
    for (auto _ : state) {
        // The source is const and the result goes to a separate object, so each pass inverts the
        // same transform.
        a.Invert(&inverse);
        benchmark::DoNotOptimize(inverse);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformInverse);

void BM_TransformPoint(benchmark::State& state)
{
    const Transform a(10, 20, 30, 100, 200, 300);
    Vector p(1, 2, 3);
    for (auto _ : state) {
        // The result is the next pass's input, so the passes form a dependent chain and cannot
        // overlap freely.
        p = a * p;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_TransformPoint);

void BM_TransformNormalize(benchmark::State& state)
{
    Transform a(10, 20, 30, 100, 200, 300);
    for (auto _ : state) {
        // Works in place, so each pass after the first starts from an already normalized
        // transform.
        a.Normalize();
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_TransformNormalize);

} // namespace

BENCHMARK_MAIN();
