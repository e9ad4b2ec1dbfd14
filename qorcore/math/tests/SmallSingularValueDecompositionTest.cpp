/*
 * Runs the small singular value decomposition under its two schedules and requires bit-identical
 * results from them, over matrices chosen to be awkward: unlike column scales, zero columns,
 * dependent or nearly parallel columns. Each run goes through a helper that copies the input into
 * fixed-size storage, because the decomposition overwrites the matrix it is given. A second test
 * feeds elements and sizes that both schedules must refuse.
 */
#include "qorcore/math/SmallSingularValueDecomposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using SmallSingularValueDecomposition::kMaxSize;
using SmallSingularValueDecomposition::Schedule;
using Matrix = std::vector<std::vector<double>>;

// The initialisers matter: the arrays are later compared over their full kMaxSize extent, so
// elements outside the m x n part must hold the same zeros in every outcome.
struct SmallOutcome
{
    bool ok = false;
    double a[kMaxSize][kMaxSize] = {};
    double w[kMaxSize] = {};
    double v[kMaxSize][kMaxSize] = {};
};

// Takes the row count from the matrix itself; neither it nor n may exceed kMaxSize, as the copy
// below does not check. The input stays untouched, so one matrix can be run under both schedules.
SmallOutcome DecomposeCopy(const Matrix& matrix, int n, Schedule schedule)
{
    SmallOutcome out;
    const int m = int(matrix.size());
    double* aRows[kMaxSize];
    double* vRows[kMaxSize];
    for (int i = 0; i < kMaxSize; ++i) {
        aRows[i] = out.a[i];
        vRows[i] = out.v[i];
    }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            out.a[i][j] = matrix[size_t(i)][size_t(j)];
    out.ok = SmallSingularValueDecomposition::Decompose(aRows, m, n, out.w, vRows, schedule);
    return out;
}

// The interleaved schedule against the one-by-one one: the same answer, and the same bits in U, W and V, signs of
// zeros included.
void ExpectSchedulesAgree(const Matrix& matrix, int n, const std::string& what)
{
    const SmallOutcome plain = DecomposeCopy(matrix, n, Schedule::OneByOne);
    const SmallOutcome interleaved = DecomposeCopy(matrix, n, Schedule::Interleaved);
    // A fatal failure here leaves only this function, so the caller has to check for it to stop
    // its own loops.
    ASSERT_EQ(interleaved.ok, plain.ok) << what;
    // Bytes are compared because == would accept 0.0 for -0.0 and would reject a NaN against an
    // identical NaN.
    EXPECT_EQ(std::memcmp(interleaved.a, plain.a, sizeof plain.a), 0) << what << ": U";
    EXPECT_EQ(std::memcmp(interleaved.w, plain.w, sizeof plain.w), 0) << what << ": W";
    EXPECT_EQ(std::memcmp(interleaved.v, plain.v, sizeof plain.v), 0) << what << ": V";
}

} // namespace

TEST(SmallSingularValueDecompositionTest, InterleavedScheduleGivesTheOneByOneBits)
{
    // The fixed seed makes runs repeatable. The cases share this generator, so adding or
    // reordering one changes the random matrices of those after it.
    std::mt19937 generator(35);
    std::uniform_real_distribution<double> value(-1, 1);
    using Fill = std::function<double(int i, int j)>;
    struct Case
    {
        const char* name;
        Fill fill;
        bool lastIsSumOfFirstTwo = false;
    };
    // In the unlike-scale case the factor is 10^(3 - 2j): 1000 for column 0, 10 for column 1, down
    // to 1e-7 for column 5.
    const Case cases[] = {
        { "dense", [&](int, int) { return value(generator); } },
        // Columns in millimetres per degree beside columns weighted 25.4 per degree, as an arm's Jacobian has.
        { "columns of unlike scale", [&](int, int j) { return value(generator) * std::pow(10.0, 3 - 2 * j); } },
        // Pairs of exactly orthogonal columns are never rotated, and -0 elements keep their sign to the output.
        { "block diagonal with negative zeros",
          [&](int i, int j) { return (i < 3) == (j < 3) ? value(generator)
                                     : (i + j) % 2      ? -0.0
                                                        : 0.0; } },
        { "diagonal, settled from the start", [&](int i, int j) { return i == j ? 1.0 + i : 0.0; } },
        { "last column the sum of the first two", [&](int, int) { return value(generator); }, true },
        { "a zero column", [&](int i, int j) { return j == 1 ? 0.0 : value(generator) + i; } },
        { "nearly parallel columns", [&](int i, int j) { return 1.0 + i + 1e-9 * j * value(generator); } },
    };
    const int sizes[][2] = { { 6, 6 }, { 6, 4 }, { 5, 5 }, { 5, 3 }, { 3, 2 }, { 2, 2 }, { 1, 1 } };
    for (const Case& c : cases) {
        for (const auto& size : sizes) {
            const int m = size[0], n = size[1];
            for (int trial = 0; trial < 25; ++trial) {
                Matrix matrix(size_t(m), std::vector<double>(size_t(n), 0.0));
                for (int i = 0; i < m; ++i)
                    for (int j = 0; j < n; ++j)
                        matrix[size_t(i)][size_t(j)] = c.fill(i, j);
                // With two columns the last one is itself a summand, and with one column there is
                // no element [1] to read, so smaller sizes keep their plain random fill.
                if (c.lastIsSumOfFirstTwo && n >= 3)
                    for (int i = 0; i < m; ++i)
                        matrix[size_t(i)][size_t(n - 1)] = matrix[size_t(i)][0] + matrix[size_t(i)][1];
                const std::string what = std::string(c.name) + " " + std::to_string(m) + "x" + std::to_string(n)
                                         + " trial " + std::to_string(trial);
                ASSERT_NO_FATAL_FAILURE(ExpectSchedulesAgree(matrix, n, what));
                // Agreement alone would also hold if both schedules refused the matrix, so success
                // is required separately.
                ASSERT_TRUE(DecomposeCopy(matrix, n, Schedule::Interleaved).ok) << what;
            }
        }
    }
}

TEST(SmallSingularValueDecompositionTest, BothSchedulesRefuseNonFiniteElementsAndBadSizes)
{
    // 1e200 is finite, but its square, 1e400, is beyond the largest double, about 1.8e308.
    for (const double bad : { double(NAN), double(INFINITY), 1e200 }) {
        for (const int column : { 0, 3, 5 }) {
            // With 1 on the diagonal and 0.5 elsewhere the matrix is well-conditioned (singular
            // values 3.5 and 0.5), which leaves the planted element as the reason for a refusal.
            Matrix matrix(6, std::vector<double>(6, 0.5));
            for (int i = 0; i < 6; ++i)
                matrix[size_t(i)][size_t(i)] = 1.0;
            matrix[2][size_t(column)] = bad;
            for (const Schedule schedule : { Schedule::OneByOne, Schedule::Interleaved }) {
                const SmallOutcome out = DecomposeCopy(matrix, 6, schedule);
                EXPECT_FALSE(out.ok) << bad << " in column " << column;
                // Compared as bytes because a NaN never equals itself.
                EXPECT_EQ(std::memcmp(&out.a[2][column], &bad, sizeof bad), 0) << "the matrix stays as it was";
            }
        }
    }
    // Two rows and three columns: fewer rows than columns is refused.
    const Matrix wide(2, std::vector<double>(3, 1.0));
    for (const Schedule schedule : { Schedule::OneByOne, Schedule::Interleaved }) {
        EXPECT_FALSE(DecomposeCopy(wide, 3, schedule).ok);
        // Null pointers can be passed only because the size is refused before any of them is read.
        EXPECT_FALSE(SmallSingularValueDecomposition::Decompose(nullptr, kMaxSize + 1, 2, nullptr, nullptr, schedule));
    }
}
