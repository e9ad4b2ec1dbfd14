#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/QorMatrix.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/math/SolverProgress.h"
#include "qorcore/math/SolverProgressReporter.h"
#include "qorcore/math/SystemSolver.h"
#include "qorcore/math/SystemWithHookeJeeves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A system whose residuals come from a function of x, for small known problems.
template <class Base>
class FunctionSystem : public Base
{
public:
    using Residuals = std::function<void(const double* x, double* r)>;

    FunctionSystem(int equations, std::vector<double> start, Residuals f, double step = 1e-6)
        : m_f(std::move(f))
    {
        const int variables = int(start.size());
        EXPECT_TRUE(this->Prepare(equations, variables));
        for (int i = 0; i < variables; ++i) {
            this->x[i] = start[size_t(i)];
            this->dx[i] = step;
        }
    }

    void Evaluate(double* residuals) override
    {
        ++evaluations;
        m_f(this->x, residuals);
        if (onEvaluate)
            onEvaluate(evaluations);
    }

    int evaluations = 0;
    std::function<void(int)> onEvaluate;

private:
    Residuals m_f;
};

using Gauss = FunctionSystem<SystemSolver>;
using Direct = FunctionSystem<SystemWithHookeJeeves>;

// Points on the circle of centre (3, -2) and radius 5; residual i = distance of point i from the centre - radius.
const std::vector<std::pair<double, double>> kCircle = {{8, -2}, {3, 3}, {-2, -2}, {3, -7}, {6, 2}, {0, -6}};

void CircleResiduals(const double* x, double* r)
{
    for (size_t i = 0; i < kCircle.size(); ++i)
        r[i] = std::hypot(kCircle[i].first - x[0], kCircle[i].second - x[1]) - x[2];
}

class RecordingSolverProgress : public SolverProgress
{
public:
    void Start(const QString& title, bool) override { messages.push_back(QStringLiteral("start ") + title); }
    void SetMsg(const QString& message) override { messages.push_back(message); }
    void Update(int done, int total) override { lastDone = done, lastTotal = total; }
    void Kill() override { ++kills; }

    std::vector<QString> messages;
    int lastDone = 0;
    int lastTotal = 0;
    int kills = 0;
};

} // namespace

TEST(SystemSolverTest, FitsACircleFromAFarStart)
{
    Gauss system(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    OptimizationParameters parameters;
    system.SetParameters(parameters, 0);
    ASSERT_EQ(system.Solve(), 1);
    EXPECT_NEAR(system.x[0], 3.0, 1e-6);
    EXPECT_NEAR(system.x[1], -2.0, 1e-6);
    EXPECT_NEAR(system.x[2], 5.0, 1e-6);
    EXPECT_LT(system.SumRhs(0), 1e-12);
    EXPECT_GT(system.GetLastMoveIndicator(), 0.0) << "a well-conditioned step";
    EXPECT_GT(system.iteration, 2);
    EXPECT_EQ(system.matrixStepCount, system.iteration);

    QorMatrix covariance;
    system.ComputeCovariance(covariance);
    EXPECT_EQ(covariance.GetRows(), 3);
    EXPECT_GT(covariance[2][2], 0.0);
}

TEST(SystemSolverTest, ResidualsAlreadyZeroEndAfterOneIterationWithXUnchanged)
{
    Gauss system(int(kCircle.size()), {3, -2, 5}, CircleResiduals);
    ASSERT_EQ(system.Solve(), 1);
    EXPECT_EQ(system.iteration, 1);
    EXPECT_EQ(system.x[0], 3.0);
    EXPECT_EQ(system.x[1], -2.0);
    EXPECT_EQ(system.x[2], 5.0);
}

TEST(SystemSolverTest, LinearProblemIsSolvedByTheFirstTrial)
{
    // y = c0 + c1 t through (0, 1), (1, 3), (2, 5), (3, 7.4): least squares c = (0.92, 2.12).
    const double t[4] = {0, 1, 2, 3};
    const double y[4] = {1, 3, 5, 7.4};
    Gauss system(4, {0, 0}, [&](const double* x, double* r) {
        for (int i = 0; i < 4; ++i)
            r[i] = x[0] + x[1] * t[i] - y[i];
    }, 1e-3);
    ASSERT_EQ(system.Solve(), 1);
    EXPECT_NEAR(system.x[0], 0.92, 1e-9);
    EXPECT_NEAR(system.x[1], 2.12, 1e-9);
    EXPECT_EQ(system.iteration, 2);
    // Initial, two Jacobians of two columns, one accepted trial, five rejected ones, and the final evaluation.
    EXPECT_EQ(system.evaluationCount, 1 + 2 + 1 + 2 + 5);
    EXPECT_EQ(system.evaluations, system.evaluationCount + 1);
}

TEST(SystemSolverTest, TrialsTheXChangeTestRefusesAreLeftOutOnRequest)
{
    const double t[4] = {0, 1, 2, 3};
    const double y[4] = {1, 3, 5, 7.4};
    auto line = [&](const double* x, double* r) {
        for (int i = 0; i < 4; ++i)
            r[i] = x[0] + x[1] * t[i] - y[i];
    };
    Gauss every(4, {0, 0}, line, 1e-3);
    Gauss skipping(4, {0, 0}, line, 1e-3);
    skipping.skipTrialsTheXChangeRejects = true;
    ASSERT_EQ(every.Solve(), 1);
    ASSERT_EQ(skipping.Solve(), 1);
    EXPECT_EQ(skipping.x[0], every.x[0]);
    EXPECT_EQ(skipping.x[1], every.x[1]);
    EXPECT_EQ(skipping.iteration, every.iteration);
    // The second step is below the x-change test's reach: none of its five trials is evaluated.
    EXPECT_EQ(skipping.evaluationCount, every.evaluationCount - 5);

    // Without the x-change test nothing can be left out.
    Gauss unchecked(4, {0, 0}, line, 1e-3);
    unchecked.checkXChange = false;
    unchecked.skipTrialsTheXChangeRejects = true;
    Gauss uncheckedEvery(4, {0, 0}, line, 1e-3);
    uncheckedEvery.checkXChange = false;
    ASSERT_EQ(unchecked.Solve(), uncheckedEvery.Solve());
    EXPECT_EQ(unchecked.evaluationCount, uncheckedEvery.evaluationCount);
}

TEST(SystemSolverTest, FewerEquationsThanVariablesArePaddedWithZeroRows)
{
    std::vector<double> paddedResidualsSeen;
    class Padded : public Gauss
    {
    public:
        using Gauss::Gauss;
        void Jacobian() override
        {
            SystemSolver::Jacobian();
            for (int i = 0; i < n; ++i)
                thirdRow.push_back(svd.A[2][i]);
            thirdResidual.push_back(rhs[2]);
        }
        std::vector<double> thirdRow, thirdResidual;
    };
    // Two equations in three variables: x0 + x1 = 3, x1 - x2 = 1.
    Padded system(2, {0, 0, 0}, [](const double* x, double* r) {
        r[0] = x[0] + x[1] - 3;
        r[1] = x[1] - x[2] - 1;
    });
    EXPECT_EQ(system.m, 3);
    int equations = 0, variables = 0;
    system.GetSystemSize(equations, variables);
    EXPECT_EQ(equations, 2);
    EXPECT_EQ(variables, 3);
    EXPECT_FALSE(system.HasSystemSizeChanged(2, 3));
    EXPECT_TRUE(system.HasSystemSizeChanged(3, 3));
    ASSERT_EQ(system.Solve(), 1);
    EXPECT_NEAR(system.x[0] + system.x[1], 3.0, 1e-9);
    EXPECT_NEAR(system.x[1] - system.x[2], 1.0, 1e-9);
    ASSERT_FALSE(system.thirdRow.empty());
    for (double v : system.thirdRow)
        EXPECT_EQ(v, 0.0);
    for (double v : system.thirdResidual)
        EXPECT_EQ(v, 0.0);
}

TEST(SystemSolverTest, UnsolvableSystemsReportFailure)
{
    // No equation at all: nothing to minimise.
    Gauss none(0, {1, 2}, [](const double*, double*) {});
    EXPECT_EQ(none.GetActualEquationCount(), 0);
    EXPECT_EQ(none.Solve(), 0);

    // Every equation ignored: the mean is not finite, and the solve fails.
    Gauss ignored(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    ignored.SetNumberOfIgnoredEquations(int(kCircle.size()));
    ignored.Evaluate(ignored.rhs);
    EXPECT_FALSE(std::isfinite(ignored.SumRhs(0)));
    EXPECT_EQ(ignored.Solve(), 0);

    // A residual that is not a number from the start.
    Gauss notANumber(2, {1}, [](const double*, double* r) { r[0] = NAN, r[1] = 1; });
    EXPECT_EQ(notANumber.Solve(), 0);

    // A Jacobian that cannot be decomposed (the residuals turn to NaN away from the start): x stays put.
    Gauss broken(2, {1}, [](const double* x, double* r) {
        r[0] = x[0] == 1.0 ? 1.0 : NAN;
        r[1] = 2;
    });
    EXPECT_EQ(broken.Solve(), 0);
    EXPECT_EQ(broken.x[0], 1.0);
}

TEST(SystemSolverTest, SystemWithoutVariablesOnlyEvaluates)
{
    Gauss fixed(2, {}, [](const double*, double* r) { r[0] = 3, r[1] = 4; });
    EXPECT_EQ(fixed.Solve(), 1);
    EXPECT_EQ(fixed.iteration, 1);
    EXPECT_EQ(fixed.SumRhs(0), 12.5);
    EXPECT_EQ(fixed.MaxRhsValue(), 4.0);
}

TEST(SystemSolverTest, CancelEndsTheSolveAndClosesTheProgress)
{
    RecordingSolverProgress progress;
    Gauss system(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    system.SetProgress(&progress);
    system.progressTitle = QStringLiteral("Fitting");
    // Another thread cancels while the solve is in its fourth evaluation.
    system.onEvaluate = [](int evaluation) {
        if (evaluation == 4)
            std::thread([] { StopNow = 1; }).join();
    };
    StopNow = 1; // a stale cancel is cleared when the solve starts
    EXPECT_EQ(system.Solve(), 0);
    EXPECT_EQ(progress.kills, 1);
    EXPECT_EQ(StopNow.load(), 1);
    StopNow = 0;

    // Nested in a cancellable operation, a solve leaves an earlier cancel standing.
    Gauss nested(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    nested.clearStopNowAtStart = false;
    StopNow = 1;
    EXPECT_EQ(nested.Solve(), 0);
    EXPECT_EQ(nested.iteration, 1);
    StopNow = 0;
}

TEST(SystemSolverTest, ProgressTexts)
{
    RecordingSolverProgress progress;
    Gauss system(int(kCircle.size()), {3, -2, 6}, CircleResiduals);
    system.SetProgress(&progress);
    system.progressTitle = QStringLiteral("Fitting");
    ASSERT_EQ(system.Solve(), 1);
    ASSERT_GE(progress.messages.size(), 3u);
    EXPECT_EQ(progress.messages[0], QStringLiteral("start Fitting"));
    EXPECT_EQ(progress.messages[1], QStringLiteral("Initial Objective = 1.000000"));
    EXPECT_EQ(progress.messages[2], QStringLiteral("Iteration 1, Eval 1, Objective = 1.000000"));
    EXPECT_EQ(progress.kills, 1);

    // With show progress off nothing is reported.
    RecordingSolverProgress silent;
    Gauss quiet(int(kCircle.size()), {3, -2, 6}, CircleResiduals);
    quiet.SetProgress(&silent);
    quiet.showProgress = 0;
    ASSERT_EQ(quiet.Solve(), 1);
    EXPECT_TRUE(silent.messages.empty());
}

TEST(SystemSolverTest, ReportsThroughTheProgressReporterAndKeepsAPendingCancel)
{
    std::vector<QString> seen;
    QorProgress::Callback previous = QorProgress::SetHeadlessCallback(
        [&seen](const QorProgress::Report& report) { seen.push_back(report.message); });

    SolverProgressReporter reporter;
    Gauss system(int(kCircle.size()), {3, -2, 6}, CircleResiduals);
    system.SetProgress(&reporter);
    ASSERT_EQ(system.Solve(), 1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), QStringLiteral("Initial Objective = 1.000000")), seen.end());

    // A nested solve: opening the reporter does not swallow a cancel given before it started.
    Gauss nested(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    nested.SetProgress(&reporter);
    nested.clearStopNowAtStart = false;
    StopNow = 1;
    EXPECT_EQ(nested.Solve(), 0);
    EXPECT_EQ(StopNow.load(), 1);
    StopNow = 0;
    QorProgress::SetHeadlessCallback(previous);
}

TEST(SystemSolverTest, DecompositionOnAWorkerThreadGivesTheSameResult)
{
    Gauss plain(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    Gauss threaded(int(kCircle.size()), {0, 0, 1}, CircleResiduals);
    threaded.decomposeOnWorkerThread = true;
    ASSERT_EQ(plain.Solve(), 1);
    ASSERT_EQ(threaded.Solve(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plain.x[i], threaded.x[i]);
}

TEST(SystemWithHookeJeevesTest, DirectSearchFindsTheMinimumAndKeepsItsStepScale)
{
    // Residuals (x0 - 1.2345678, 2 (x1 + 0.5678901)): the minimum lies off the search's grid, so the search ends
    // when its step scale falls below the minimum.
    Direct system(2, {0, 0}, [](const double* x, double* r) {
        r[0] = x[0] - 1.2345678;
        r[1] = 2 * (x[1] + 0.5678901);
    }, 1e-4);
    system.random.Seed(7);
    ASSERT_EQ(system.SolveHookeAndJeeves(), 1);
    EXPECT_NEAR(system.x[0], 1.2345678, 2e-6);
    EXPECT_NEAR(system.x[1], -0.5678901, 2e-6);
    EXPECT_LT(system.stepScale, system.minimumStepScale);

    // A second search starts below the minimum step scale: only the initial and the final evaluation.
    system.x[0] = 3;
    const int before = system.evaluations;
    ASSERT_EQ(system.SolveHookeAndJeeves(), 1);
    EXPECT_EQ(system.evaluations - before, 2);
    EXPECT_EQ(system.x[0], 3.0);
}

TEST(SystemWithHookeJeevesTest, MinimaxObjectiveAndCancel)
{
    // Minimising the largest residual of (x - 1, x - 3) ends at x = 2, where the mean square would also be
    // smallest; with (x - 1, 2 (x - 3)) the minimax point is 7/3 and the least-squares point 2.6.
    Direct minimax(2, {0}, [](const double* x, double* r) {
        r[0] = x[0] - 1;
        r[1] = 2 * (x[0] - 3);
    }, 1e-4);
    minimax.minimizeLargestResidual = true;
    minimax.random.Seed(1);
    ASSERT_EQ(minimax.SolveHookeAndJeeves(), 1);
    EXPECT_NEAR(minimax.x[0], 7.0 / 3, 1e-5);

    Direct cancelled(2, {0}, [](const double* x, double* r) {
        r[0] = x[0] - 1;
        r[1] = x[0] - 3;
    });
    cancelled.onEvaluate = [](int evaluation) {
        if (evaluation == 3)
            StopNow = 1;
    };
    EXPECT_EQ(cancelled.SolveHookeAndJeeves(), 0);
    StopNow = 0;
}
