/*
 * Runs a damped Gauss-Newton solve over work arrays that share one memory context. Prepare must
 * succeed and x and dx be filled before Solve, which evaluates the residuals into rhs and then
 * alternates Move with its stopping test. Move relies on rhs and objective belonging to the
 * current x; it fills svd.A through Jacobian, solves for the step and lowers objective only when
 * it keeps a trial. Solve judges progress against previousObjective and lastX, both saved before
 * each Move. The StopNow flag is polled between the steps, and a cancelled solve returns 0.
 */
#include "qorcore/math/SystemSolver.h"

#include "geodane/NumericRoutines.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/ParallelSystemSolverSVD.h"
#include "qorcore/math/QorMatrix.h"
#include "qorcore/math/SolverProgress.h"

#include <algorithm>
#include <cmath>

const int SystemSolver::matrixCycles = 4;

SystemSolver::SystemSolver() = default;

SystemSolver::SystemSolver(int equations, int variables)
{
    SystemSolver::Prepare(equations, variables);
}

SystemSolver::~SystemSolver()
{
    SystemSolver::Clear();
}

int SystemSolver::Update(double /*objective*/)
{
    return StopNow.load() ? 0 : 1;
}

bool SystemSolver::Prepare(int equations, int variables)
{
    // The comparison uses the asked equation count, so a padded system is recognised by that and
    // not by its row count. When the sizes match, x, dx and the other arrays keep their contents.
    if (!m_context || HasSystemSizeChanged(equations, variables)) {
        SizeRows(equations, variables, m, actualEquationCount, m_padded);
        n = variables;
        Clear();
        if (m < 0 || n < 0)
            return false;
        m_context = std::make_unique<N_MemoryContext>();
        N_InitNurbs(m_context.get());
        // Zeroed, so that the padding rows of a system with fewer equations than variables stay 0.
        x = AllocateWorkArray(n);
        dx = AllocateWorkArray(n);
        rhs = AllocateWorkArray(m);
        deltas = AllocateWorkArray(m);
        oldX = AllocateWorkArray(n);
        betterX = AllocateWorkArray(n);
        betterRhs = AllocateWorkArray(m);
        lastX = AllocateWorkArray(n);
        if (!x || !dx || !rhs || !deltas || !oldX || !betterX || !betterRhs || !lastX) {
            Clear();
            return false;
        }
    }
    if (!svd.Prepare(m, n)) {
        Clear();
        return false;
    }
    // Reset by each successful call, so a number of ignored equations has to be set after Prepare.
    ignoredEquationCount = 0;
    return true;
}

// Two equations in five variables give 5 rows, actual 2 and padded true. Five equations in two
// variables give 5 rows, actual 0 and padded false, and the row count then serves as the equation
// count.
void SystemSolver::SizeRows(int equations, int variables, int& rows, int& actual, bool& padded)
{
    // A system with no equation at all is padded too, and keeps its count of 0: it has nothing to solve.
    padded = equations < variables;
    actual = padded ? equations : 0;
    rows = padded ? variables : equations;
}

void SystemSolver::Clear()
{
    // The work arrays live in this context and end with it, so their pointers are dropped together
    // below and none is freed singly.
    if (m_context)
        N_EndNurbs(m_context.get());
    m_context.reset();
    x = dx = rhs = deltas = oldX = betterX = betterRhs = lastX = nullptr;
    svd.Clear();
}

double* SystemSolver::AllocateWorkArray(int count)
{
    if (!m_context)
        return nullptr;
    // The allocator takes the highest index rather than the count. A count of 0 still asks for one
    // element, so an empty problem does not look like a failed allocation.
    return N_AllocReal1dArray(std::max(count - 1, 0), m_context.get());
}

void SystemSolver::SetParameters(const OptimizationParameters& parameters, int angular)
{
    damping = parameters.Damping;
    stopTolerance = angular ? parameters.AngTolerance : parameters.PosTolerance;
}

void SystemSolver::Evaluate(double* /*residuals*/)
{
}

void SystemSolver::MapDeltasBeforeMove()
{
}

void SystemSolver::GetSystemSize(int& equations, int& variables) const
{
    equations = GetActualEquationCount();
    variables = n;
}

bool SystemSolver::HasSystemSizeChanged(int equations, int variables) const
{
    return !(equations == GetActualEquationCount() && variables == n);
}

double SystemSolver::SumRhs(int absolute) const
{
    const int count = GetActualEquationCount();
    double sum = 0.0;
    for (int j = 0; rhs && j < count; ++j)
        sum += absolute ? std::abs(rhs[j]) : rhs[j] * rhs[j];
    // Residuals 3 and 4 with none ignored give 25 / 2 = 12.5, or 3.5 in absolute mode. With no
    // equation left, the floating-point division by 0 gives a NaN or an infinity, which Solve
    // tests for before it iterates.
    int divisor = count - ignoredEquationCount;
    if (divisor < 1)
        divisor = 0;
    return sum / divisor;
}

double SystemSolver::MaxRhsValue() const
{
    const int count = GetActualEquationCount();
    double largest = 0.0;
    for (int j = 0; rhs && j < count; ++j)
        largest = std::max(largest, std::abs(rhs[j]));
    return largest;
}

void SystemSolver::ComputeCovariance(QorMatrix& c) const
{
    svd.ComputeCovariance(c);
}

bool SystemSolver::Cancelled() const
{
    return StopNow.load() != 0;
}

void SystemSolver::ClearStopNowIfStarting()
{
    if (clearStopNowAtStart)
        StopNow = 0;
}

void SystemSolver::StartProgress(const QString& title)
{
    if (Reporting())
        m_progress->Start(title, keepProgressOnTop != 0);
}

void SystemSolver::SetProgressMessage(const QString& message)
{
    if (Reporting())
        m_progress->SetMsg(message);
}

void SystemSolver::SetProgressPosition(int done, int total)
{
    if (Reporting())
        m_progress->Update(done, total);
}

void SystemSolver::EndProgress()
{
    if (m_progress)
        m_progress->Kill();
}

void SystemSolver::UpdateProgressBar(int step)
{
    if (!Reporting())
        return;
    // The total is only an estimate: it starts at 6 in Solve, and iteration 5 raises it to 12, so
    // the bar drops back instead of running past its end.
    if (iteration >= progressIterationTotal - 1)
        progressIterationTotal *= 2;
    m_progress->SetMsg(QorFormat(QStringLiteral("Iteration %d, Eval %d, Objective = %f"), iteration + 1, step,
                                 std::sqrt(objective)));
    m_progress->Update(step + n * iteration, n * progressIterationTotal);
}

void SystemSolver::UpdateProgressBarMatrix(int step)
{
    if (!Reporting())
        return;
    if (iteration >= progressIterationTotal - 1)
        progressIterationTotal *= 2;
    m_progress->SetMsg(QorFormat(QStringLiteral("Iteration %d, Matrix step %d, Objective = %f"), iteration + 1, step,
                                 std::sqrt(objective)));
    const int unitsPerIteration = n + matrixCycles;
    m_progress->Update(step + unitsPerIteration * (iteration + 1), unitsPerIteration * progressIterationTotal);
}

void SystemSolver::Jacobian()
{
    for (int i = 0; i < n; ++i) {
        if (!DifferenceColumn(i))
            return;
        UpdateProgressBar(i + 1);
    }
}

bool SystemSolver::DifferenceColumn(int i)
{
    // Needs rhs to hold the residuals of the unmoved x, and dx[i] to be non-zero. The array deltas
    // is only scratch space here; Move later overwrites it with the solved step.
    const int actual = GetActualEquationCount();
    const double kept = x[i];
    x[i] += dx[i];
    Evaluate(deltas);
    ++evaluationCount;
    if (Cancelled()) {
        x[i] = kept;
        return false;
    }
    for (int j = 0; j < m; ++j)
        svd.A[j][i] = j >= actual ? 0.0 : (deltas[j] - rhs[j]) / dx[i];
    // Put back from the saved copy, since subtracting dx[i] again could leave a rounding error in
    // x.
    x[i] = kept;
    return true;
}

bool SystemSolver::DecomposeJacobian()
{
    if (!decomposeOnWorkerThread)
        return svd.Decompose() == 1;
    // One job on one worker, waited for with the window messages pumped. A cancel stops the wait only once the
    // worker has finished the decomposition in hand: the thread is never ended from outside.
    if (!m_jobRunner)
        m_jobRunner = std::make_unique<JobAggregator>();
    m_jobRunner->SetParallelProcessLimit(1);
    m_jobRunner->Reset();
    auto* job = new ParallelSystemSolverSVD(svd);
    m_jobRunner->AddJob(*job);
    const bool completed = m_jobRunner->RunJobsAndWaitTillComplete(1, Job::BelowNormal, nullptr, nullptr);
    // The job's result is read before the runner is reset, and only when the run completed.
    const bool decomposed = completed && job->Result() == 1;
    m_jobRunner->Reset();
    return decomposed;
}

bool SystemSolver::CheckStoppingCondition(double v) const
{
    // Written as a negation so that a NaN also counts as a reason to stop.
    if (!(v < previousObjective))
        return true;
    // Both values are mean squares, hence the squared tolerance. A tolerance of 0.01 gives a limit
    // of 0.0001, so a fall from 0.50005 to 0.5 stops the solve.
    if (previousObjective - v < stopToleranceSquared)
        return true;
    if (!checkXChange)
        return false;
    return IsXChangeNegligible();
}

bool SystemSolver::IsXChangeNegligible() const
{
    // With dx[i] = 0.01 and a fraction of 0.001 the limit is 0.00001; one variable that moved
    // further is enough to make the change count.
    for (int i = 0; i < n; ++i)
        if (std::abs(x[i] - lastX[i]) > xChangeFraction * dx[i])
            return false;
    return true;
}

double SystemSolver::Move()
{
    // Without variables there is no step to take: the residuals stand as they are, and the next stopping test
    // ends the solve.
    if (n == 0)
        return 0.0;
    Jacobian();
    if (Cancelled())
        return 0.0;
    UpdateProgressBarMatrix(1);

    const bool decomposed = DecomposeJacobian();
    if (Cancelled())
        return 0.0;
    if (!decomposed) {
        m_linearStepFailed = true;
        return 0.0;
    }

    // Padding rows stand for no equation. Their residuals must be 0, like their Jacobian rows, so
    // that they add nothing to the least-squares problem.
    for (int j = GetActualEquationCount(); j < m; ++j)
        rhs[j] = 0.0;
    UpdateProgressBarMatrix(2);
    if (Cancelled())
        return 0.0;

    double indicator = 0.0;
    // Padding keeps m from being less than n, so the n solved steps fit into deltas, which has m
    // elements.
    const bool solved = svd.BackSubstitute(rhs, deltas, indicator) == 1;
    ++matrixStepCount;
    MapDeltasBeforeMove();
    if (Cancelled())
        return 0.0;
    if (!solved) {
        m_linearStepFailed = true;
        return indicator;
    }

    std::copy(x, x + n, oldX);
    std::copy(x, x + n, betterX);
    std::copy(rhs, rhs + m, betterRhs);

    double factor = damping;
    // Trial numbers carry on from matrix steps 1 and 2 of the progress report. For a single
    // residual 2x - 4 at x = 5, rhs is 6, the derivative 2 and the delta 3, so damping 1 tries x =
    // 2 first, then 3.5, then 4.25.
    for (int trial = 3; trial <= 7; ++trial) {
        for (int i = 0; i < n; ++i)
            x[i] = oldX[i] - factor * deltas[i];
        // The stopping test refuses a trial this close to the last x whatever its residuals.
        if (skipTrialsTheXChangeRejects && checkXChange && IsXChangeNegligible()) {
            UpdateProgressBarMatrix(trial);
            factor *= 0.5;
            continue;
        }
        Evaluate(rhs);
        UpdateProgressBarMatrix(trial);
        if (Cancelled())
            return 0.0;
        ++evaluationCount;
        const double value = SumRhs(0);
        // This is the test Solve applies next, against the same previousObjective and lastX, so a
        // kept trial does not end the solve in the same iteration.
        if (value < objective && !CheckStoppingCondition(value)) {
            objective = value;
            return indicator;
        }
        factor *= 0.5;
    }
    // No trial was kept. With x and rhs back at the start of the step and objective unchanged,
    // Solve's stopping test sees no gain and reports convergence.
    std::copy(betterX, betterX + n, x);
    std::copy(betterRhs, betterRhs + m, rhs);
    return indicator;
}

int SystemSolver::Solve()
{
    evaluationCount = 0;
    matrixStepCount = 0;
    m_linearStepFailed = false;
    ClearStopNowIfStarting();
    m_clock.start();
    StartProgress(progressTitle);

    iteration = 0;
    progressIterationTotal = 6;
    stopToleranceSquared = stopTolerance * stopTolerance;

    int result = 0;
    if (x && rhs) {
        Evaluate(rhs);
        ++evaluationCount;
        objective = previousObjective = SumRhs(0);
        SetProgressMessage(QorFormat(QStringLiteral("Initial Objective = %f"), std::sqrt(objective)));

        // A problem with no equation left, or residuals that are not numbers, has nothing to minimise: report
        // failure rather than an untouched x as a solution.
        if (std::isfinite(objective)) {
            std::copy(x, x + n, lastX);
            lastMoveIndicator = Move();
            for (;;) {
                ++iteration;
                // The failure flag has to be looked at before the stopping test: a failed step
                // leaves objective equal to previousObjective, which would otherwise pass for
                // convergence.
                if (Cancelled() || !Update(objective) || m_linearStepFailed)
                    break;
                UpdateProgressBar(1);
                if (CheckStoppingCondition(objective)) {
                    result = 1;
                    break;
                }
                previousObjective = objective;
                // Comes after the stopping test, so a solve that converges in its last permitted
                // iteration still returns 1.
                if (iteration >= iterationLimit)
                    break;
                std::copy(x, x + n, lastX);
                lastMoveIndicator = Move();
            }
        }
        // The latest evaluation may belong to a refused trial or a shifted variable, so rhs is
        // brought back in line with the final x. This evaluation is not counted.
        Evaluate(rhs);
    }
    elapsedSeconds = double(m_clock.elapsed()) / 1000.0;
    EndProgress();
    return result;
}
