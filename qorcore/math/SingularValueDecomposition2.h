#pragma once
// The linear-algebra core of every least-squares solve: one m x n matrix A (m not below n) decomposed in place as
// A = U W V^T, with a relative cut of small singular values, the least-squares back substitution, the inverse of a
// square matrix, a condition figure and the unscaled covariance (A^T A)^-1.
//
// The owner writes its matrix into A (rows 0..m-1, columns 0..n-1) after Prepare; Decompose replaces it by U.
#include <memory>

struct N_MemoryContext;
class GenVec;
class QorMatrix;

class SingularValueDecomposition2
{
public:
    SingularValueDecomposition2();
    ~SingularValueDecomposition2();
    SingularValueDecomposition2(const SingularValueDecomposition2&) = delete;
    SingularValueDecomposition2& operator=(const SingularValueDecomposition2&) = delete;

    // Allocates A (m x n), V (n x n) and W (n). Keeps the arrays and their contents when they exist at this size.
    bool Prepare(int m, int n);
    // Frees the arrays; the stored sizes stay.
    void Clear();
    bool IsPrepared() const { return bool(m_context); }

    // 1 on success (A holds U, W the singular values, V the right singular vectors, not transposed); 0 when the
    // decomposition fails (more columns than rows, no convergence, a non-finite element) or nothing is prepared.
    int Decompose();
    void GetSingularValues(GenVec& out) const;
    // Zeroes every singular value below tolerance times the largest. Returns minus the number cut when any was,
    // otherwise the reciprocal condition number (smallest / largest singular value).
    double ProcessSingularValues();
    // The condition figure without cutting: minus the number of exact zeros, or smallest / largest.
    double ComputeRobustness();
    // x (n values) = V W+ U^T b over all m rows, after ProcessSingularValues (its result goes to indicator).
    int BackSubstitute(const double* b, double* x, double& indicator);
    // The diagonal of the pseudo-inverse from the first n rows of U: q[i] = sum over k of V[i][k] U[i][k] / W[k].
    void GetQValues(GenVec& q) const;
    // Square only: replaces A (the matrix itself, not a decomposition) by its inverse. 0 and A unchanged otherwise.
    int Invert();
    // C = (A^T A)^-1 from the last decomposition, n x n; all zeros when nothing is prepared.
    void ComputeCovariance(QorMatrix& c) const;

    int m = 0;
    int n = 0;
    double** A = nullptr;
    double** V = nullptr;
    double* W = nullptr;
    double singularValueTolerance = 1e-6;
    bool showSingularValues = false;
    double largestSingularValue = 0.0;
    double smallestSingularValue = 0.0;

private:
    // Largest and smallest of W, with the largest raised to a floor of 1e-6.
    void ScanSingularValues();

    std::unique_ptr<N_MemoryContext> m_context;
};
