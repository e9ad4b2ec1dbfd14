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

// True when every element is finite. The largest magnitude comes out of the same pass: the decomposition needs it
// to know whether the matrix must be scaled first, and a second pass over the matrix would cost as much as this one.
bool AllFinite(double** rows, int rowCount, int columns, double& largest)
{
    double top = 0.0;
    for (int i = 0; i < rowCount; ++i) {
        const double* row = rows[i];
        for (int j = 0; j < columns; ++j) {
            const double magnitude = std::fabs(row[j]);
            // False for an infinity and for a NaN alike.
            if (!(magnitude <= DBL_MAX))
                return false;
            top = std::max(top, magnitude);
        }
    }
    largest = top;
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

// The BLAS and LAPACK entry points the tall-matrix driver needs that LAPACKE does not wrap. They are looked up in
// the process the way LAPACK's own routines find them, so that the driver multiplies with the very routine the
// library's decomposition would use; when one is missing the driver is not used.
using GemmRoutine = void (*)(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                             const int*, const double*, const int*, const double*, double*, const int*, size_t, size_t);
using EnvironmentRoutine = int (*)(const int*, const char*, const char*, const int*, const int*, const int*, const int*,
                                   size_t, size_t);

struct LapackEntries
{
    GemmRoutine gemm = nullptr;
    EnvironmentRoutine environment = nullptr;
};

const LapackEntries& Entries()
{
    static const LapackEntries entries = [] {
        LapackEntries found;
        found.gemm = reinterpret_cast<GemmRoutine>(dlsym(RTLD_DEFAULT, "dgemm_"));
        found.environment = reinterpret_cast<EnvironmentRoutine>(dlsym(RTLD_DEFAULT, "ilaenv_"));
        return found;
    }();
    return entries;
}

// V^T in column-major order is V in row-major order.
void CopyRightVectors(const double* vt, int n, double** v)
{
    for (int i = 0; i < n; ++i)
        std::copy(vt + size_t(i) * n, vt + size_t(i + 1) * n, v[i]);
}

// The matrix whose rows are given into column-major order (leading dimension ld), and back. Two rows at a time:
// the two elements of a column then lie side by side and move as one pair.
void RowsToColumnMajor(double* const* rows, int m, int n, double* a, int ld)
{
    int i = 0;
    for (; i + 1 < m; i += 2) {
        const double* first = rows[i];
        const double* second = rows[i + 1];
        double* column = a + i;
        for (int j = 0; j < n; ++j, column += ld) {
            column[0] = first[j];
            column[1] = second[j];
        }
    }
    if (i < m)
        for (int j = 0; j < n; ++j)
            a[size_t(j) * ld + i] = rows[i][j];
}

void ColumnMajorToRows(const double* a, int ld, int m, int n, double* const* rows)
{
    int i = 0;
    for (; i + 1 < m; i += 2) {
        double* first = rows[i];
        double* second = rows[i + 1];
        const double* column = a + i;
        for (int j = 0; j < n; ++j, column += ld) {
            first[j] = column[0];
            second[j] = column[1];
        }
    }
    if (i < m)
        for (int j = 0; j < n; ++j)
            rows[i][j] = a[size_t(j) * ld + i];
}

// How the tall-matrix driver lays out its work space for one size: the layout LAPACK's own decomposition chooses
// for the work space it asked for.
struct TallPlan
{
    bool usable = false;
    int rWorkRows = 0; // leading dimension of the n x n left vectors of R
    int uWorkRows = 0; // rows of the block of U computed per multiplication
};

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
    TallPlan plan;
    bool lastWasTall = false;
};

thread_local DecompositionWork t_work;

// The work space LAPACK's decomposition asks for on a tall matrix, from the sizes its steps ask for. The driver is
// only used when this agrees with what the decomposition itself answered: any other LAPACK could take other steps.
TallPlan PlanTall(int m, int n, double* a, double* s, lapack_int asked)
{
    TallPlan plan;
    const LapackEntries& entries = Entries();
    if (!entries.gemm || !entries.environment)
        return plan;
    const int crossoverQuery = 6;
    const int unused = 0;
    const int crossover = entries.environment(&crossoverQuery, "DGESVD", "OS", &m, &n, &unused, &unused, 6, 2);
    if (m < crossover || m <= n)
        return plan;

    double size = 0.0;
    long long need = 5LL * n;
    const auto take = [&](long long before, lapack_int info) {
        if (info != 0)
            return false;
        need = std::max(need, before + static_cast<long long>(static_cast<lapack_int>(size)));
        return true;
    };
    if (!take(n, LAPACKE_dgeqrf_work(LAPACK_COL_MAJOR, m, n, a, m, &size, &size, -1))
        || !take(n, LAPACKE_dorgqr_work(LAPACK_COL_MAJOR, m, n, n, a, m, &size, &size, -1))
        || !take(3LL * n, LAPACKE_dgebrd_work(LAPACK_COL_MAJOR, n, n, a, m, s, &size, &size, &size, &size, -1))
        || !take(3LL * n, LAPACKE_dorgbr_work(LAPACK_COL_MAJOR, 'Q', n, n, n, a, m, &size, &size, -1))
        || !take(3LL * n, LAPACKE_dorgbr_work(LAPACK_COL_MAJOR, 'P', n, n, n, a, m, &size, &size, -1)))
        return plan;
    const long long nn = static_cast<long long>(n) * n;
    const long long mn = static_cast<long long>(m) * n;
    long long expected = std::max(nn + need, nn + mn + n);
    expected = std::max(expected, std::max(3LL * n + m, 5LL * n));
    if (expected != asked)
        return plan;

    const long long lwork = asked;
    if (lwork < nn + 5LL * n)
        return plan;
    const long long base = std::max(need, mn + n);
    if (lwork >= base + mn) {
        plan.rWorkRows = m;
        plan.uWorkRows = m;
    } else if (lwork >= base + nn) {
        plan.rWorkRows = n;
        plan.uWorkRows = m;
    } else {
        plan.rWorkRows = n;
        plan.uWorkRows = int((lwork - nn - n) / n);
    }
    plan.usable = plan.uWorkRows > 0;
    return plan;
}

// The decomposition of a tall column-major matrix a (m x n, m well above n) by the same LAPACK steps, with the same
// work space, as LAPACK's own decomposition takes for it, so that U, S and V come out the same to the bit. What it
// leaves out is LAPACK's pass over the matrix for its largest element: the caller knows it already and only comes
// here when no scaling is needed. U is written straight into the rows, block by block, instead of back into a.
int DecomposeTall(const TallPlan& plan, double* a, int m, int n, double* s, double* vt, double* work, int lwork,
                  double** rows)
{
    const int ldr = plan.rWorkRows;
    const int ldu = plan.uWorkRows;
    const int tau = ldr * n;
    int rest = tau + n;
    lapack_int info = LAPACKE_dgeqrf_work(LAPACK_COL_MAJOR, m, n, a, m, work + tau, work + rest, lwork - rest);
    if (info != 0)
        return N_ERR_BAD_ARGUMENT;
    // R into vt with zeros below it.
    for (int j = 0; j < n; ++j) {
        std::copy(a + size_t(j) * m, a + size_t(j) * m + j + 1, vt + size_t(j) * n);
        std::fill(vt + size_t(j) * n + j + 1, vt + size_t(j + 1) * n, 0.0);
    }
    info = LAPACKE_dorgqr_work(LAPACK_COL_MAJOR, m, n, n, a, m, work + tau, work + rest, lwork - rest);
    if (info != 0)
        return N_ERR_BAD_ARGUMENT;

    const int e = tau;
    const int tauQ = e + n;
    const int tauP = tauQ + n;
    rest = tauP + n;
    info = LAPACKE_dgebrd_work(LAPACK_COL_MAJOR, n, n, vt, n, s, work + e, work + tauQ, work + tauP, work + rest,
                               lwork - rest);
    if (info != 0)
        return N_ERR_BAD_ARGUMENT;
    // The reflectors below the diagonal (the diagonal comes along and is overwritten when Q is formed).
    double* r = work;
    for (int j = 0; j < n; ++j)
        std::copy(vt + size_t(j) * n + j, vt + size_t(j + 1) * n, r + size_t(j) * ldr + j);
    info = LAPACKE_dorgbr_work(LAPACK_COL_MAJOR, 'Q', n, n, n, r, ldr, work + tauQ, work + rest, lwork - rest);
    if (info != 0)
        return N_ERR_BAD_ARGUMENT;
    info = LAPACKE_dorgbr_work(LAPACK_COL_MAJOR, 'P', n, n, n, vt, n, work + tauP, work + rest, lwork - rest);
    if (info != 0)
        return N_ERR_BAD_ARGUMENT;
    double unused = 0.0;
    info = LAPACKE_dbdsqr_work(LAPACK_COL_MAJOR, 'U', n, n, n, 0, s, work + e, vt, n, r, ldr, &unused, 1, work + e + n);
    if (info > 0)
        return N_ERR_NO_CONVERGENCE;
    if (info < 0)
        return N_ERR_BAD_ARGUMENT;

    // U = Q (in a) times the left vectors of R, a block of rows at a time.
    double* block = work + e + n;
    const double one = 1.0;
    const double zero = 0.0;
    for (int first = 0; first < m; first += ldu) {
        const int count = std::min(m - first, ldu);
        Entries().gemm("N", "N", &count, &n, &n, &one, a + first, &m, r, &ldr, &zero, block, &ldu, 1, 1);
        ColumnMajorToRows(block, ldu, count, n, rows + first);
    }
    return N_OK;
}

// Decomposes the m x n matrix whose rows are given (m >= n): U replaces the rows, s receives the n singular values
// and v (row pointers) V itself; largest is the largest magnitude in the matrix. The matrix is copied into
// column-major order, which is what LAPACK works in: its tall-matrix path is the fastest, and the copy costs little
// beside the decomposition.
int DecomposeRows(double** rows, int m, int n, double* s, double** v, double largest)
{
    UseCallingThreadForBlas();
    DecompositionWork& w = t_work;
    w.lastWasTall = false;
    try {
        w.columnMajor.resize(size_t(m) * n);
        w.vt.resize(size_t(n) * n);
    } catch (const std::bad_alloc&) {
        return N_ERR_NO_MEMORY;
    }
    double* a = w.columnMajor.data();
    RowsToColumnMajor(rows, m, n, a, m);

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
        w.plan = PlanTall(m, n, a, s, lapack_int(query));
        w.queriedRows = m;
        w.queriedColumns = n;
    }

    // LAPACK scales a matrix whose largest element lies outside [sqrt(safe minimum) / eps, its reciprocal]; these
    // bounds sit a factor of two inside that range, so the driver never meets a matrix LAPACK would have scaled.
    const double unscaledLow = std::ldexp(1.0, -458);
    const double unscaledHigh = std::ldexp(1.0, 458);
    w.lastWasTall = w.plan.usable && largest > unscaledLow && largest < unscaledHigh;
    if (w.lastWasTall) {
        const int status = DecomposeTall(w.plan, a, m, n, s, w.vt.data(), w.lapack.data(), int(w.lapack.size()), rows);
        if (status == N_OK)
            CopyRightVectors(w.vt.data(), n, v);
        return status;
    }

    const lapack_int info = LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'O', 'S', m, n, a, m, s, &uDummy, 1, w.vt.data(), n,
                                                w.lapack.data(), lapack_int(w.lapack.size()));
    if (info > 0)
        return N_ERR_NO_CONVERGENCE;
    if (info < 0)
        return N_ERR_BAD_ARGUMENT;

    ColumnMajorToRows(a, m, m, n, rows);
    CopyRightVectors(w.vt.data(), n, v);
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
    double largest = 0.0;
    if (!AllFinite(a, m, n, largest))
        return N_ERR_NOT_FINITE;

    return DecomposeRows(a, m, n, w, v, largest);
}

bool N_LastDecompositionWasTall()
{
    return t_work.lastWasTall;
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
    double largestElement = 0.0;
    if (!AllFinite(src, n, n, largestElement))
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
    const int status = DecomposeRows(u, n, n, w, v, largestElement);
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
