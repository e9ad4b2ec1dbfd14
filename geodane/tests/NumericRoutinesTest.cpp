#include "geodane/NumericRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// An m x n matrix in a context, filled from a row-major list.
double** MakeMatrix(N_MemoryContext& ctx, int m, int n, const std::vector<double>& values)
{
    double** a = N_AllocReal2dArray(m, n, &ctx);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            a[i][j] = values[size_t(i * n + j)];
    return a;
}

// U W V^T rebuilt and compared with the original; U's columns and V orthonormal.
void ExpectValidDecomposition(double** u, const double* w, double** v, int m, int n, const std::vector<double>& a)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0;
            for (int k = 0; k < n; ++k)
                sum += u[i][k] * w[k] * v[j][k];
            EXPECT_NEAR(sum, a[size_t(i * n + j)], 1e-12) << i << "," << j;
        }
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            double uu = 0, vv = 0;
            for (int i = 0; i < m; ++i)
                uu += u[i][p] * u[i][q];
            for (int i = 0; i < n; ++i)
                vv += v[i][p] * v[i][q];
            if (w[p] != 0 && w[q] != 0) {
                EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-12);
            }
            EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12);
        }
}

} // namespace

TEST(NumericRoutinesTest, ContextAllocatesZeroedArraysWithOneSpareIndex)
{
    N_MemoryContext ctx;
    EXPECT_EQ(N_AllocReal1dArray(3, &ctx), nullptr) << "no allocation before the context begins";
    ASSERT_EQ(N_InitNurbs(&ctx), N_OK);
    double* v = N_AllocReal1dArray(3, &ctx);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(v[i], 0.0);
    double** a = N_AllocReal2dArray(2, 3, &ctx);
    ASSERT_NE(a, nullptr);
    // (2 + 1) x (3 + 1) contiguous, row after row.
    EXPECT_EQ(a[1] - a[0], 4);
    EXPECT_EQ(a[2] - a[0], 8);
    EXPECT_EQ(N_AllocReal2dArray(-1, 3, &ctx), nullptr);
    N_EndNurbs(&ctx);
    EXPECT_TRUE(ctx.blocks.empty());
    EXPECT_EQ(N_AllocReal1dArray(3, &ctx), nullptr);
}

TEST(NumericRoutinesTest, DecomposesAKnownMatrixInPlaceWithVNotTransposed)
{
    N_MemoryContext ctx;
    N_InitNurbs(&ctx);
    // A = [[0, 2], [3, 0], [0, 0]]: singular values 3 and 2; A e1 = 3 e2 and A e2 = 2 e1.
    const std::vector<double> values{0, 2, 3, 0, 0, 0};
    double** a = MakeMatrix(ctx, 3, 2, values);
    double* w = N_AllocReal1dArray(2, &ctx);
    double** v = N_AllocReal2dArray(2, 2, &ctx);
    ASSERT_EQ(N_RealMatrixSingleValueDecompose(a, w, v, 2, 1), N_OK);
    EXPECT_NEAR(w[0], 3.0, 1e-14);
    EXPECT_NEAR(w[1], 2.0, 1e-14);
    // The first right singular vector is +-e1 and its left partner +-e2 with the same sign.
    EXPECT_NEAR(std::abs(v[0][0]), 1.0, 1e-14);
    EXPECT_NEAR(v[1][0], 0.0, 1e-14);
    EXPECT_NEAR(a[1][0] * v[0][0], 1.0, 1e-14);
    ExpectValidDecomposition(a, w, v, 3, 2, values);
}

TEST(NumericRoutinesTest, DecomposesScatteredRowsAndARankDeficientMatrix)
{
    N_MemoryContext ctx;
    N_InitNurbs(&ctx);
    // Rank one: the second column is twice the first. Rows deliberately not in one block.
    const std::vector<double> values{1, 2, 2, 4, 3, 6};
    std::vector<std::vector<double>> rows{{1, 2}, {2, 4}, {3, 6}};
    double* a[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
    double* w = N_AllocReal1dArray(2, &ctx);
    double** v = N_AllocReal2dArray(2, 2, &ctx);
    ASSERT_EQ(N_RealMatrixSingleValueDecompose(a, w, v, 2, 1), N_OK);
    EXPECT_NEAR(w[0], std::sqrt(70.0), 1e-13);
    EXPECT_NEAR(w[1], 0.0, 1e-13);
    w[1] = 0.0; // as a caller's cut leaves it
    // The minimum-norm least-squares solution of A x = (1, 2, 3) is x = (1, 2) / 5.
    const double b[3] = {1, 2, 3};
    double x[2] = {};
    ASSERT_EQ(N_SingleValueDecomposeSolve(a, w, v, 2, 1, b, N_REAL_ELEMENTS, 0, x), N_OK);
    EXPECT_NEAR(x[0], 0.2, 1e-13);
    EXPECT_NEAR(x[1], 0.4, 1e-13);
    EXPECT_EQ(b[0], 1.0);
}

TEST(NumericRoutinesTest, BackSubstitutionSolvesAnOverdeterminedSystem)
{
    N_MemoryContext ctx;
    N_InitNurbs(&ctx);
    // Line fit y = c0 + c1 t through (0, 1), (1, 3), (2, 5), (3, 7.4): normal equations give c = (0.92, 2.12).
    double** a = MakeMatrix(ctx, 4, 2, {1, 0, 1, 1, 1, 2, 1, 3});
    double* w = N_AllocReal1dArray(2, &ctx);
    double** v = N_AllocReal2dArray(2, 2, &ctx);
    ASSERT_EQ(N_RealMatrixSingleValueDecompose(a, w, v, 3, 1), N_OK);
    const double b[4] = {1, 3, 5, 7.4};
    double x[2];
    ASSERT_EQ(N_SingleValueDecomposeSolve(a, w, v, 3, 1, b, N_REAL_ELEMENTS, 0, x), N_OK);
    EXPECT_NEAR(x[0], 0.92, 1e-12);
    EXPECT_NEAR(x[1], 2.12, 1e-12);
    EXPECT_NE(N_SingleValueDecomposeSolve(a, w, v, 3, 1, b, 1, 0, x), N_OK) << "only plain real elements";
}

TEST(NumericRoutinesTest, DecompositionRefusesWideAndNonFiniteMatrices)
{
    N_MemoryContext ctx;
    N_InitNurbs(&ctx);
    double* w = N_AllocReal1dArray(3, &ctx);
    double** v = N_AllocReal2dArray(3, 3, &ctx);
    double** wide = MakeMatrix(ctx, 2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(N_RealMatrixSingleValueDecompose(wide, w, v, 1, 2), N_ERR_BAD_SIZE);
    double** withNaN = MakeMatrix(ctx, 2, 2, {1, NAN, 3, 4});
    EXPECT_EQ(N_RealMatrixSingleValueDecompose(withNaN, w, v, 1, 1), N_ERR_NOT_FINITE);
    double** withInf = MakeMatrix(ctx, 2, 2, {1, 2, INFINITY, 4});
    EXPECT_EQ(N_Real2dArrayInverseSVD(withInf, 1, withInf), N_ERR_NOT_FINITE);
}

TEST(NumericRoutinesTest, InverseOfKnownAndSingularMatrices)
{
    N_MemoryContext ctx;
    N_InitNurbs(&ctx);
    double** a = MakeMatrix(ctx, 2, 2, {4, 7, 2, 6});
    double** inv = N_AllocReal2dArray(1, 1, &ctx);
    ASSERT_EQ(N_Real2dArrayInverseSVD(a, 1, inv), N_OK);
    EXPECT_NEAR(inv[0][0], 0.6, 1e-14);
    EXPECT_NEAR(inv[0][1], -0.7, 1e-14);
    EXPECT_NEAR(inv[1][0], -0.2, 1e-14);
    EXPECT_NEAR(inv[1][1], 0.4, 1e-14);
    EXPECT_EQ(a[0][1], 7.0) << "the source is left unchanged";

    // In place, and a singular matrix gives its pseudo-inverse: [[1, 1], [1, 1]]+ = [[1, 1], [1, 1]] / 4.
    double** s = MakeMatrix(ctx, 2, 2, {1, 1, 1, 1});
    ASSERT_EQ(N_Real2dArrayInverseSVD(s, 1, s), N_OK);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(s[i][j], 0.25, 1e-14);
}

TEST(NumericRoutinesTest, QuadraticRoots)
{
    struct Case
    {
        double a, b, c;
        int count;
        double r1, r2;
    };
    const Case cases[] = {
        {1, -3, 2, 2, 1, 2},          // (x - 1)(x - 2)
        {2, 0, -8, 2, -2, 2},         // no linear term
        {1, 2, 1, 1, -1, -1},         // double root
        {1, 0, 1, 0, 99, 99},         // complex roots: nothing written
        {0, 2, -4, 1, 2, 2},          // linear
        {0, 0, 5, 0, 99, 99},         // no equation
        {1, -1e8, 1, 2, 1e-8, 1e8},   // the small root keeps its digits
        {NAN, 1, 1, 0, 99, 99},
    };
    for (const Case& c : cases) {
        double r1 = 99, r2 = 99;
        int count = -1;
        ASSERT_EQ(N_SolveQuadraticEq(c.a, c.b, c.c, &r1, &r2, &count), N_OK);
        EXPECT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c;
        EXPECT_DOUBLE_EQ(r1, c.r1) << c.a << " " << c.b << " " << c.c;
        EXPECT_DOUBLE_EQ(r2, c.r2) << c.a << " " << c.b << " " << c.c;
    }
}
