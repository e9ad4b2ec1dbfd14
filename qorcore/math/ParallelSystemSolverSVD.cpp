/*
 * Runs a borrowed decomposition as a job and keeps the return value of Decompose for Result.
 */
#include "qorcore/math/ParallelSystemSolverSVD.h"

#include "qorcore/math/SingularValueDecomposition2.h"

ParallelSystemSolverSVD::ParallelSystemSolverSVD(SingularValueDecomposition2& svd) : m_svd(&svd)
{
}

ParallelSystemSolverSVD::~ParallelSystemSolverSVD() = default;

void ParallelSystemSolverSVD::run()
{
    m_result = m_svd->Decompose();
}
