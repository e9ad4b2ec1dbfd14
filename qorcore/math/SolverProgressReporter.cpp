/*
 * Forwards a solver's reports to one progress object, adding only the care for a pending cancel at
 * the start.
 */
#include "qorcore/math/SolverProgressReporter.h"

#include "qorcore/foundation/StopNow.h"

void SolverProgressReporter::Start(const QString& title, bool keepOnTop)
{
    // Read before the reporter opens, since opening it resets the flag.
    const int pending = StopNow.load();
    m_progress.SetKeepOnTop(keepOnTop);
    m_progress.Start(title);
    if (pending)
        StopNow = pending;
}

void SolverProgressReporter::SetMsg(const QString& message)
{
    m_progress.SetMsg(message);
}

void SolverProgressReporter::Update(int done, int total)
{
    m_progress.Update(done, total);
}

void SolverProgressReporter::Kill()
{
    m_progress.Kill();
}
