#pragma once
// The kind of job a JobAggregator counts: every job handed to an aggregator is one.
#include "qorcore/foundation/Job.h"

class JobTrackedByAggregator : public Job
{
    DECLARE_DYNAMIC(JobTrackedByAggregator)
};
