#pragma once
// Shows a solve's progress in the system's progress reporter (a window in a program, a headless view otherwise).
// A program hands one to a solver with SystemSolver::SetProgress when the user should see the solve running.
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/math/SolverProgress.h"

class SolverProgressReporter : public SolverProgress
{
public:
    SolverProgressReporter() = default;
    ~SolverProgressReporter() override = default;

    // Opening the reporter clears the cancel flag; a cancel that was already pending (a solve nested in a larger
    // cancellable operation leaves it standing) is put back, so that it is not lost.
    void Start(const QString& title, bool keepOnTop) override;
    void SetMsg(const QString& message) override;
    void Update(int done, int total) override;
    void Kill() override;

    QorProgress& Progress() { return m_progress; }

private:
    QorProgress m_progress;
};
