#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"
#include "qorcore/math/SingularValueDecomposition2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void Fill(SingularValueDecomposition2& svd, const std::vector<double>& rowMajor)
{
    for (int i = 0; i < svd.m; ++i)
        for (int j = 0; j < svd.n; ++j)
            svd.A[i][j] = rowMajor[size_t(i * svd.n + j)];
}

// A decomposition whose singular values are set by hand, for the cut and condition rules.
void SetSingularValues(SingularValueDecomposition2& svd, const std::vector<double>& w)
{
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
        EXPECT_DOUBLE_EQ(svd.ProcessSingularValues(), c.processed) << c.w[0];
        GenVec w;
        svd.GetSingularValues(w);
        ASSERT_EQ(w.size, int(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(w[int(i)], c.after[i]);
    }

    SingularValueDecomposition2 svd;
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
    double** a = svd.A;
    ASSERT_TRUE(svd.Prepare(3, 2));
    EXPECT_EQ(svd.A, a);
    EXPECT_EQ(svd.A[2][1], 42.0);
    ASSERT_TRUE(svd.Prepare(4, 2));
    EXPECT_EQ(svd.A[2][1], 0.0);
    svd.Clear();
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
    EXPECT_EQ(indicator, -1.0);
    // The null space is (1, 1, -1); the minimum-norm solution is orthogonal to it and solves the system.
    EXPECT_NEAR(x[0] + x[1] - x[2], 0.0, 1e-12);
    EXPECT_NEAR(x[0] + x[2], 2.0, 1e-12);
    EXPECT_NEAR(x[1] + x[2], 2.0, 1e-12);
    EXPECT_NEAR(x[0], 2.0 / 3, 1e-12);
}

TEST(SingularValueDecomposition2Test, DecomposeRefusesWideOrNonFiniteMatrices)
{
    SingularValueDecomposition2 svd;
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
    EXPECT_EQ(svd.Invert(), 0);
    ASSERT_TRUE(svd.Prepare(2, 2));
    Fill(svd, {1, 0, 0, 1});
    EXPECT_EQ(svd.Invert(), 1);
    EXPECT_EQ(svd.A[0][0], 1.0);
    EXPECT_EQ(svd.A[0][1], 0.0);

    Fill(svd, {2, 0, 0, 4});
    ASSERT_EQ(svd.Decompose(), 1);
    QorMatrix c;
    svd.ComputeCovariance(c);
    ASSERT_EQ(c.GetRows(), 2);
    EXPECT_NEAR(c[0][0], 0.25, 1e-15);
    EXPECT_NEAR(c[1][1], 0.0625, 1e-15);
    EXPECT_NEAR(c[0][1], 0.0, 1e-15);
    EXPECT_NEAR(c[1][0], 0.0, 1e-15);
    GenVec q;
    svd.GetQValues(q);
    ASSERT_EQ(q.size, 2);
    EXPECT_NEAR(q[0], 0.5, 1e-15);
    EXPECT_NEAR(q[1], 0.25, 1e-15);

    SingularValueDecomposition2 never;
    never.ComputeCovariance(c);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.GetRows(), 0);
}
