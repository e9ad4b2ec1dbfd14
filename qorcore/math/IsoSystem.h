#pragma once
// A second nonlinear least-squares driver for problems whose plain Gauss-Newton solve stops in a local minimum.
// It solves the whole problem conventionally first, then isolates one variable at a time: the variable is pushed
// by plus or minus a gain times its derivative step and held there while the other variables are solved again;
// a push is kept when the mean square of the residuals drops. The gain halves whenever a sweep over all variables
// keeps nothing (or the push limit is reached), and the solve ends once it falls below its minimum.
//
// A problem derives from IsoSystem, writes its start values into x and each variable's derivative step into dx
// after Prepare, and implements Evaluate, which writes the residuals of the current x.
#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/SingularValueDecomposition2.h"
#include "qorcore/math/SubSystem.h"

#include <QElapsedTimer>
#include <QString>
#include <vector>

class OptimizationParameters;
class SolverProgress;

class IsoSystem
{
public:
    IsoSystem() = default;
    IsoSystem(int equations, int variables);
    virtual ~IsoSystem();
    IsoSystem(const IsoSystem&) = delete;
    IsoSystem& operator=(const IsoSystem&) = delete;

    // Called at each halving of the gain (and after the conventional solve); returning 0 ends the solve as failed.
    virtual int Update(double objective);
    // Sizes the work arrays and the sub-problem. Fewer equations than variables keep their asked count as the
    // actual equation count, which every mean and every sub-problem uses. False (and cleared) on failure.
    virtual bool Prepare(int equations, int variables);
    // damping; stop tolerance from AngTolerance (angular) or PosTolerance; gain and minimum gain.
    virtual void SetParameters(const OptimizationParameters& parameters, int angular);
    // Writes the residuals of the current x into the array given, which holds at least the actual equation count.
    virtual void Evaluate(double* residuals);
    // 1 when the gain fell below its minimum, or, without iterations after the conventional solve, that solve's
    // own result. 0 when cancelled, when Update refuses, when the starting residuals are not finite, or when the
    // system was never prepared.
    virtual int Solve();
    // One sweep of pushes over all variables in a random order; 1 when any push was kept.
    virtual int Move();
    // x[variable] += gain * dx[variable], then the others solved again; returns their mean square.
    virtual double MoveSingle(int variable, double gain);
    // Solves every variable but held again (or only evaluates, with no sub-solve) and returns the mean square.
    virtual double OptimizeSlaveVariables(int held);

    void Clear();
    // Mean of |r| (absolute non-zero) or r^2 over the actual equations.
    double SumRhs(int absolute) const;
    double MaxRhsValue() const;
    // The conventional solve of all variables; returns the mean square it reached and updates x and residuals.
    double SolveFullSystem();
    int GetActualEquationCount() const { return m_padded ? actualEquationCount : m; }

    // The progress reporter used while show progress is on (not owned; none by default).
    void SetProgress(SolverProgress* progress) { m_progress = progress; }

    int solveFullSystemFirst = 1;
    int iterateAfter = 1;
    // With it set, a push is judged by one evaluation instead of a re-solve of the other variables.
    int noSubSolve = 0;
    SubSystem subProblem;
    int m = 0;
    int n = 0;
    // Pushes counted before the gain is halved regardless of improvement.
    int pushLimit = 1000;
    double stopTolerance = 1e-10;
    double damping = 1.0;
    double objective = 0.0;
    double perturbationGain = 10.0;
    double minPerturbationGain = 0.001;
    std::vector<double> x;
    std::vector<double> dx;
    std::vector<double> residuals;
    std::vector<double> subResiduals;
    std::vector<double> savedX;
    int actualEquationCount = 0;
    int showProgress = 1;
    QString progressTitle;
    double elapsedSeconds = 0.0;
    // Sized with the arrays; kept for problems that want the decomposition of their own Jacobian.
    SingularValueDecomposition2 svd;
    // Totals over all sub-solves of the last Solve.
    int evaluationCount = 0;
    int matrixStepCount = 0;
    // A solve started by the user clears the cancel flag when it starts; one nested in a larger cancellable
    // operation turns this off so that a cancel given meanwhile is not lost. The sub-solves never clear it.
    bool clearStopNowAtStart = true;
    // Draws the visiting order of each sweep; seeded from the clock (seed it again for a reproducible order).
    RandomDataGenerator random;

private:
    bool PrepareSubProblem();
    double MeanOf(const std::vector<double>& values, bool absolute) const;
    void Report(const QString& message, int done, int total);

    bool m_prepared = false;
    // True when rows were added to reach n; then actualEquationCount holds the asked count, which may be 0.
    bool m_padded = false;
    int m_fullSolveResult = 0;
    SolverProgress* m_progress = nullptr;
    bool m_reporting = false;
    QElapsedTimer m_clock;
};
