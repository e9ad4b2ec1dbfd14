#pragma once
// A dense matrix of doubles in one heap block (the row table, then the values row after row), with a plain and a
// row-parallel product that give bit-identical results, a transpose, the diagonal and an inverse.
#include "platform/CObject.h"

class GenVec;

class QorMatrix : public CObject
{
public:
    QorMatrix() = default;
    QorMatrix(int rows, int columns);
    ~QorMatrix() override;
    QorMatrix(const QorMatrix&) = delete;
    QorMatrix& operator=(const QorMatrix&) = delete;

    void Clear();
    bool IsEmpty() const { return !m_rowTable || (m_rows == 0 && m_columns == 0); }
    // Keeps the block (and the values) when the size is unchanged; otherwise the new values are not initialised.
    // False, with the matrix left empty, when the memory cannot be had.
    bool SetSize(int rows, int columns);
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    double* operator[](int i) { return m_rowTable[i]; }
    const double* operator[](int i) const { return m_rowTable[i]; }

    void SetAllValues(double v);
    void SetGeneric(int rows, int columns, double** src);
    // The caller provides rows arrays of at least columns doubles.
    void GetGeneric(double** dst) const;

    // this = a * b. Refused (false, nothing changed) unless a.columns = b.rows and a.rows = b.columns.
    bool Multiply(const QorMatrix& a, const QorMatrix& b);
    // The same product with the rows of the result shared among the threads of a parallel loop.
    bool MultiplyParallel(const QorMatrix& a, const QorMatrix& b);
    void GetTranspose(QorMatrix& out) const;
    void GetDiagonal(GenVec& out) const;
    // Square only; out is left unchanged on failure.
    bool GetInverse(QorMatrix& out) const;

private:
    bool MultiplyInto(const QorMatrix& a, const QorMatrix& b, bool parallel);

    int m_rows = 0;
    int m_columns = 0;
    double** m_rowTable = nullptr;
};
