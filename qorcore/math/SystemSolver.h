#pragma once
// The base of every nonlinear least-squares problem: a problem of m residual equations in n variables derives
// from it, writes the residuals for the current x in Evaluate (and, if it can, an analytic Jacobian into the
// decomposition's matrix), and Solve drives a damped Gauss-Newton iteration whose step is the minimum-norm
// least-squares solution of J * delta = residuals by singular value decomposition. Each iteration tries
// x = x_old - f * delta with f = damping, damping / 2, ... (five trials) and keeps the first trial that lowers the
// mean square and does not meet the stopping test; the solve ends successfully in the iteration after one in which
// no trial was kept.
//
// The work arrays are public: a derived system writes its start values into x and each variable's derivative
// step into dx after Prepare, and reads x and rhs after the solve.
#include "qorcore/math/SingularValueDecomposition2.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

struct N_MemoryContext;
class JobAggregator;
class OptimizationParameters;
class QorMatrix;
class SolverProgress;

class SystemSolver
{
public:
    // Progress units that one matrix step adds to the n units of a Jacobian.
    static const int matrixCycles;

    SystemSolver();
    SystemSolver(int equations, int variables);
    virtual ~SystemSolver();
    SystemSolver(const SystemSolver&) = delete;
    SystemSolver& operator=(const SystemSolver&) = delete;

    // Called once per iteration with the objective; returning 0 ends the solve as failed.
    virtual int Update(double objective);
    // Allocates the work arrays and the decomposition. Fewer equations than variables are padded to n rows whose
    // residuals and Jacobian entries stay 0. Keeps the arrays when the sizes are unchanged.
    virtual bool Prepare(int equations, int variables);
    virtual void Clear();
    // damping = Damping; stop tolerance = AngTolerance when angular is non-zero, else PosTolerance.
    virtual void SetParameters(const OptimizationParameters& parameters, int angular);
    // Writes the residuals of the current x into the array given (rhs or a scratch array).
    virtual void Evaluate(double* residuals);
    // 1 on convergence; 0 when cancelled, when Update refuses, at the iteration limit, or when the problem cannot
    // be solved at all (no equations, a non-finite objective, a failed decomposition).
    virtual int Solve();
    // One iteration; returns the condition figure of the decomposition (see SingularValueDecomposition2).
    virtual double Move();
    // May change the solved deltas before the trials use them.
    virtual void MapDeltasBeforeMove();
    // Forward differences; an override may fill svd.A analytically (row j, column i = d residual j / d x i).
    virtual void Jacobian();

    // The rows of a problem of equations in variables: fewer equations than variables are padded to variables
    // rows, and then actual keeps the asked count (else it is 0 and the rows are the equations).
    static void SizeRows(int equations, int variables, int& rows, int& actual, bool& padded);

    void SetSVDSingularValueTolerance(double tolerance) { svd.singularValueTolerance = tolerance; }
    void SetShowSingularValues(bool show) { svd.showSingularValues = show; }
    int GetActualEquationCount() const { return m_padded ? actualEquationCount : m; }
    void GetSystemSize(int& equations, int& variables) const;
    bool HasSystemSizeChanged(int equations, int variables) const;
    void SetNumberOfIgnoredEquations(int count) { ignoredEquationCount = count; }
    // Mean of |r| (absolute non-zero) or of r^2 over the actual equations less the ignored ones; with no equation
    // left the mean is not finite.
    double SumRhs(int absolute) const;
    double MaxRhsValue() const;
    void ComputeCovariance(QorMatrix& c) const;
    void UpdateProgressBar(int step);
    void UpdateProgressBarMatrix(int step);

    // The progress reporter used while show progress is on (not owned; none by default).
    void SetProgress(SolverProgress* progress) { m_progress = progress; }
    double GetLastMoveIndicator() const { return lastMoveIndicator; }

    int m = 0;
    int n = 0;
    int iterationLimit = 1000;
    double stopTolerance = 1e-8;
    double damping = 1.0;
    double* x = nullptr;
    double* dx = nullptr;
    double* rhs = nullptr;
    double* deltas = nullptr;
    double* oldX = nullptr;
    double* betterX = nullptr;
    double* betterRhs = nullptr;
    double* lastX = nullptr;
    int actualEquationCount = 0;
    int showProgress = 1;
    int keepProgressOnTop = 0;
    QString progressTitle;
    double elapsedSeconds = 0.0;
    bool checkXChange = true;
    double xChangeFraction = 0.001;
    // Leaves out the trials of a step that the x-change test refuses whatever their residuals. The result of the
    // solve is the same; only fewer evaluations are counted, and the state an evaluation leaves behind (in a
    // model, say) is that of the last trial evaluated until the solve's final evaluation.
    bool skipTrialsTheXChangeRejects = false;
    bool decomposeOnWorkerThread = false;
    // A solve started by the user clears the cancel flag when it starts; a solve nested inside a larger cancellable
    // operation turns this off so that a cancel given meanwhile is not lost.
    bool clearStopNowAtStart = true;
    SingularValueDecomposition2 svd;
    int evaluationCount = 0;
    int matrixStepCount = 0;
    double lastMoveIndicator = 0.0;
    int iteration = 0;
    int progressIterationTotal = 0;
    double objective = 1e6;
    double previousObjective = 1e6;
    double stopToleranceSquared = 1e-16;
    int ignoredEquationCount = 0;

protected:
    // A zeroed work array of count doubles in the solver's memory context, freed by Clear; null on failure.
    double* AllocateWorkArray(int count);
    // One forward-difference column from a full evaluation with x[i] moved by dx[i]; false when cancelled.
    bool DifferenceColumn(int i);
    // Opens the progress report when show progress is on and a reporter is set.
    void StartProgress(const QString& title);
    void SetProgressMessage(const QString& message);
    void SetProgressPosition(int done, int total);
    void EndProgress();
    bool Reporting() const { return showProgress && m_progress; }
    bool Cancelled() const;
    void ClearStopNowIfStarting();

    QElapsedTimer m_clock;

private:
    bool CheckStoppingCondition(double v) const;
    // Every variable moved from lastX by no more than xChangeFraction of its derivative step.
    bool IsXChangeNegligible() const;
    bool DecomposeJacobian();

    std::unique_ptr<N_MemoryContext> m_context;
    // Runs the decomposition on a worker thread when asked to; made on first use.
    std::unique_ptr<JobAggregator> m_jobRunner;
    SolverProgress* m_progress = nullptr;
    // Set by Move when the linear step could not be computed; the solve then fails instead of claiming success.
    bool m_linearStepFailed = false;
    // True when rows were added to reach n; then actualEquationCount holds the asked count, which may be 0.
    bool m_padded = false;
};
