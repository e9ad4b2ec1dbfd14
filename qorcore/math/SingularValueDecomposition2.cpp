/*
 * Runs a decomposition on arrays that the caller fills and reads directly, and derives solutions
 * and quality figures from the result. Prepare must come first, then the matrix goes into A, then
 * Decompose overwrites it; the solving, robustness and covariance methods read what that leaves.
 * Cutting small singular values changes W itself, so whatever is computed afterwards sees the cut.
 * Invert stands apart, as it needs the matrix still in A.
 */
#include "qorcore/math/SingularValueDecomposition2.h"

#include "geodane/NumericRoutines.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"
#include "qorcore/math/SmallSingularValueDecomposition.h"

#include <limits>

SingularValueDecomposition2::SingularValueDecomposition2() = default;

SingularValueDecomposition2::~SingularValueDecomposition2()
{
    Clear();
}

bool SingularValueDecomposition2::Prepare(int rows, int columns)
{
    if (m_context && rows == m && columns == n)
        return true;
    m = rows;
    n = columns;
    // Clear leaves the sizes alone, so the new ones may be set before it. The early return above
    // skips it, which lets a repeated call with equal sizes keep a matrix already written.
    Clear();
    if (rows < 0 || columns < 0)
        return false;
    m_context = std::make_unique<N_MemoryContext>();
    N_InitNurbs(m_context.get());
    A = N_AllocReal2dArray(m, n, m_context.get());
    V = N_AllocReal2dArray(n, n, m_context.get());
    W = N_AllocReal1dArray(n, m_context.get());
    if (!A || !V || !W) {
        Clear();
        return false;
    }
    return true;
}

void SingularValueDecomposition2::Clear()
{
    // The arrays were allocated from this context and go with it, so the pointers are only reset,
    // not freed one by one.
    if (m_context)
        N_EndNurbs(m_context.get());
    m_context.reset();
    A = nullptr;
    V = nullptr;
    W = nullptr;
}

int SingularValueDecomposition2::Decompose()
{
    if (!m_context)
        return 0;
    // A refusal by the small routine leaves A untouched, so the general routine still starts from
    // the caller's matrix.
    if (SmallSingularValueDecomposition::Decompose(A, m, n, W, V))
        return 1;
    return N_RealMatrixSingleValueDecompose(A, W, V, m - 1, n - 1) == N_OK ? 1 : 0;
}

void SingularValueDecomposition2::GetSingularValues(GenVec& out) const
{
    out.SetSize(n, 0);
    if (!W)
        return;
    for (int i = 0; i < n; ++i)
        out[i] = W[i];
}

void SingularValueDecomposition2::ScanSingularValues()
{
    // The smallest starts at infinity, so that singular values of any size are found.
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    for (int i = 0; W && i < n; ++i) {
        if (W[i] > largest)
            largest = W[i];
        if (W[i] < smallest)
            smallest = W[i];
    }
    // The floor keeps the ratios defined for an all-zero matrix: each is then 0 / 1e-6 = 0 instead
    // of NaN.
    if (largest < 1e-6)
        largest = 1e-6;
    largestSingularValue = largest;
    smallestSingularValue = smallest;
}

double SingularValueDecomposition2::ProcessSingularValues()
{
    ScanSingularValues();
    double minimumRatio = 1e6;
    int cut = 0;
    for (int i = 0; W && i < n; ++i) {
        const double ratio = W[i] / largestSingularValue;
        if (ratio < minimumRatio)
            minimumRatio = ratio;
        // At the default tolerance, values 10, 1 and 5e-6 give a last ratio of 5e-7, which is cut,
        // and the result is -1; with 0.5 as the last value nothing is cut and the result is 0.05.
        // A value zeroed by an earlier call has ratio 0 and is counted again, so repeated solves
        // report the same figure.
        if (ratio < singularValueTolerance) {
            W[i] = 0.0;
            ++cut;
        }
    }
    return cut > 0 ? -double(cut) : minimumRatio;
}

double SingularValueDecomposition2::ComputeRobustness()
{
    ScanSingularValues();
    int zeros = 0;
    for (int i = 0; W && i < n; ++i)
        if (W[i] == 0.0)
            ++zeros;
    if (zeros > 0)
        return -double(zeros);
    return smallestSingularValue / largestSingularValue;
}

int SingularValueDecomposition2::BackSubstitute(const double* b, double* x, double& indicator)
{
    indicator = ProcessSingularValues();
    if (!m_context)
        return 0;
    return N_SingleValueDecomposeSolve(A, W, V, m - 1, n - 1, b, N_REAL_ELEMENTS, 0.0, x) == N_OK ? 1 : 0;
}

void SingularValueDecomposition2::GetQValues(GenVec& q) const
{
    q.SetSize(n, 1);
    if (!m_context)
        return;
    for (int i = 0; i < n && i < m; ++i) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            if (W[k] != 0.0)
                sum += V[i][k] * A[i][k] / W[k];
        q[i] = sum;
    }
}

int SingularValueDecomposition2::Invert()
{
    if (!m_context || m != n)
        return 0;
    // The routine works on its own copy and writes A only once the inverse is complete.
    return N_Real2dArrayInverseSVD(A, n - 1, A) == N_OK ? 1 : 0;
}

void SingularValueDecomposition2::ComputeCovariance(QorMatrix& c) const
{
    c.SetSize(n, n);
    c.SetAllValues(0.0);
    if (!m_context)
        return;
    std::unique_ptr<double[]> q(new double[size_t(n)]);
    // A^T A equals V W^2 V^T, so each direction is weighted by 1 / W^2: a value of 2 gives 0.25.
    // Zeroed values contribute nothing, whereas a tiny one left uncut would dominate the sums.
    for (int k = 0; k < n; ++k)
        q[k] = W[k] != 0.0 ? 1.0 / (W[k] * W[k]) : 0.0;
    // The result is symmetric, so only the lower triangle is summed and then mirrored.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += V[i][k] * V[j][k] * q[k];
            c[i][j] = sum;
            c[j][i] = sum;
        }
}
