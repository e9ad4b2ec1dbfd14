/*
 * Checks a singular value decomposition that works in arrays it owns: Prepare sizes them, the
 * caller fills A, and Decompose replaces A by U and fills W and V. Later steps build on these
 * results: cutting small singular values, solving, and computing the covariance. Some tests write
 * W directly to examine the cutting rules without a decomposition. Small matrices take a separate
 * path, which is compared here with the general routine. Most of these calls return 1 for success
 * and 0 for refusal.
 */
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"
#include "qorcore/math/SingularValueDecomposition2.h"
#include "geodane/NumericRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Prepare must have run first, as the sizes and the storage come from svd; rowMajor needs m * n
// values.
void Fill(SingularValueDecomposition2& svd, const std::vector<double>& rowMajor)
{
    for (int i = 0; i < svd.m; ++i)
        for (int j = 0; j < svd.n; ++j)
            svd.A[i][j] = rowMajor[size_t(i * svd.n + j)];
}

// A decomposition whose singular values are set by hand, for the cut and condition rules.
void SetSingularValues(SingularValueDecomposition2& svd, const std::vector<double>& w)
{
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(svd.Prepare(int(w.size()), int(w.size())));
    for (size_t i = 0; i < w.size(); ++i)
        svd.W[i] = w[i];
}

} // namespace

TEST(SingularValueDecomposition2Test, CutAndConditionFigures)
{
    struct Case
    {
        std::vector<double> w;
        // The smallest singular value divided by the largest, or -1 once a value has been cut to
        // zero.
        double processed;
        std::vector<double> after;
    };
    const Case cases[] = {
        {{2}, 1.0, {2}},
        {{1e-7}, 0.1, {1e-7}},       // the largest is raised to 1e-6: ratio 0.1, nothing cut
        {{10, 1e-6}, -1.0, {10, 0}}, // ratio 1e-7 is below the tolerance
        {{4, 1, 2}, 0.25, {4, 1, 2}},
        {{2e9, 4e9}, 0.5, {2e9, 4e9}},
    };
    for (const Case& c : cases) {
        SingularValueDecomposition2 svd;
        SetSingularValues(svd, c.w);
        // Compared within a few rounding units, because a quotient such as 1e-7 / 1e-6 need not be
        // exactly 0.1.
        EXPECT_DOUBLE_EQ(svd.ProcessSingularValues(), c.processed) << c.w[0];
        GenVec w;
        svd.GetSingularValues(w);
        ASSERT_EQ(w.size, int(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(w[int(i)], c.after[i]);
    }

    SingularValueDecomposition2 svd;
    // The values are not sorted, so the smallest has to be searched for and cannot be taken from
    // the end.
    SetSingularValues(svd, {4, 0, 2});
    EXPECT_EQ(svd.ComputeRobustness(), -1.0);
    SetSingularValues(svd, {4, 1, 2});
    EXPECT_EQ(svd.ComputeRobustness(), 0.25);
    SetSingularValues(svd, {2e9, 4e9});
    EXPECT_EQ(svd.ComputeRobustness(), 0.5) << "large singular values are not hidden by a start value";
}

TEST(SingularValueDecomposition2Test, PrepareKeepsArraysOfTheSameSize)
{
    SingularValueDecomposition2 svd;
    ASSERT_TRUE(svd.Prepare(3, 2));
    svd.A[2][1] = 42;
    // The same size again must keep both the storage and its contents; a different size gives
    // fresh arrays filled with zeros.
    double** a = svd.A;
    ASSERT_TRUE(svd.Prepare(3, 2));
    EXPECT_EQ(svd.A, a);
    EXPECT_EQ(svd.A[2][1], 42.0);
    ASSERT_TRUE(svd.Prepare(4, 2));
    EXPECT_EQ(svd.A[2][1], 0.0);
    svd.Clear();
    // Clear drops the arrays but keeps the sizes, so m alone does not show that there is storage.
    // Decompose must refuse in this state.
    EXPECT_EQ(svd.A, nullptr);
    EXPECT_EQ(svd.m, 4);
    EXPECT_EQ(svd.Decompose(), 0);
}

TEST(SingularValueDecomposition2Test, LeastSquaresSolveOfRankDeficientSystem)
{
    SingularValueDecomposition2 svd;
    ASSERT_TRUE(svd.Prepare(3, 3));
    // Third column = first + second: rank 2. The minimum-norm solution of A x = A (1, 1, 1) is (0, 0, 3) + the
    // null-space component removed: x = (1, 1, 1) projected on the row space = (0, 0, 0) + ... computed below.
    Fill(svd, {1, 0, 1, 0, 1, 1, 1, 1, 2});
    ASSERT_EQ(svd.Decompose(), 1);
    const double b[3] = {2, 2, 4}; // A (1, 1, 1)
    double x[3];
    double indicator = 0;
    ASSERT_EQ(svd.BackSubstitute(b, x, indicator), 1);
    // The value -1 reports that a singular value was cut, as expected for rank 2.
    EXPECT_EQ(indicator, -1.0);
    // The null space is (1, 1, -1); the minimum-norm solution is orthogonal to it and solves the system.
    EXPECT_NEAR(x[0] + x[1] - x[2], 0.0, 1e-12);
    EXPECT_NEAR(x[0] + x[2], 2.0, 1e-12);
    EXPECT_NEAR(x[1] + x[2], 2.0, 1e-12);
    // Solutions have the form (2 - s, 2 - s, s). Being orthogonal to (1, 1, -1) requires 4 - 3s =
    // 0, so s = 4/3 and x[0] = 2/3.
    EXPECT_NEAR(x[0], 2.0 / 3, 1e-12);
}

TEST(SingularValueDecomposition2Test, DecomposeRefusesWideOrNonFiniteMatrices)
{
    SingularValueDecomposition2 svd;
    // Prepare accepts fewer rows than columns; it is Decompose that refuses them.
    ASSERT_TRUE(svd.Prepare(2, 3));
    Fill(svd, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(svd.Decompose(), 0);
    ASSERT_TRUE(svd.Prepare(2, 2));
    Fill(svd, {1, NAN, 0, 1});
    EXPECT_EQ(svd.Decompose(), 0);
}

TEST(SingularValueDecomposition2Test, InverseCovarianceAndQValues)
{
    SingularValueDecomposition2 svd;
    ASSERT_TRUE(svd.Prepare(2, 3));
    // Only a square matrix can be inverted. On success the inverse takes the place of the matrix
    // in A.
    EXPECT_EQ(svd.Invert(), 0);
    ASSERT_TRUE(svd.Prepare(2, 2));
    Fill(svd, {1, 0, 0, 1});
    EXPECT_EQ(svd.Invert(), 1);
    EXPECT_EQ(svd.A[0][0], 1.0);
    EXPECT_EQ(svd.A[0][1], 0.0);

    // A has to be filled again, since Invert has overwritten it.
    Fill(svd, {2, 0, 0, 4});
    ASSERT_EQ(svd.Decompose(), 1);
    QorMatrix c;
    svd.ComputeCovariance(c);
    ASSERT_EQ(c.GetRows(), 2);
    // The covariance is the inverse of A transposed times A, here diag(4, 16), which gives 1 / 4
    // and 1 / 16.
    EXPECT_NEAR(c[0][0], 0.25, 1e-15);
    EXPECT_NEAR(c[1][1], 0.0625, 1e-15);
    EXPECT_NEAR(c[0][1], 0.0, 1e-15);
    EXPECT_NEAR(c[1][0], 0.0, 1e-15);
    GenVec q;
    svd.GetQValues(q);
    ASSERT_EQ(q.size, 2);
    // The expected values equal the square roots of the covariance diagonal: 0.5 and 0.25.
    EXPECT_NEAR(q[0], 0.5, 1e-15);
    EXPECT_NEAR(q[1], 0.25, 1e-15);

    SingularValueDecomposition2 never;
    // c still holds the 2x2 result from above; without a decomposition it must be emptied, not
    // left stale.
    never.ComputeCovariance(c);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.GetRows(), 0);
}

TEST(SingularValueDecomposition2Test, SmallMatricesGiveTheGeneralRoutinesDecomposition)
{
    // Up to six rows take the fixed-size path; the general routine, called directly, is the reference. Singular
    // vectors may differ in a common sign per pair, so columns are compared through that sign.
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> value(-1, 1);
    struct Case
    {
        int m, n;
        // When set, the last column becomes the first minus the second, which needs at least three
        // columns.
        bool rankDeficient;
    };
    const Case cases[] = {{6, 6, false}, {6, 6, true}, {6, 4, false}, {5, 5, false}, {3, 2, false}, {1, 1, false}};
    for (const Case& c : cases) {
        for (int k = 0; k < 20; ++k) {
            SingularValueDecomposition2 svd;
            ASSERT_TRUE(svd.Prepare(c.m, c.n));
            N_MemoryContext context;
            // The reference arrays belong to this context and are released together by N_EndNurbs,
            // so they must not be used after it.
            N_InitNurbs(&context);
            // These routines take the highest index, not the count, hence the - 1 throughout.
            double** a = N_AllocReal2dArray(c.m - 1, c.n - 1, &context);
            double** v = N_AllocReal2dArray(c.n - 1, c.n - 1, &context);
            double* w = N_AllocReal1dArray(c.n - 1, &context);
            // Both matrices get the same numbers, in separate storage because each routine
            // overwrites its input. Columns are filled from left to right, so the first two exist
            // when a dependent last column is built from them. The factor j + 1 gives the columns
            // different magnitudes.
            for (int i = 0; i < c.m; ++i)
                for (int j = 0; j < c.n; ++j)
                    a[i][j] = svd.A[i][j] = (c.rankDeficient && j == c.n - 1) ? svd.A[i][0] - svd.A[i][1]
                                                                                : value(generator) * (j + 1);
            ASSERT_EQ(N_RealMatrixSingleValueDecompose(a, w, v, c.m - 1, c.n - 1), N_OK);
            ASSERT_EQ(svd.Decompose(), 1);
            const double scale = w[0];
            for (int j = 0; j < c.n; ++j) {
                ASSERT_NEAR(svd.W[j], w[j], 1e-13 * scale) << c.m << "x" << c.n << " value " << j;
                if (w[j] < 1e-10 * scale)
                    continue; // a null direction is any unit vector orthogonal to the others
                // Flipping a column of V together with the same column of U leaves the product
                // unchanged. One sign, found from V, must therefore fit both.
                double dot = 0.0;
                for (int i = 0; i < c.n; ++i)
                    dot += svd.V[i][j] * v[i][j];
                const double sign = dot < 0.0 ? -1.0 : 1.0;
                for (int i = 0; i < c.n; ++i)
                    ASSERT_NEAR(svd.V[i][j], sign * v[i][j], 1e-11) << c.m << "x" << c.n << " V column " << j;
                for (int i = 0; i < c.m; ++i)
                    ASSERT_NEAR(svd.A[i][j], sign * a[i][j], 1e-11) << c.m << "x" << c.n << " U column " << j;
            }
            // U keeps orthonormal columns, a null direction included.
            for (int p = 0; p < c.n; ++p)
                for (int q = 0; q < c.n; ++q) {
                    // The comparison above skips null directions, so this is the check that covers
                    // their columns of U.
                    double dot = 0.0;
                    for (int i = 0; i < c.m; ++i)
                        dot += svd.A[i][p] * svd.A[i][q];
                    ASSERT_NEAR(dot, p == q ? 1.0 : 0.0, 1e-13);
                }
            N_EndNurbs(&context);
        }
    }
}

TEST(SingularValueDecomposition2Test, SmallPathRefusesNonFiniteElementsToo)
{
    SingularValueDecomposition2 svd;
    for (const double bad : {double(NAN), double(INFINITY)}) {
        // A single column and the full six columns, both within the small path.
        for (const int n : {1, 6}) {
            ASSERT_TRUE(svd.Prepare(6, n));
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < n; ++j)
                    svd.A[i][j] = i == j ? 1.0 : 0.5;
            // Column 0 exists in both widths. Without this element the matrix has full rank, so
            // the refusal can only come from the bad value.
            svd.A[3][0] = bad;
            EXPECT_EQ(svd.Decompose(), 0) << bad << " in 6x" << n;
        }
    }
}
