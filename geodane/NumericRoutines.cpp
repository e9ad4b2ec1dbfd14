#include "geodane/NumericRoutines.h"

#include <lapacke.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace {

// The routines accept matrices as row pointers; the decomposition wants one strided block. Returns the row stride
// when the rows already lie at a constant stride of at least `columns` in one block, or 0 when they do not.
std::ptrdiff_t UniformRowStride(double** rows, int rowCount, int columns)
{
    if (rowCount == 1)
        return columns;
    const std::ptrdiff_t stride = rows[1] - rows[0];
    if (stride < columns)
        return 0;
    for (int i = 2; i < rowCount; ++i)
        if (rows[i] - rows[0] != stride * i)
            return 0;
    return stride;
}

bool AllFinite(double** rows, int rowCount, int columns)
{
    for (int i = 0; i < rowCount; ++i)
        for (int j = 0; j < columns; ++j)
            if (!std::isfinite(rows[i][j]))
                return false;
    return true;
}

// Decomposes the row-major m x n block `a` (row stride lda) in place: U replaces it, s gets the n singular values
// and vt (n x n, column-major, leading dimension n) the right singular vectors. The row-major m x n matrix is the
// column-major n x m matrix A^T, whose decomposition V W U^T hands back U^T in its "VT overwrites A" mode, so the
// work runs on the caller's memory with no transposed copy.
int DecomposeBlock(double* a, std::ptrdiff_t lda, int m, int n, double* s, double* vColumnMajor)
{
    double vtDummy = 0.0;
    double query = 0.0;
    lapack_int info = LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'S', 'O', n, m, a, lapack_int(lda), s, vColumnMajor, n,
                                          &vtDummy, 1, &query, -1);
    if (info != 0)
        return N_ERR_BAD_ARGUMENT;
    const lapack_int lwork = std::max<lapack_int>(1, lapack_int(query));
    std::unique_ptr<double[]> work(new (std::nothrow) double[size_t(lwork)]);
    if (!work)
        return N_ERR_NO_MEMORY;
    info = LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'S', 'O', n, m, a, lapack_int(lda), s, vColumnMajor, n, &vtDummy, 1,
                               work.get(), lwork);
    if (info > 0)
        return N_ERR_NO_CONVERGENCE;
    if (info < 0)
        return N_ERR_BAD_ARGUMENT;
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

    std::unique_ptr<double[]> vColumnMajor(new (std::nothrow) double[size_t(n) * n]);
    if (!vColumnMajor)
        return N_ERR_NO_MEMORY;

    int status;
    const std::ptrdiff_t stride = UniformRowStride(a, m, n);
    if (stride > 0) {
        status = DecomposeBlock(a[0], stride, m, n, w, vColumnMajor.get());
    } else {
        // Rows scattered in memory: work on a packed copy and write U back row by row.
        std::unique_ptr<double[]> packed(new (std::nothrow) double[size_t(m) * n]);
        if (!packed)
            return N_ERR_NO_MEMORY;
        for (int i = 0; i < m; ++i)
            std::copy(a[i], a[i] + n, packed.get() + size_t(i) * n);
        status = DecomposeBlock(packed.get(), n, m, n, w, vColumnMajor.get());
        if (status == N_OK)
            for (int i = 0; i < m; ++i)
                std::copy(packed.get() + size_t(i) * n, packed.get() + size_t(i + 1) * n, a[i]);
    }
    if (status != N_OK)
        return status;

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            v[i][j] = vColumnMajor[size_t(j) * n + i];
    return N_OK;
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
    std::unique_ptr<double[]> tmp(new (std::nothrow) double[size_t(n)]());
    if (!tmp)
        return N_ERR_NO_MEMORY;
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

    const size_t nn = size_t(n) * n;
    std::unique_ptr<double[]> u(new (std::nothrow) double[nn]);
    std::unique_ptr<double[]> vColumnMajor(new (std::nothrow) double[nn]);
    std::unique_ptr<double[]> w(new (std::nothrow) double[size_t(n)]);
    if (!u || !vColumnMajor || !w)
        return N_ERR_NO_MEMORY;
    for (int i = 0; i < n; ++i)
        std::copy(src[i], src[i] + n, u.get() + size_t(i) * n);

    const int status = DecomposeBlock(u.get(), n, n, n, w.get(), vColumnMajor.get());
    if (status != N_OK)
        return status;

    const double largest = *std::max_element(w.get(), w.get() + n);
    const double threshold = largest * n * DBL_EPSILON;
    for (int k = 0; k < n; ++k)
        w[k] = (w[k] > threshold) ? 1.0 / w[k] : 0.0;

    // inverse[i][j] = sum over k of V[i][k] / W[k] * U[j][k]; V[i][k] lies at k * n + i in column-major order.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            const double* uj = u.get() + size_t(j) * n;
            for (int k = 0; k < n; ++k)
                sum += vColumnMajor[size_t(k) * n + i] * w[k] * uj[k];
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
