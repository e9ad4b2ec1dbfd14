#include "qorcore/math/IsoSystem.h"

#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/SolverProgress.h"
#include "qorcore/math/SystemSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Residuals = std::function<void(const double* x, double* r)>;

// A problem whose residuals come from a function of x; it counts the sweeps and the Update calls.
class FunctionIso : public IsoSystem
{
public:
    FunctionIso(int equations, const std::vector<double>& start, Residuals f, double step)
        : m_f(std::move(f))
    {
        showProgress = 0;
        EXPECT_TRUE(Prepare(equations, int(start.size())));
        for (size_t i = 0; i < start.size(); ++i) {
            x[i] = start[i];
            dx[i] = step;
        }
        random.Seed(7);
    }
    void Evaluate(double* r) override { m_f(x.data(), r); }
    int Move() override
    {
        ++sweeps;
        return IsoSystem::Move();
    }
    int Update(double objective) override
    {
        ++updates;
        return refuseUpdateAt == updates ? 0 : IsoSystem::Update(objective);
    }

    int sweeps = 0;
    int updates = 0;
    int refuseUpdateAt = -1;

private:
    Residuals m_f;
};

// The same residuals for the plain solver.
class FunctionGauss : public SystemSolver
{
public:
    FunctionGauss(int equations, const std::vector<double>& start, Residuals f, double step) : m_f(std::move(f))
    {
        showProgress = 0;
        EXPECT_TRUE(Prepare(equations, int(start.size())));
        for (size_t i = 0; i < start.size(); ++i) {
            x[i] = start[i];
            dx[i] = step;
        }
    }
    void Evaluate(double* r) override { m_f(x, r); }

private:
    Residuals m_f;
};

class RecordingProgress : public SolverProgress
{
public:
    void Start(const QString& title, bool) override { messages.push_back(QStringLiteral("start ") + title); }
    void SetMsg(const QString& message) override { messages.push_back(message); }
    void Update(int done, int total) override { positions.emplace_back(done, total); }
    void Kill() override { messages.push_back(QStringLiteral("end")); }

    std::vector<QString> messages;
    std::vector<std::pair<int, int>> positions;
};

// In a, (a^2 - 1)^2 + (a - 1)^2 / 4 has its global minimum 0 at a = 1 and a local one near a = -0.85 behind a
// ridge near a = -0.15; the third residual ties b to a.
void TwoBasins(const double* x, double* r)
{
    r[0] = x[0] * x[0] - 1.0;
    r[1] = 0.5 * (x[0] - 1.0);
    r[2] = x[1] - x[0];
}

TEST(IsoSystem, EscapesALocalMinimumThePlainSolverStaysIn)
{
    FunctionGauss plain(3, { -2, 0 }, TwoBasins, 0.2);
    ASSERT_EQ(plain.Solve(), 1);
    EXPECT_LT(plain.x[0], -0.5);
    EXPECT_GT(plain.SumRhs(0), 0.3);

    FunctionIso iso(3, { -2, 0 }, TwoBasins, 0.2);
    ASSERT_EQ(iso.Solve(), 1);
    EXPECT_NEAR(iso.x[0], 1.0, 1e-3);
    EXPECT_NEAR(iso.x[1], 1.0, 1e-3);
    EXPECT_LT(iso.objective, 1e-6);
    EXPECT_DOUBLE_EQ(iso.objective, iso.SumRhs(0));
    EXPECT_GT(iso.evaluationCount, plain.evaluationCount);
    EXPECT_GT(iso.matrixStepCount, 0);

    // Judged by one evaluation, a push of either variable alone breaks the tie between them and is never kept.
    FunctionIso alone(3, { -2, 0 }, TwoBasins, 0.2);
    alone.noSubSolve = 1;
    ASSERT_EQ(alone.Solve(), 1);
    EXPECT_LT(alone.x[0], -0.5);
    EXPECT_GT(alone.objective, 0.3);
}

TEST(IsoSystem, SolvedProblemHalvesTheGainEverySweep)
{
    // Linear residuals: the conventional solve is exact, and no push can improve on it.
    FunctionIso iso(2, { 0, 0 }, [](const double* x, double* r) {
        r[0] = x[0] - 1.0;
        r[1] = x[1] + 2.0;
    }, 0.01);
    iso.perturbationGain = 3.0;
    iso.minPerturbationGain = 1.0;
    iso.SetParameters(OptimizationParameters(), 0);  // gain 10 and minimum 0.001: 14 halvings
    EXPECT_EQ(iso.perturbationGain, 10.0);
    EXPECT_EQ(iso.minPerturbationGain, 0.001);
    RecordingProgress progress;
    iso.SetProgress(&progress);
    iso.showProgress = 1;
    iso.progressTitle = QStringLiteral("Fit");

    ASSERT_EQ(iso.Solve(), 1);
    EXPECT_EQ(iso.sweeps, 14);
    EXPECT_LT(iso.perturbationGain, 0.001);
    EXPECT_NEAR(iso.x[0], 1.0, 1e-9);
    EXPECT_NEAR(iso.x[1], -2.0, 1e-9);

    // The conventional solve reports under its own title; the sweeps count 2 to 15 of 15 after it.
    ASSERT_GE(progress.messages.size(), 3u);
    EXPECT_EQ(progress.messages[0], QStringLiteral("start Fit"));
    EXPECT_EQ(progress.messages[1], QStringLiteral("Initial Objective = 1.581139"));
    EXPECT_EQ(progress.messages[2], QStringLiteral("start Fit(conventional)"));
    EXPECT_EQ(progress.messages.back(), QStringLiteral("end"));
    EXPECT_EQ(progress.messages[progress.messages.size() - 2], QStringLiteral("Iteration 15 Objective = 0.000000"));
    ASSERT_GE(progress.positions.size(), 15u);
    const std::vector<std::pair<int, int>> last(progress.positions.end() - 15, progress.positions.end());
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(last[size_t(i)], std::make_pair(i + 1, 15));

    // A second solve starts from the reduced gain: one sweep.
    iso.sweeps = 0;
    ASSERT_EQ(iso.Solve(), 1);
    EXPECT_EQ(iso.sweeps, 1);
}

TEST(IsoSystem, ConventionalSolveAloneReportsItsOwnResult)
{
    // Finite at the start, not a number anywhere else: the first Jacobian cannot be decomposed.
    const Residuals brokenAwayFromStart = [](const double* x, double* r) {
        r[0] = x[0] == 0.0 ? 1.0 : std::numeric_limits<double>::quiet_NaN();
    };
    FunctionIso broken(1, { 0 }, brokenAwayFromStart, 0.1);
    broken.iterateAfter = 0;
    EXPECT_EQ(broken.Solve(), 0);
    EXPECT_EQ(broken.sweeps, 0);

    FunctionIso fine(1, { 0 }, [](const double* x, double* r) { r[0] = 2.0 * x[0] - 3.0; }, 0.1);
    fine.iterateAfter = 0;
    EXPECT_EQ(fine.Solve(), 1);
    EXPECT_EQ(fine.sweeps, 0);
    EXPECT_NEAR(fine.x[0], 1.5, 1e-12);
}

TEST(IsoSystem, FewerEquationsThanVariablesAreMeanedOverTheAskedCount)
{
    // Two equations that pull x0 to +1 and -1 (best at 0 with mean square 1); x1 and x2 change nothing. Every
    // push of x0 away from 0 makes the mean square 1 + d^2, so none may be kept.
    FunctionIso iso(2, { 0.5, 0, 0 }, [](const double* x, double* r) {
        r[0] = x[0] - 1.0;
        r[1] = x[0] + 1.0;
    }, 0.01);
    EXPECT_EQ(iso.m, 3);
    EXPECT_EQ(iso.GetActualEquationCount(), 2);
    ASSERT_EQ(iso.Solve(), 1);
    EXPECT_NEAR(iso.x[0], 0.0, 1e-9);
    EXPECT_NEAR(iso.objective, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(iso.objective, iso.SumRhs(0));
}

TEST(IsoSystem, FailsWhenRefusedCancelledOrWithoutEquations)
{
    const Residuals linear = [](const double* x, double* r) {
        r[0] = x[0] - 1.0;
        r[1] = x[1] - x[0];
    };
    FunctionIso refused(2, { 0, 0 }, linear, 0.01);
    refused.refuseUpdateAt = 3;
    EXPECT_EQ(refused.Solve(), 0);
    EXPECT_EQ(refused.updates, 3);

    // A cancel set while the problem is evaluated reaches the outer solve through the nested ones.
    FunctionIso cancelled(2, { 0, 0 }, [&](const double* x, double* r) {
        linear(x, r);
        if (x[0] > 2.0)  // only a push of +gain gets there
            StopNow = 1;
    }, 0.5);
    EXPECT_EQ(cancelled.Solve(), 0);
    EXPECT_EQ(cancelled.sweeps, 1);
    StopNow = 0;

    FunctionIso none(0, { 0, 0 }, linear, 0.01);
    EXPECT_EQ(none.Solve(), 0);
    EXPECT_EQ(none.sweeps, 0);
}

} // namespace
