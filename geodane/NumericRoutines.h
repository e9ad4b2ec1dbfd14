#pragma once
// Geodane's numeric routines: a memory context that frees every array allocated in it at once, index-bounded real
// arrays, the singular value decomposition with its back substitution and inverse, and real quadratic roots.
//
// Sizes are passed as highest indices (the count less one), as callers of these routines have always done.
// Every routine that can fail returns 0 on success and a non-zero code otherwise.
#include <memory>
#include <vector>

// A block owned by the caller; N_InitNurbs begins the context in it and N_EndNurbs frees what was allocated in it.
struct N_MemoryContext
{
    N_MemoryContext() = default;
    N_MemoryContext(const N_MemoryContext&) = delete;
    N_MemoryContext& operator=(const N_MemoryContext&) = delete;

    bool active = false;
    std::vector<std::unique_ptr<double[]>> blocks;
    std::vector<std::unique_ptr<double*[]>> rowTables;
};

// Error codes of the routines below.
enum N_Status : int
{
    N_OK = 0,
    N_ERR_NO_CONTEXT = 1,     // the context was not begun
    N_ERR_BAD_SIZE = 2,       // negative size, or more columns than rows for the decomposition
    N_ERR_NOT_FINITE = 3,     // the matrix holds a NaN or an infinity
    N_ERR_NO_CONVERGENCE = 4, // the decomposition did not converge
    N_ERR_NO_MEMORY = 5,
    N_ERR_BAD_ARGUMENT = 6,
};

// Element kind accepted by N_SingleValueDecomposeSolve: plain real values.
constexpr int N_REAL_ELEMENTS = 3;

int N_InitNurbs(N_MemoryContext* context);
// Frees every array allocated in the context; the context must be begun again before further allocations.
void N_EndNurbs(N_MemoryContext* context);

// count + 1 doubles (indices 0..count), zeroed; null on failure or without a begun context.
double* N_AllocReal1dArray(int count, N_MemoryContext* context);
// Row pointers to one contiguous block of (rows + 1) x (columns + 1) zeroed doubles, row after row; null on failure.
double** N_AllocReal2dArray(int rows, int columns, N_MemoryContext* context);

// A = U W V^T for the (mHigh + 1) x (nHigh + 1) matrix held in a (rows in any memory, each at least nHigh + 1 long).
// U replaces A; w receives the nHigh + 1 singular values (in descending order, though callers need not rely on
// it); v receives V itself (not its transpose), (nHigh + 1) x (nHigh + 1). Refuses more columns than rows.
int N_RealMatrixSingleValueDecompose(double** a, double* w, double** v, int mHigh, int nHigh);

// Whether this thread's last decomposition went through the tall-matrix driver rather than LAPACK's own
// decomposition routine. Both give the same result to the bit; this tells a test which of the two it checked.
bool N_LastDecompositionWasTall();

// x = V W+ U^T b over all mHigh + 1 rows of U. Singular values that are exactly 0 contribute nothing; with cut
// non-zero, values below cut times the largest are skipped as well. b is left unchanged.
int N_SingleValueDecomposeSolve(double** u, const double* w, double** v, int mHigh, int nHigh, const double* b,
                                int elementKind, double cut, double* x);

// dst = the inverse of the (nHigh + 1) x (nHigh + 1) matrix in src, through its decomposition. Singular values
// below max(W) * n * DBL_EPSILON are treated as 0, so a singular matrix yields its pseudo-inverse. src is unchanged;
// src and dst may be the same array.
int N_Real2dArrayInverseSVD(double** src, int nHigh, double** dst);

// The real roots of a x^2 + b x + c = 0: count 2 (distinct, root1 < root2), 1 (a double root or, for a = 0, the
// root of the linear equation; both roots are set to it) or 0 (no real root, or no equation). Roots not found are
// left as they were.
int N_SolveQuadraticEq(double a, double b, double c, double* root1, double* root2, int* count);
