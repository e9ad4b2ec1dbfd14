#include "qorcore/math/QorMatrix.h"

#include "qorcore/math/GenVec.h"
#include "qorcore/math/SingularValueDecomposition2.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// Row i of out = row i of a times b. Every element is summed over k in increasing order starting from zero, so the
// plain and the parallel product, which share this kernel, agree to the last bit; the inner loop runs across the
// elements of the row (never across the terms of one sum), so its vector form changes no sum. The result never
// shares memory with a or b (a product into a factor is computed aside).
void MultiplyRow(const QorMatrix& a, const QorMatrix& b, QorMatrix& out, int i)
{
    double* __restrict row = out[i];
    const int columns = b.GetColumns();
    std::fill(row, row + columns, 0.0);
    const double* __restrict ai = a[i];
    for (int k = 0; k < a.GetColumns(); ++k) {
        const double aik = ai[k];
        const double* __restrict bk = b[k];
#pragma omp simd
        for (int j = 0; j < columns; ++j)
            row[j] += aik * bk[j];
    }
}

} // namespace

QorMatrix::QorMatrix(int rows, int columns)
{
    SetSize(rows, columns);
}

QorMatrix::~QorMatrix()
{
    Clear();
}

void QorMatrix::Clear()
{
    std::free(m_rowTable);
    m_rowTable = nullptr;
    m_rows = 0;
    m_columns = 0;
}

bool QorMatrix::SetSize(int rows, int columns)
{
    if (m_rowTable && rows == m_rows && columns == m_columns)
        return true;
    Clear();
    if (rows < 0 || columns < 0 || (long long)rows * columns > INT_MAX)
        return false;
    const size_t tableBytes = size_t(rows) * sizeof(double*);
    const size_t valueBytes = size_t(rows) * size_t(columns) * sizeof(double);
    void* block = std::malloc(std::max<size_t>(1, tableBytes + valueBytes));
    if (!block)
        return false;
    m_rowTable = static_cast<double**>(block);
    double* values = reinterpret_cast<double*>(static_cast<char*>(block) + tableBytes);
    for (int i = 0; i < rows; ++i)
        m_rowTable[i] = values + size_t(i) * columns;
    m_rows = rows;
    m_columns = columns;
    return true;
}

void QorMatrix::SetAllValues(double v)
{
    for (int i = 0; i < m_rows; ++i)
        std::fill(m_rowTable[i], m_rowTable[i] + m_columns, v);
}

void QorMatrix::SetGeneric(int rows, int columns, double** src)
{
    if (!SetSize(rows, columns))
        return;
    for (int i = 0; i < rows; ++i)
        std::copy(src[i], src[i] + columns, m_rowTable[i]);
}

void QorMatrix::GetGeneric(double** dst) const
{
    for (int i = 0; i < m_rows; ++i)
        std::copy(m_rowTable[i], m_rowTable[i] + m_columns, dst[i]);
}

bool QorMatrix::MultiplyInto(const QorMatrix& a, const QorMatrix& b, bool parallel)
{
    if (a.m_columns != b.m_rows || a.m_rows != b.m_columns)
        return false;
    // A product into one of its own factors is computed aside and then taken over.
    if (&a == this || &b == this) {
        QorMatrix result;
        if (!result.MultiplyInto(a, b, parallel))
            return false;
        std::swap(m_rowTable, result.m_rowTable);
        std::swap(m_rows, result.m_rows);
        std::swap(m_columns, result.m_columns);
        return true;
    }
    if (!SetSize(a.m_rows, b.m_columns))
        return false;
    const int rows = m_rows;
    if (parallel) {
#pragma omp parallel for schedule(static)
        for (int i = 0; i < rows; ++i)
            MultiplyRow(a, b, *this, i);
    } else {
        for (int i = 0; i < rows; ++i)
            MultiplyRow(a, b, *this, i);
    }
    return true;
}

bool QorMatrix::Multiply(const QorMatrix& a, const QorMatrix& b)
{
    return MultiplyInto(a, b, false);
}

bool QorMatrix::MultiplyParallel(const QorMatrix& a, const QorMatrix& b)
{
    return MultiplyInto(a, b, true);
}

void QorMatrix::GetTranspose(QorMatrix& out) const
{
    if (&out == this) {
        QorMatrix transposed;
        GetTranspose(transposed);
        std::swap(out.m_rowTable, transposed.m_rowTable);
        std::swap(out.m_rows, transposed.m_rows);
        std::swap(out.m_columns, transposed.m_columns);
        return;
    }
    if (!out.SetSize(m_columns, m_rows))
        return;
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < m_columns; ++j)
            out.m_rowTable[j][i] = m_rowTable[i][j];
}

void QorMatrix::GetDiagonal(GenVec& out) const
{
    const int n = std::min(m_rows, m_columns);
    out.SetSize(n, 0);
    for (int i = 0; i < n && i < out.size; ++i)
        out[i] = m_rowTable[i][i];
}

bool QorMatrix::GetInverse(QorMatrix& out) const
{
    if (m_rows != m_columns || IsEmpty())
        return false;
    SingularValueDecomposition2 svd;
    if (!svd.Prepare(m_rows, m_columns))
        return false;
    GetGeneric(svd.A);
    if (!svd.Invert())
        return false;
    out.SetGeneric(m_rows, m_columns, svd.A);
    return true;
}
