#pragma once
// A worker of a JobAggregator: runs the jobs it takes from its queue on its own thread, one after another, until
// it takes a JobRunnerTerm.
#include "qorcore/foundation/BlockingQueue.h"
#include "qorcore/foundation/Job.h"

class JobRunner final : public Job
{
    DECLARE_DYNAMIC(JobRunner)

public:
    explicit JobRunner(BlockingQueue& queue) : m_queue(queue) {}
    // Joins the worker (which must have been handed a JobRunnerTerm) before the queue reference goes.
    ~JobRunner() override;
    void run() override;

private:
    BlockingQueue& m_queue;
};

// The marker that ends the worker taking it.
class JobRunnerTerm : public CObject
{
    DECLARE_DYNAMIC(JobRunnerTerm)
};
