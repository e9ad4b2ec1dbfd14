#pragma once
// Singular value decomposition of systems of up to six rows (the inverse kinematics of a six-axis arm solves one
// per iteration) by one-sided Jacobi rotations on fixed-size arrays: for such a matrix the general routine spends
// most of its time on workspace queries and layout copies, not on arithmetic. The singular values and vectors are
// those of the general routine to rounding (Jacobi is, if anything, the more accurate), sorted the same way; each
// pair of singular vectors is determined only up to a common sign, which no product U W+ V^T depends on.

namespace SmallSingularValueDecomposition {

constexpr int kMaxSize = 6;

// The sweeps visit the column pairs in cyclic order, one rotation waiting for the last. Rotations of pairs that
// share no column touch different numbers, so they may run in any order: the interleaved schedule runs two of them
// at once, one in each lane of a vector register, and starts a sweep while the last one's final pairs are still in
// hand. Each lane does the one-by-one arithmetic in its order, so the results are those of the one-by-one schedule
// to the bit; it only shortens the chain of dependent divisions and square roots the time goes to.
enum class Schedule { OneByOne, Interleaved };

// a (m rows, n columns, 1 <= n <= m <= kMaxSize) is replaced by U, w gets the singular values in decreasing order
// and v the right singular vectors (not transposed). Returns false, with a untouched, when the sizes are outside
// that range, the rotations do not settle or an element is not finite; the caller then takes the general routine.
// Without vector instructions the interleaved schedule runs one by one.
bool Decompose(double** a, int m, int n, double* w, double** v, Schedule schedule = Schedule::Interleaved);

} // namespace SmallSingularValueDecomposition
