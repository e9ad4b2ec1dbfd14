/*
 * Searches for a lower objective without derivatives, using the base solver's x, dx, rhs and oldX.
 * Each cycle saves x as the solid base, jumps by the accumulated pattern if there is one, and lets
 * Explore try single variables from there. A cycle that does not beat the saved objective returns
 * to the base and drops the pattern; the step scale shrinks only when an exploration without a
 * pattern fails. Prepare must have succeeded first, and x and dx must be filled.
 */
#include "qorcore/math/SystemWithHookeJeeves.h"

#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"

#include <algorithm>
#include <cmath>

SystemWithHookeJeeves::SystemWithHookeJeeves() = default;

SystemWithHookeJeeves::~SystemWithHookeJeeves()
{
    SystemWithHookeJeeves::Clear();
}

bool SystemWithHookeJeeves::Prepare(int equations, int variables)
{
    if (!SystemSolver::Prepare(equations, variables))
        return false;
    // Arrays of an unchanged size survive the base's Prepare; Clear forgets them whenever the base reallocates.
    if (!pattern)
        pattern = AllocateWorkArray(n);
    if (!solidBaseX)
        solidBaseX = AllocateWorkArray(n);
    if (!pattern || !solidBaseX) {
        Clear();
        return false;
    }
    return true;
}

void SystemWithHookeJeeves::Clear()
{
    // Both arrays come from the base's memory context, which the base's Clear ends, so here the
    // pointers are only forgotten.
    pattern = nullptr;
    solidBaseX = nullptr;
    SystemSolver::Clear();
}

double SystemWithHookeJeeves::GetObjectiveFunctionValue() const
{
    if (minimizeLargestResidual) {
        const double largest = MaxRhsValue();
        // Squared so that, like the mean square, its root is in residual units for the progress
        // messages.
        return largest * largest;
    }
    return SumRhs(0);
}

void SystemWithHookeJeeves::ResetPattern()
{
    std::fill(pattern, pattern + n, 0.0);
    patternInEffect = false;
}

void SystemWithHookeJeeves::SaveXtoOldX()
{
    std::copy(x, x + n, oldX);
}

void SystemWithHookeJeeves::SaveXtoSolidBaseX()
{
    std::copy(x, x + n, solidBaseX);
}

void SystemWithHookeJeeves::RestoreXatSolidBaseX()
{
    std::copy(solidBaseX, solidBaseX + n, x);
}

void SystemWithHookeJeeves::ApplyPatternToX()
{
    for (int i = 0; i < n; ++i)
        x[i] += pattern[i];
}

int SystemWithHookeJeeves::CalculateTotalDecaySteps() const
{
    // A decay factor of 1 or more, or a minimum of 0, would keep the loop below from ending. In
    // range, a scale of 1 with minimum 0.25 and factor 0.5 counts 1, 0.5 and 0.25, giving 3.
    if (!(decayFactor > 0.0 && decayFactor < 1.0) || !(minimumStepScale > 0.0))
        return 0;
    int steps = 0;
    for (double scale = stepScale; scale >= minimumStepScale; scale *= decayFactor)
        ++steps;
    return steps;
}

void SystemWithHookeJeeves::DetermineExplorationOrder()
{
    std::vector<quint16> remaining(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        remaining[size_t(i)] = quint16(i);
    explorationOrder.clear();
    // Draws without replacement, so each variable comes up exactly once per exploration.
    while (!remaining.empty()) {
        const int r = int(remaining.size());
        // Clamped so that an index outside the remaining list can never be used, whatever the generator gives.
        const int drawn = std::clamp(int(random.RandomInt(0, r - 1)), 0, r - 1);
        explorationOrder.push_back(remaining[size_t(drawn)]);
        remaining.erase(remaining.begin() + drawn);
    }
}

bool SystemWithHookeJeeves::Explore()
{
    DetermineExplorationOrder();
    SaveXtoOldX();
    bool improved = false;
    for (const quint16 i : explorationOrder) {
        if (Cancelled())
            break;
        const double step = dx[i] * stepScale;
        bool accepted = false;
        // With dx[i] = 0.01 and a step scale of 100, a variable at 5 tries 6 and then 4. If 4 is
        // better it stays in x for the variables that follow, and pattern[i] changes by -1.
        for (const double direction : {1.0, -1.0}) {
            x[i] = oldX[i] + direction * step;
            Evaluate(rhs);
            ++evaluationCount;
            const double value = GetObjectiveFunctionValue();
            if (value < searchObjective) {
                searchObjective = value;
                pattern[i] += direction * step;
                patternInEffect = true;
                improved = true;
                accepted = true;
                break;
            }
        }
        if (!accepted)
            x[i] = oldX[i];
    }
    return improved;
}

int SystemWithHookeJeeves::SolveHookeAndJeeves()
{
    evaluationCount = 0;
    const int total = CalculateTotalDecaySteps();
    ClearStopNowIfStarting();
    m_clock.start();
    StartProgress(progressTitle);

    int result = 0;
    if (x && rhs && pattern && solidBaseX) {
        Evaluate(rhs);
        ++evaluationCount;
        searchObjective = GetObjectiveFunctionValue();
        ResetPattern();
        SetProgressMessage(
            QorFormat(QStringLiteral("Direct Search Initial Objective = %f"), std::sqrt(searchObjective)));

        if (std::isfinite(searchObjective)) {
            result = 1;
            int decays = 0;
            int cycles = 0;
            while (stepScale >= minimumStepScale && searchObjective > 0.0) {
                if (Cancelled()) {
                    result = 0;
                    break;
                }
                SaveXtoSolidBaseX();
                const double saved = searchObjective;
                // The jump may land on a worse point. Explore then only has to beat that point,
                // while the comparison with saved further down decides whether the whole cycle
                // counts.
                if (patternInEffect) {
                    ApplyPatternToX();
                    Evaluate(rhs);
                    ++evaluationCount;
                    searchObjective = GetObjectiveFunctionValue();
                }
                const bool improved = Explore();
                ++cycles;
                if (!improved) {
                    if (!patternInEffect) {
                        stepScale *= decayFactor;
                        ++decays;
                        cycles = 0;
                    } else {
                        // The failure may be due to the jump, so only the pattern goes; the step
                        // size gets another try without it.
                        ResetPattern();
                    }
                }
                // Negated so that a NaN at the jumped point also leads back to the solid base.
                if (!(searchObjective < saved)) {
                    ResetPattern();
                    searchObjective = saved;
                    RestoreXatSolidBaseX();
                }
                if (!Update(saved)) {
                    result = 0;
                    break;
                }
                if (Reporting()) {
                    SetProgressMessage(QorFormat(QStringLiteral("Direct Search %d, Cycle %d, Objective = %f"), decays,
                                                 cycles, std::sqrt(searchObjective)));
                    SetProgressPosition(decays, total);
                    ProcessWaitingMessages();
                }
            }
        }
        // Explore can end on a rejected trial, so the residuals are computed again for the x that
        // is kept.
        Evaluate(rhs);
    }
    elapsedSeconds = double(m_clock.elapsed()) / 1000.0;
    EndProgress();
    return result;
}
