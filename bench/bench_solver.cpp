// One Gauss-Newton iteration (numeric Jacobian, decomposition, back substitution and trials) of a 300 x 40
// nonlinear least-squares problem.
#include "qorcore/math/SystemSolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Residual j = sum over i of a[j][i] sin(x_i) - target_j: smooth, nonlinear, and well conditioned.
class SineSystem : public SystemSolver
{
public:
    // Sizes both arrays before the body runs, because the loops below fill the elements that
    // already exist.
    SineSystem(int equations, int variables) : m_a(size_t(equations) * variables), m_target(size_t(equations))
    {
        // The fixed seed gives every run the same coefficients and targets, so timings stay
        // comparable.
        std::mt19937 generator(7);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (double& v : m_a)
            v = uniform(generator);
        for (double& v : m_target)
            v = uniform(generator);
        // Has to come before Reset, which loops up to n and writes x, dx and rhs.
        Prepare(equations, variables);
        showProgress = 0;
        Reset();
    }

    // Puts the start point back, so that a timed Move does not continue from where the previous
    // one ended.
    void Reset()
    {
        for (int i = 0; i < n; ++i) {
            x[i] = 0.1 * i;
            dx[i] = 1e-6;
        }
        // Evaluate reads x, and SumRhs needs fresh residuals, so this order matters.
        Evaluate(rhs);
        objective = previousObjective = SumRhs(0);
        std::copy(x, x + n, lastX);
    }

    void Evaluate(double* residuals) override
    {
        std::vector<double> s(static_cast<size_t>(n));
        // Taking the sines once per call needs 40 of them for 300 x 40, not 12000.
        for (int i = 0; i < n; ++i)
            s[size_t(i)] = std::sin(x[i]);
        for (int j = 0; j < GetActualEquationCount(); ++j) {
            double sum = -m_target[size_t(j)];
            // Rows lie end to end: with n = 40, row 2 starts at element 80.
            const double* row = m_a.data() + size_t(j) * n;
            for (int i = 0; i < n; ++i)
                sum += row[i] * s[size_t(i)];
            residuals[j] = sum;
        }
    }

private:
    std::vector<double> m_a;
    std::vector<double> m_target;
};

void BM_GaussNewtonIteration(benchmark::State& state)
{
    SineSystem system(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // Keeps Reset, which evaluates all residuals, out of the measured time.
        state.PauseTiming();
        system.Reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(system.Move());
    }
}

} // namespace

BENCHMARK(BM_GaussNewtonIteration)->Args({300, 40});
BENCHMARK_MAIN();
