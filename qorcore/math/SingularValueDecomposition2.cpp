#include "qorcore/math/SingularValueDecomposition2.h"

#include "geodane/NumericRoutines.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Systems of up to six rows (the inverse kinematics of a six-axis arm solves one per iteration) are decomposed
// here by one-sided Jacobi rotations on fixed-size arrays: for such a matrix the general routine spends most of
// its time on workspace queries and layout copies, not on arithmetic. The singular values and vectors are those of
// the general routine to rounding (Jacobi is, if anything, the more accurate), sorted the same way; each pair of
// singular vectors is determined only up to a common sign, which no product U W+ V^T depends on.
constexpr int kSmall = 6;

// Returns false, with the matrix untouched, when the rotations do not settle or an element is not finite; the
// caller then takes the general routine.
bool DecomposeSmall(double** a, int m, int n, double* w, double** v)
{
    double u[kSmall][kSmall]; // u[j] is column j of the matrix, turned into W U
    double r[kSmall][kSmall]; // r[j] is column j of V
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i)
            u[j][i] = a[i][j];
        for (int i = 0; i < n; ++i)
            r[j][i] = i == j ? 1.0 : 0.0;
    }

    const double tolerance = std::numeric_limits<double>::epsilon() * m;
    bool settled = false;
    for (int sweep = 0; sweep < 60 && !settled; ++sweep) {
        settled = true;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                for (int i = 0; i < m; ++i) {
                    alpha += u[p][i] * u[p][i];
                    beta += u[q][i] * u[q][i];
                    gamma += u[p][i] * u[q][i];
                }
                // Non-finite elements, or squares beyond the range of a double: the general routine refuses or
                // scales them.
                if (!std::isfinite(alpha + beta + gamma))
                    return false;
                if (gamma == 0.0 || std::fabs(gamma) <= tolerance * std::sqrt(alpha * beta))
                    continue;
                settled = false;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = c * t;
                for (int i = 0; i < m; ++i) {
                    const double up = u[p][i], uq = u[q][i];
                    u[p][i] = c * up - s * uq;
                    u[q][i] = s * up + c * uq;
                }
                for (int i = 0; i < n; ++i) {
                    const double rp = r[p][i], rq = r[q][i];
                    r[p][i] = c * rp - s * rq;
                    r[q][i] = s * rp + c * rq;
                }
            }
        }
    }
    if (!settled)
        return false;

    double sigma[kSmall];
    int order[kSmall];
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i)
            sum += u[j][i] * u[j][i];
        sigma[j] = std::sqrt(sum);
        if (!std::isfinite(sigma[j])) // a single column has no pair to test above
            return false;
        order[j] = j;
    }
    std::stable_sort(order, order + n, [&](int x, int y) { return sigma[x] > sigma[y]; });

    // Columns of U; a column whose singular value is zero gets a unit vector orthogonal to those before it, as
    // the general routine gives, so that U keeps orthonormal columns.
    double out[kSmall][kSmall];
    for (int k = 0; k < n; ++k) {
        const int j = order[k];
        if (sigma[j] > 0.0) {
            for (int i = 0; i < m; ++i)
                out[k][i] = u[j][i] / sigma[j];
            continue;
        }
        double best[kSmall] = {};
        double bestNorm = -1.0;
        for (int e = 0; e < m; ++e) {
            double candidate[kSmall] = {};
            candidate[e] = 1.0;
            for (int l = 0; l < k; ++l) {
                const double dot = out[l][e];
                for (int i = 0; i < m; ++i)
                    candidate[i] -= dot * out[l][i];
            }
            double norm = 0.0;
            for (int i = 0; i < m; ++i)
                norm += candidate[i] * candidate[i];
            if (norm > bestNorm) {
                bestNorm = norm;
                std::copy(candidate, candidate + m, best);
            }
        }
        const double length = std::sqrt(bestNorm);
        for (int i = 0; i < m; ++i)
            out[k][i] = best[i] / length;
    }

    for (int k = 0; k < n; ++k) {
        const int j = order[k];
        w[k] = sigma[j];
        for (int i = 0; i < m; ++i)
            a[i][k] = out[k][i];
        for (int i = 0; i < n; ++i)
            v[i][k] = r[j][i];
    }
    return true;
}

} // namespace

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
    if (n >= 1 && n <= m && m <= kSmall && DecomposeSmall(A, m, n, W, V))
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
    for (int k = 0; k < n; ++k)
        q[k] = W[k] != 0.0 ? 1.0 / (W[k] * W[k]) : 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += V[i][k] * V[j][k] * q[k];
            c[i][j] = sum;
            c[j][i] = sum;
        }
}
