#include "qorcore/foundation/JobRunner.h"

#include "qorcore/foundation/JobTrackedByAggregator.h"

IMPLEMENT_DYNAMIC(JobTrackedByAggregator, Job)
IMPLEMENT_DYNAMIC(JobRunner, Job)
IMPLEMENT_DYNAMIC(JobRunnerTerm, CObject)

JobRunner::~JobRunner()
{
    // The worker loop uses members of this object, so its thread is joined before they go.
    stop();
}

void JobRunner::run()
{
    for (;;) {
        CObject& object = m_queue.Get();
        if (object.IsKindOf(RUNTIME_CLASS(JobRunnerTerm)))
            return;
        if (object.IsKindOf(RUNTIME_CLASS(Job)))
            Job::RunOnThisThread(static_cast<Job&>(object));
    }
}
