#include "geodane/NumericRoutines.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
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

// U (m x n), the singular values and V (n x n), all row-major.
struct Decomposition
{
    std::vector<double> u;
    std::vector<double> s;
    std::vector<double> v;
};

// The decomposition by LAPACK's own routine, called the way the library calls it: column-major, U over the matrix,
// V^T apart, with the work space the routine asks for.
Decomposition LapackDecomposition(const std::vector<double>& rowMajor, int m, int n)
{
    std::vector<double> a(size_t(m) * n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            a[size_t(j) * m + i] = rowMajor[size_t(i) * n + j];
    Decomposition d;
    d.s.resize(size_t(n));
    d.v.resize(size_t(n) * n);
    double unused = 0.0;
    double query = 0.0;
    EXPECT_EQ(LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'O', 'S', m, n, a.data(), m, d.s.data(), &unused, 1, d.v.data(), n,
                                  &query, -1),
              0);
    std::vector<double> work(std::max<size_t>(1, size_t(query)));
    EXPECT_EQ(LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, 'O', 'S', m, n, a.data(), m, d.s.data(), &unused, 1, d.v.data(), n,
                                  work.data(), lapack_int(work.size())),
              0);
    // V^T column-major is V row-major already.
    d.u.resize(size_t(m) * n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            d.u[size_t(i) * n + j] = a[size_t(j) * m + i];
    return d;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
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

// The library's decomposition skips LAPACK's own driver routine on tall matrices; U, S and V must still be those of
// that routine to the last bit, and matrices it would scale, or not reduce by QR first, must go to it.
TEST(NumericRoutinesTest, DecompositionEqualsLapacksOwnToTheBit)
{
    enum Kind { Dense, UnlikeColumns, RankDeficient, ZeroColumn };
    struct Case
    {
        int m;
        int n;
        Kind kind;
        double scale;
        bool tall; // expected to take the tall-matrix driver
    };
    const Case cases[] = {
        { 90, 24, Dense, 1.0, true },
        { 300, 30, Dense, 1.0, true },
        { 600, 42, Dense, 1.0, true },
        { 3000, 36, Dense, 1.0, true },
        { 10, 1, Dense, 1.0, true },
        { 38, 24, Dense, 1.0, true },  // the first height LAPACK reduces by QR first
        { 37, 24, Dense, 1.0, false }, // one row short of it
        { 25, 24, Dense, 1.0, false },
        { 33, 33, Dense, 1.0, false },
        { 200, 40, UnlikeColumns, 1.0, true },
        { 200, 33, RankDeficient, 1.0, true },
        { 120, 20, ZeroColumn, 1.0, true },
        { 120, 20, Dense, 0.0, false },    // all zero
        { 300, 30, Dense, 1e-137, true },  // small, yet not scaled
        { 300, 30, Dense, 1e-140, false }, // LAPACK scales these up
        { 300, 30, Dense, 1e140, false },  // and these down
    };
    std::mt19937_64 random(37);
    std::uniform_real_distribution<double> element(-1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << " x " << c.n << " kind " << c.kind << " scale " << c.scale);
        std::vector<double> values(size_t(c.m) * c.n);
        for (double& x : values)
            x = element(random);
        if (c.kind == RankDeficient) {
            // Rank 6: every row a combination of the same 6 rows.
            const int rank = 6;
            std::vector<double> basis(values.begin(), values.begin() + rank * c.n);
            for (int i = 0; i < c.m; ++i) {
                const std::vector<double> weights(values.begin() + i * c.n, values.begin() + i * c.n + rank);
                for (int j = 0; j < c.n; ++j) {
                    double sum = 0.0;
                    for (int k = 0; k < rank; ++k)
                        sum += weights[size_t(k)] * basis[size_t(k) * c.n + j];
                    values[size_t(i) * c.n + j] = sum;
                }
            }
        }
        for (int i = 0; i < c.m; ++i)
            for (int j = 0; j < c.n; ++j) {
                double& x = values[size_t(i) * c.n + j];
                if (c.kind == UnlikeColumns)
                    x *= std::pow(10.0, -6.0 + 9.0 * j / (c.n - 1));
                if (c.kind == ZeroColumn && j == 7)
                    x = 0.0;
                x *= c.scale;
            }

        N_MemoryContext ctx;
        N_InitNurbs(&ctx);
        double** a = MakeMatrix(ctx, c.m, c.n, values);
        double* w = N_AllocReal1dArray(c.n - 1, &ctx);
        double** v = N_AllocReal2dArray(c.n - 1, c.n - 1, &ctx);
        ASSERT_EQ(N_RealMatrixSingleValueDecompose(a, w, v, c.m - 1, c.n - 1), N_OK);
        EXPECT_EQ(N_LastDecompositionWasTall(), c.tall);

        Decomposition ours;
        for (int i = 0; i < c.m; ++i)
            ours.u.insert(ours.u.end(), a[i], a[i] + c.n);
        ours.s.assign(w, w + c.n);
        for (int i = 0; i < c.n; ++i)
            ours.v.insert(ours.v.end(), v[i], v[i] + c.n);
        const Decomposition lapack = LapackDecomposition(values, c.m, c.n);
        EXPECT_TRUE(SameBits(ours.u, lapack.u)) << "U";
        EXPECT_TRUE(SameBits(ours.s, lapack.s)) << "singular values";
        EXPECT_TRUE(SameBits(ours.v, lapack.v)) << "V";
    }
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
