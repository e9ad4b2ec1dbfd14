/*
 * Lowers the mean square of the residuals by pushing single variables and solving the others again
 * around each push. Solve evaluates the start, runs SolveFullSystem if asked, then repeats Move,
 * which goes through MoveSingle and OptimizeSlaveVariables to the sub-problem. All of them work on
 * the shared x, and objective and residuals are updated together whenever a push is kept. Prepare
 * must succeed before the start values and steps are written, because a change of size zeroes
 * them. The global StopNow flag is tested between the stages and ends the solve with 0.
 */
#include "qorcore/math/IsoSystem.h"

#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/SolverProgress.h"

#include <algorithm>
#include <cmath>
#include <new>

IsoSystem::IsoSystem(int equations, int variables)
{
    // During construction a derived Prepare cannot be reached, so the call names this class. A
    // failure shows later, when Solve returns 0.
    IsoSystem::Prepare(equations, variables);
}

IsoSystem::~IsoSystem()
{
    Clear();
}

int IsoSystem::Update(double /*objective*/)
{
    return StopNow.load() ? 0 : 1;
}

bool IsoSystem::Prepare(int equations, int variables)
{
    // The asked count is compared, not m, which may be padded: 3 equations for 5 variables give 5
    // rows but a count of 3. An unchanged size keeps x and dx as they are.
    if (!m_prepared || equations != GetActualEquationCount() || variables != n) {
        SystemSolver::SizeRows(equations, variables, m, actualEquationCount, m_padded);
        n = variables;
        Clear();
        if (m < 0 || n < 0)
            return false;
        try {
            x.assign(size_t(n), 0.0);
            dx.assign(size_t(n), 0.0);
            residuals.assign(size_t(m), 0.0);
            subResiduals.assign(size_t(m), 0.0);
            savedX.assign(size_t(n), 0.0);
        } catch (const std::bad_alloc&) {
            Clear();
            return false;
        }
        m_prepared = true;
    }
    if (!svd.Prepare(m, n)) {
        Clear();
        return false;
    }
    if (noSubSolve)
        return true;
    if (!PrepareSubProblem()) {
        Clear();
        return false;
    }
    return true;
}

bool IsoSystem::PrepareSubProblem()
{
    // The sub-problem gets the equations the problem actually writes: sized for the padded count, its mean would
    // include rows nobody fills and would not compare with this object's objective.
    subProblem.clearStopNowAtStart = false;
    // The held variable is left out, hence n - 1; a single variable leaves a sub-problem with
    // none.
    if (!subProblem.Prepare(GetActualEquationCount(), std::max(n - 1, 0)))
        return false;
    subProblem.owner = this;
    subProblem.showProgress = 0;
    return true;
}

void IsoSystem::Clear()
{
    m_prepared = false;
    for (std::vector<double>* array : { &x, &dx, &residuals, &subResiduals, &savedX }) {
        array->clear();
        array->shrink_to_fit();
    }
    svd.Clear();
}

void IsoSystem::SetParameters(const OptimizationParameters& parameters, int angular)
{
    damping = parameters.Damping;
    stopTolerance = angular ? parameters.AngTolerance : parameters.PosTolerance;
    perturbationGain = parameters.PerturbGain;
    minPerturbationGain = parameters.MinPerturbGain;
}

void IsoSystem::Evaluate(double* /*residuals*/)
{
}

double IsoSystem::MeanOf(const std::vector<double>& values, bool absolute) const
{
    // Padded rows are left out of the mean. Residuals 3 and 4 give 12.5 squared or 3.5 absolute; a
    // count of 0 gives NaN, which Solve catches with its finite test.
    const int count = std::min(GetActualEquationCount(), int(values.size()));
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += absolute ? std::abs(values[size_t(j)]) : values[size_t(j)] * values[size_t(j)];
    return sum / count;
}

double IsoSystem::SumRhs(int absolute) const
{
    return MeanOf(residuals, absolute != 0);
}

double IsoSystem::MaxRhsValue() const
{
    const int count = std::min(GetActualEquationCount(), int(residuals.size()));
    double largest = 0.0;
    // A NaN residual is passed over, since std::max keeps its first argument when the comparison
    // is false.
    for (int j = 0; j < count; ++j)
        largest = std::max(largest, std::abs(residuals[size_t(j)]));
    return largest;
}

void IsoSystem::Report(const QString& message, int done, int total)
{
    if (!m_reporting)
        return;
    m_progress->SetMsg(message);
    // The initial report passes a total of 0 and so changes only the text.
    if (total > 0)
        m_progress->Update(done, total);
    ProcessWaitingMessages();
}

double IsoSystem::SolveFullSystem()
{
    // Stays 0 if the solver below cannot be prepared, so Solve then reports failure when no
    // iterations follow.
    m_fullSolveResult = 0;
    const int equations = GetActualEquationCount();
    SubSystem full;
    full.owner = this;
    full.forwardUpdates = 1;
    full.heldVariable = -1;
    // Nested in this solve: a cancel given before it started must stand.
    full.clearStopNowAtStart = false;
    if (!m_prepared || !full.Prepare(equations, n))
        return SumRhs(0);
    full.damping = damping;
    full.stopTolerance = stopTolerance;
    full.showProgress = showProgress;
    full.progressTitle = progressTitle + QStringLiteral("(conventional)");
    full.SetProgress(m_progress);
    std::copy(x.begin(), x.end(), full.x);
    std::copy(dx.begin(), dx.end(), full.dx);

    m_fullSolveResult = full.Solve();
    evaluationCount += full.evaluationCount;
    matrixStepCount += full.matrixStepCount;

    // The solution and its residuals are copied back together, so the sweeps start from a matching
    // pair.
    std::copy(full.x, full.x + n, x.begin());
    std::copy(full.rhs, full.rhs + equations, residuals.begin());
    return full.SumRhs(0);
}

double IsoSystem::OptimizeSlaveVariables(int held)
{
    if (noSubSolve) {
        // The residuals go to subResiduals because the push may still be rejected; residuals must
        // keep describing the last accepted x.
        Evaluate(subResiduals.data());
        ++evaluationCount;
        return MeanOf(subResiduals, false);
    }
    SubSystem& sub = subProblem;
    sub.damping = damping;
    sub.stopTolerance = stopTolerance;
    sub.heldVariable = held;
    // Packs the free variables without a gap: with n = 4 and held = 1, slots 0, 1 and 2 take
    // variables 0, 2 and 3. The loop after the solve unpacks them in the same order.
    for (int i = 0, k = 0; i < n && k < sub.n; ++i) {
        if (i == held)
            continue;
        sub.x[k] = x[size_t(i)];
        sub.dx[k] = dx[size_t(i)];
        ++k;
    }
    // Its own failures (the iteration limit) do not matter: the push is judged by the objective reached.
    sub.Solve();
    evaluationCount += sub.evaluationCount;
    matrixStepCount += sub.matrixStepCount;
    // The 0.0 returned on a cancel is no objective; Move tests the flag before it compares.
    if (StopNow.load())
        return 0.0;
    for (int i = 0, k = 0; i < n && k < sub.n; ++i)
        if (i != held)
            x[size_t(i)] = sub.x[k++];
    std::copy(sub.rhs, sub.rhs + GetActualEquationCount(), subResiduals.begin());
    return sub.SumRhs(0);
}

double IsoSystem::MoveSingle(int variable, double gain)
{
    x[size_t(variable)] += gain * dx[size_t(variable)];
    return OptimizeSlaveVariables(variable);
}

int IsoSystem::Move()
{
    // Variable k - 1 (for k = n down to 1) goes into the r-th place still empty, r drawn uniformly from 0..k-1.
    std::vector<int> order(size_t(n), -1);
    // For n = 3, drawing r = 1 puts variable 2 in place 1; r = 1 again puts variable 1 in place 2,
    // the second one still empty; variable 0 takes place 0. The order is 0, 2, 1.
    for (int k = n; k >= 1; --k) {
        // The clamp keeps r below the k places still empty; with r = k no place would match and
        // the variable would be lost from the order.
        const int r = k == 1 ? 0 : std::clamp(int(random.Random() * k), 0, k - 1);
        for (int place = 0, empty = 0; place < n; ++place) {
            if (order[size_t(place)] >= 0)
                continue;
            if (empty++ == r) {
                order[size_t(place)] = k - 1;
                break;
            }
        }
    }

    int accepted = 0;
    for (const int i : order) {
        // The whole vector is saved, because a re-solve moves the other variables as well as the
        // pushed one.
        savedX = x;
        for (const double direction : { 1.0, -1.0 }) {
            const double f = MoveSingle(i, direction * perturbationGain);
            if (StopNow.load())
                return 0;
            // The strict comparison also rejects an equal or NaN result, and x is then restored
            // before the other direction is tried. After a kept push the other direction is
            // skipped.
            if (f < objective) {
                objective = f;
                std::copy(subResiduals.begin(), subResiduals.begin() + GetActualEquationCount(), residuals.begin());
                accepted = 1;
                break;
            }
            x = savedX;
        }
    }
    return accepted;
}

int IsoSystem::Solve()
{
    evaluationCount = 0;
    matrixStepCount = 0;
    if (prec(perturbationGain, 8) == 0.0)
        perturbationGain = 1.0;
    // A minimum that is not positive would never be reached: the halving would go on for ever.
    if (!(prec(minPerturbationGain, 8) > 0.0))
        minPerturbationGain = 1e-8;
    // Sub-solves switched on after Prepare need their sub-problem now.
    if (!m_prepared || (!noSubSolve && !PrepareSubProblem()))
        return 0;

    // Without iterations after it the conventional solve is all there is, and it reports on its own.
    m_reporting = showProgress && iterateAfter && m_progress;
    if (clearStopNowAtStart)
        StopNow = 0;
    m_clock.start();
    if (m_reporting)
        m_progress->Start(progressTitle, false);
    // Wrapped in a lambda so that each early return still passes the timing and the closing of the
    // progress display below.
    const int result = [this] {
        Evaluate(residuals.data());
        ++evaluationCount;
        objective = SumRhs(0);
        Report(QorFormat(QStringLiteral("Initial Objective = %f"), std::sqrt(objective)), 0, 0);
        // No equations, or residuals that are not numbers: nothing to minimise, and no push could be judged.
        if (!std::isfinite(objective))
            return 0;

        int steps = 0;
        // Counts the gain levels for the progress total: from 10 down to 0.001 there are 14, the
        // last about 0.00122.
        for (double g = perturbationGain; g >= minPerturbationGain; g *= 0.5)
            ++steps;
        int iteration = 0;
        if (solveFullSystemFirst) {
            ++steps;
            objective = SolveFullSystem();
            if (!Update(objective) || StopNow.load())
                return 0;
            if (!iterateAfter)
                return m_fullSolveResult;
            // The conventional solve ended its own report.
            if (m_reporting)
                m_progress->Start(progressTitle, false);
            iteration = 1;
            Report(QorFormat(QStringLiteral("Iteration: %d Objective = %f"), 1, std::sqrt(objective)), 1, steps);
            if (!Update(objective))
                return 0;
        }

        int pushes = 0;
        while (!StopNow.load()) {
            const int accepted = Move();
            bool limitReached = false;
            // One call of Move, a whole sweep, counts as one here. Reaching the limit forces a
            // halving even if the sweep kept a push.
            if (++pushes >= pushLimit) {
                pushes = 0;
                limitReached = true;
            }
            if (m_reporting)
                ProcessWaitingMessages();
            if (!limitReached && accepted)
                continue;
            ++iteration;
            Report(QorFormat(QStringLiteral("Iteration %d Objective = %f"), iteration, std::sqrt(objective)),
                   iteration, steps);
            if (!Update(objective))
                return 0;
            // The member itself is halved, so a full run from 10 to below 0.001 leaves about
            // 0.00061 for the next Solve unless the gain is set again.
            perturbationGain *= 0.5;
            if (perturbationGain < minPerturbationGain)
                return 1;
        }
        return 0;
    }();
    elapsedSeconds = double(m_clock.elapsed()) / 1000.0;
    if (m_reporting)
        m_progress->Kill();
    m_reporting = false;
    return result;
}
