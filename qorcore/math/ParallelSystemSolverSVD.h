#pragma once
// A job whose work is one decomposition, so that a solver can run it on a worker thread while the solving thread
// keeps its window messages moving.
#include "qorcore/foundation/JobTrackedByAggregator.h"

class SingularValueDecomposition2;

class ParallelSystemSolverSVD : public JobTrackedByAggregator
{
public:
    // The decomposition is not owned; it must outlive the job's run.
    explicit ParallelSystemSolverSVD(SingularValueDecomposition2& svd);
    ~ParallelSystemSolverSVD() override;

    void run() override;
    // The result of Decompose once the job has run (0 before).
    int Result() const { return m_result; }

private:
    SingularValueDecomposition2* m_svd;
    int m_result = 0;
};
