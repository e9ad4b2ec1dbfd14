// The plain and the row-parallel dense matrix product on 500 x 500 matrices.
#include "qorcore/math/QorMatrix.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// A fixed seed gives the plain and the parallel run the same operands, so their times compare
// equal work.
void Fill(QorMatrix& m, int seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int i = 0; i < m.GetRows(); ++i)
        for (int j = 0; j < m.GetColumns(); ++j)
            m[i][j] = uniform(generator);
}

void BM_QorMatrixProduct(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool parallel = state.range(1) != 0;
    QorMatrix a(size, size), b(size, size), c;
    Fill(a, 1);
    Fill(b, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parallel ? c.MultiplyParallel(a, b) : c.Multiply(a, b));
        benchmark::ClobberMemory();
    }
}

} // namespace

// Timed by wall clock, because CPU time counts the calling thread by default and would miss work
// done on other threads; the second argument, 0 or 1, picks the plain or parallel product.
BENCHMARK(BM_QorMatrixProduct)->ArgNames({"size", "parallel"})->Args({500, 0})->Args({500, 1})->UseRealTime();
BENCHMARK_MAIN();
