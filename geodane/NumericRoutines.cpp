#include "geodane/NumericRoutines.h"

#include <lapacke.h>

#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

bool AllFinite(double** rows, int rowCount, int columns)
{
    for (int i = 0; i < rowCount; ++i)
        for (int j = 0; j < columns; ++j)
            if (!std::isfinite(rows[i][j]))
                return false;
    return true;
}

// The decompositions here are small (a few hundred rows by tens of columns at most) and solves run side by side in
// parallel jobs. A threaded BLAS only costs on such matrices, and with other work on the machine it costs a great
// deal, so an OpenBLAS found underneath is asked to work on the calling thread, unless the user has chosen its
// thread count in the environment.
void UseCallingThreadForBlas()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("OPENBLAS_NUM_THREADS"))
            return;
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads")))
            set(1);
    });
}

// Work space of the decompositions of this thread, kept between calls so that a solver's iterations allocate
// nothing.
struct DecompositionWork
{
    std::vector<double> columnMajor;
    std::vector<double> vt;
    std::vector<double> lapack;
    std::vector<double> solveTemp;
    // The work space the routine asked for at the size last decomposed: a solver decomposes one size every
    // iteration, and the query costs a noticeable part of a small decomposition.
    int queriedRows = -1;
    int queriedColumns = -1;
};

thread_local DecompositionWork t_work;

// Decomposes the m x n matrix whose rows are given (m >= n): U replaces the rows, s receives the n singular values
// and v (row pointers) V itself. The matrix is copied into column-major order, which is what LAPACK works in: its
// tall-matrix path is the fastest, and the copy costs little beside the decomposition.
int DecomposeRows(double** rows, int m, int n, double* s, double** v)
{
    UseCallingThreadForBlas();
    DecompositionWork& w = t_work;
    try {
        w.columnMajor.resize(size_t(m) * n);
        w.vt.resize(size_t(n) * n);
    } catch (const std::bad_alloc&) {
        return N_ERR_NO_MEMORY;
    }
    double* a = w.columnMajor.data();
    for (int i = 0; i < m; ++i) {
        const double* row = rows[i];
        for (int j = 0; j < n; ++j)
            a[size_t(j) * m + i] = row[j];
    }

    double uDummy = 0.0;
    if (w.queriedRows != m || w.queriedColumns != n) {
        double query = 0.0;
        const lapack_int asked =
            LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'O', 'S', m, n, a, m, s, &uDummy, 1, w.vt.data(), n, &query, -1);
        if (asked != 0)
            return N_ERR_BAD_ARGUMENT;
        try {
            w.lapack.resize(std::max<size_t>(1, size_t(query)));
        } catch (const std::bad_alloc&) {
            return N_ERR_NO_MEMORY;
        }
        w.queriedRows = m;
        w.queriedColumns = n;
    }
    const lapack_int info = LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'O', 'S', m, n, a, m, s, &uDummy, 1, w.vt.data(), n,
                                                w.lapack.data(), lapack_int(w.lapack.size()));
    if (info > 0)
        return N_ERR_NO_CONVERGENCE;
    if (info < 0)
        return N_ERR_BAD_ARGUMENT;

    for (int i = 0; i < m; ++i) {
        double* row = rows[i];
        for (int j = 0; j < n; ++j)
            row[j] = a[size_t(j) * m + i];
    }
    // V^T in column-major order is V in row-major order.
    const double* vt = w.vt.data();
    for (int i = 0; i < n; ++i)
        std::copy(vt + size_t(i) * n, vt + size_t(i + 1) * n, v[i]);
    return N_OK;
}

} // namespace

int N_InitNurbs(N_MemoryContext* context)
{
    if (!context)
        return N_ERR_BAD_ARGUMENT;
    context->blocks.clear();
    context->rowTables.clear();
    context->active = true;
    return N_OK;
}

void N_EndNurbs(N_MemoryContext* context)
{
    if (!context)
        return;
    context->blocks.clear();
    context->rowTables.clear();
    context->active = false;
}

double* N_AllocReal1dArray(int count, N_MemoryContext* context)
{
    if (!context || !context->active || count < 0)
        return nullptr;
    std::unique_ptr<double[]> block(new (std::nothrow) double[size_t(count) + 1]());
    if (!block)
        return nullptr;
    double* p = block.get();
    context->blocks.push_back(std::move(block));
    return p;
}

double** N_AllocReal2dArray(int rows, int columns, N_MemoryContext* context)
{
    if (!context || !context->active || rows < 0 || columns < 0)
        return nullptr;
    const size_t r = size_t(rows) + 1;
    const size_t c = size_t(columns) + 1;
    std::unique_ptr<double[]> block(new (std::nothrow) double[r * c]());
    std::unique_ptr<double*[]> table(new (std::nothrow) double*[r]);
    if (!block || !table)
        return nullptr;
    for (size_t i = 0; i < r; ++i)
        table[i] = block.get() + i * c;
    double** p = table.get();
    context->blocks.push_back(std::move(block));
    context->rowTables.push_back(std::move(table));
    return p;
}

int N_RealMatrixSingleValueDecompose(double** a, double* w, double** v, int mHigh, int nHigh)
{
    if (!a || !w || !v)
        return N_ERR_BAD_ARGUMENT;
    const int m = mHigh + 1;
    const int n = nHigh + 1;
    if (n < 1 || m < n)
        return N_ERR_BAD_SIZE;
    if (!AllFinite(a, m, n))
        return N_ERR_NOT_FINITE;

    return DecomposeRows(a, m, n, w, v);
}

int N_SingleValueDecomposeSolve(double** u, const double* w, double** v, int mHigh, int nHigh, const double* b,
                                int elementKind, double cut, double* x)
{
    if (!u || !w || !v || !b || !x)
        return N_ERR_BAD_ARGUMENT;
    if (elementKind != N_REAL_ELEMENTS)
        return N_ERR_BAD_ARGUMENT;
    const int m = mHigh + 1;
    const int n = nHigh + 1;
    if (n < 1 || m < n)
        return N_ERR_BAD_SIZE;

    double threshold = 0.0;
    if (cut > 0.0) {
        const double largest = *std::max_element(w, w + n);
        threshold = cut * largest;
    }

    // tmp = W+ U^T b, walking U row by row so that each row is read once.
    std::vector<double>& tmp = t_work.solveTemp;
    try {
        tmp.assign(size_t(n), 0.0);
    } catch (const std::bad_alloc&) {
        return N_ERR_NO_MEMORY;
    }
    for (int i = 0; i < m; ++i) {
        const double bi = b[i];
        const double* ui = u[i];
        for (int k = 0; k < n; ++k)
            tmp[k] += ui[k] * bi;
    }
    for (int k = 0; k < n; ++k)
        tmp[k] = (w[k] != 0.0 && w[k] >= threshold) ? tmp[k] / w[k] : 0.0;

    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        const double* vj = v[j];
        for (int k = 0; k < n; ++k)
            sum += vj[k] * tmp[k];
        x[j] = sum;
    }
    return N_OK;
}

int N_Real2dArrayInverseSVD(double** src, int nHigh, double** dst)
{
    if (!src || !dst)
        return N_ERR_BAD_ARGUMENT;
    const int n = nHigh + 1;
    if (n < 1)
        return N_ERR_BAD_SIZE;
    if (!AllFinite(src, n, n))
        return N_ERR_NOT_FINITE;

    // Decompose a copy: the source stays as it is, and may be the destination too.
    N_MemoryContext scratch;
    N_InitNurbs(&scratch);
    double** u = N_AllocReal2dArray(n - 1, n - 1, &scratch);
    double** v = N_AllocReal2dArray(n - 1, n - 1, &scratch);
    double* w = N_AllocReal1dArray(n - 1, &scratch);
    if (!u || !v || !w)
        return N_ERR_NO_MEMORY;
    for (int i = 0; i < n; ++i)
        std::copy(src[i], src[i] + n, u[i]);
    const int status = DecomposeRows(u, n, n, w, v);
    if (status != N_OK)
        return status;

    const double largest = *std::max_element(w, w + n);
    const double threshold = largest * n * DBL_EPSILON;
    for (int k = 0; k < n; ++k)
        w[k] = (w[k] > threshold) ? 1.0 / w[k] : 0.0;

    // inverse[i][j] = sum over k of V[i][k] / W[k] * U[j][k].
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += v[i][k] * w[k] * u[j][k];
            dst[i][j] = sum;
        }
    return N_OK;
}

int N_SolveQuadraticEq(double a, double b, double c, double* root1, double* root2, int* count)
{
    if (!root1 || !root2 || !count)
        return N_ERR_BAD_ARGUMENT;
    *count = 0;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return N_OK;
    if (a == 0.0) {
        if (b != 0.0) {
            *root1 = *root2 = -c / b;
            *count = 1;
        }
        return N_OK;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return N_OK;
    if (discriminant == 0.0) {
        *root1 = *root2 = -b / (2.0 * a);
        *count = 1;
        return N_OK;
    }
    // The form without cancellation: q has the sign of b, so b + sign(b) sqrt(d) never loses digits.
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    double r1 = q / a;
    double r2 = c / q;
    if (r1 > r2)
        std::swap(r1, r2);
    *root1 = r1;
    *root2 = r2;
    *count = 2;
    return N_OK;
}
