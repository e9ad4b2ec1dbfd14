// The singular value decomposition of the least-squares solver against LAPACK's dgesvd called directly on the
// same matrix (the layer should add almost nothing).
#include "qorcore/math/SingularValueDecomposition2.h"

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include <random>
#include <vector>

namespace {

std::vector<double> RandomMatrix(int m, int n)
{
    std::mt19937 generator(42);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> a(size_t(m) * n);
    for (double& v : a)
        v = uniform(generator);
    return a;
}

void BM_SingularValueDecomposition2(benchmark::State& state)
{
    const int m = int(state.range(0));
    const int n = int(state.range(1));
    const std::vector<double> a = RandomMatrix(m, n);
    SingularValueDecomposition2 svd;
    svd.Prepare(m, n);
    for (auto _ : state) {
        for (int i = 0; i < m; ++i)
            std::copy(a.begin() + i * n, a.begin() + (i + 1) * n, svd.A[i]);
        benchmark::DoNotOptimize(svd.Decompose());
        benchmark::ClobberMemory();
    }
}

void BM_LapackDgesvdDirect(benchmark::State& state)
{
    const int m = int(state.range(0));
    const int n = int(state.range(1));
    const std::vector<double> a = RandomMatrix(m, n);
    const bool rowMajor = state.range(2) != 0;
    std::vector<double> work(a.size());
    std::vector<double> s(static_cast<size_t>(n));
    std::vector<double> vt(static_cast<size_t>(n) * n);
    std::vector<double> superb(static_cast<size_t>(n));
    double u = 0;
    for (auto _ : state) {
        // The same values each time; the column-major call reads them as the matrix stored column by column.
        std::copy(a.begin(), a.end(), work.begin());
        const int layout = rowMajor ? LAPACK_ROW_MAJOR : LAPACK_COL_MAJOR;
        benchmark::DoNotOptimize(LAPACKE_dgesvd(layout, 'O', 'S', m, n, work.data(), rowMajor ? n : m, s.data(), &u,
                                                1, vt.data(), n, superb.data()));
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_SingularValueDecomposition2)->Args({300, 40})->Args({6, 6});
BENCHMARK(BM_LapackDgesvdDirect)->ArgNames({"m", "n", "rowMajor"})->Args({300, 40, 1})->Args({300, 40, 0})
    ->Args({6, 6, 1})->Args({6, 6, 0});
BENCHMARK_MAIN();
