/*
 * Checks matrix products, sizing, transpose, diagonal and inverse on small matrices whose results
 * can be worked out by hand. Targets are filled with known values before a call that should be
 * refused, so that a partial write would be noticed. The parallel product is held to the plain one
 * bit for bit, not just within a tolerance. The last test reaches the library's own self-tests
 * through their registered factories and runs them here.
 */
#include "qorcore/math/GenVec.h"
#include "qorcore/foundation/UnitTest.h"
#include "qorcore/math/QorMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Fills row by row. The list must hold at least rows * columns values, because the iterator is not
// checked against its end.
void Set(QorMatrix& m, int rows, int columns, std::initializer_list<double> values)
{
    m.SetSize(rows, columns);
    auto it = values.begin();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            m[i][j] = *it++;
}

} // namespace

TEST(QorMatrixTest, ProductChecksSizesAndSumsEveryTerm)
{
    QorMatrix a, b, c;
    a.SetSize(3, 6);
    a.SetAllValues(3);
    b.SetSize(3, 6);
    b.SetAllValues(4);
    // The factors are both 3x6, so the inner sizes 6 and 3 disagree. The 7 in the target must
    // survive both refused products.
    Set(c, 1, 1, {7});
    EXPECT_FALSE(c.Multiply(a, b));
    EXPECT_FALSE(c.MultiplyParallel(a, b));
    EXPECT_EQ(c.GetRows(), 1);
    EXPECT_EQ(c[0][0], 7.0);

    b.SetSize(6, 3);
    b.SetAllValues(3);
    ASSERT_TRUE(c.Multiply(a, b));
    EXPECT_EQ(c.GetRows(), 3);
    EXPECT_EQ(c.GetColumns(), 3);
    EXPECT_EQ(c[2][0], 54.0) << "six terms of 9";

    // More rows than columns: the sum runs over a's columns only.
    QorMatrix tall, wide, product;
    // Element [2][2] is the row (5, 6) times the column (1, 1), which gives 11.
    Set(tall, 3, 2, {1, 2, 3, 4, 5, 6});
    Set(wide, 2, 3, {1, 0, 1, 0, 1, 1});
    ASSERT_TRUE(product.Multiply(tall, wide));
    EXPECT_EQ(product[2][2], 11.0);

    Set(a, 2, 2, {1, 2, 3, 4});
    Set(b, 2, 2, {5, 6, 7, 8});
    ASSERT_TRUE(c.Multiply(a, b));
    EXPECT_EQ(c[0][0], 19.0);
    EXPECT_EQ(c[0][1], 22.0);
    EXPECT_EQ(c[1][0], 43.0);
    EXPECT_EQ(c[1][1], 50.0);
    // If results went straight into a, the 43 stored in a[1][0] would feed the next element and
    // give 43 * 6 + 4 * 8 = 290 instead of 50.
    ASSERT_TRUE(a.Multiply(a, b)) << "a product into its own factor";
    EXPECT_EQ(a[1][1], 50.0);
}

TEST(QorMatrixTest, ParallelProductIsBitIdentical)
{
    // 97 is prime, so the rows cannot be divided evenly into blocks of several rows; the leftover
    // rows get tested too.
    QorMatrix a(97, 61), b(61, 97), plain, parallel;
    unsigned state = 12345;
    // A fixed seed makes the data repeatable. Unsigned overflow wraps by definition; the shift
    // drops the low 8 bits and keeps 24, so the result lies in [-0.5, 0.5).
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double(state >> 8) / double(1u << 24) - 0.5;
    };
    for (int i = 0; i < 97; ++i)
        for (int j = 0; j < 61; ++j) {
            a[i][j] = next() * 1e3;
            b[j][i] = next() / 7;
        }
    ASSERT_TRUE(plain.Multiply(a, b));
    ASSERT_TRUE(parallel.MultiplyParallel(a, b));
    // Floating-point sums depend on the order of the terms, so equal bytes mean that both versions
    // add in the same order or happen to round alike. The comparison needs each row to be
    // contiguous.
    for (int i = 0; i < 97; ++i)
        EXPECT_EQ(std::memcmp(plain[i], parallel[i], 97 * sizeof(double)), 0) << "row " << i;
}

TEST(QorMatrixTest, SizingTransposeDiagonalAndInverse)
{
    QorMatrix m;
    EXPECT_TRUE(m.IsEmpty());
    m.SetSize(2, 2);
    EXPECT_FALSE(m.IsEmpty());
    m[1][1] = 5;
    // Setting the size a matrix already has must keep both its storage and its values, so row
    // pointers taken before stay usable.
    double* row = m[0];
    m.SetSize(2, 2);
    EXPECT_EQ(m[0], row);
    EXPECT_EQ(m[1][1], 5.0);
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());

    Set(m, 2, 3, {1, 2, 3, 4, 5, 6});
    QorMatrix t;
    m.GetTranspose(t);
    ASSERT_EQ(t.GetRows(), 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t[j][i], m[i][j]);
    GenVec d;
    // A 2x3 matrix has a diagonal of min(2, 3) = 2 elements, here 1 and 5.
    m.GetDiagonal(d);
    ASSERT_EQ(d.GetSize(), 2);
    EXPECT_EQ(d[1], 5.0);

    QorMatrix inverse;
    // m is still 2x3 and has no inverse; the refused call must leave the 9 in place.
    Set(inverse, 1, 1, {9});
    EXPECT_FALSE(m.GetInverse(inverse));
    EXPECT_EQ(inverse[0][0], 9.0);
    Set(m, 2, 2, {1, 0, 0, 1});
    ASSERT_TRUE(m.GetInverse(inverse));
    EXPECT_EQ(inverse[0][0], 1.0);
    EXPECT_EQ(inverse[1][0], 0.0);
    // The determinant is 4 * 6 - 7 * 2 = 10, so element [0][1] of the inverse is -7 / 10.
    Set(m, 2, 2, {4, 7, 2, 6});
    ASSERT_TRUE(m.GetInverse(inverse));
    EXPECT_NEAR(inverse[0][1], -0.7, 1e-14);

    double r0[2], r1[2];
    // The caller supplies the storage as an array of row pointers, one for each row of m.
    double* out[2] = {r0, r1};
    m.GetGeneric(out);
    EXPECT_EQ(r1[0], 2.0);
}

TEST(QorMatrixTest, RegisteredSelfTestsPass)
{
    std::map<QString, UnitTestFactory*> byName;
    for (UnitTestFactory* factory : UnitTest::testFactories())
        byName[factory->GetTestName()] = factory;
    // These checks must precede the lookups below: operator[] on a missing name would insert a
    // null factory, which would then be dereferenced.
    ASSERT_TRUE(byName.count(QStringLiteral("TestQorMatrixOps")));
    ASSERT_TRUE(byName.count(QStringLiteral("TestQorMatrixSpeed")));

    std::unique_ptr<UnitTest> ops(byName[QStringLiteral("TestQorMatrixOps")]->CreateTest());
    CStringArray details;
    QString message;
    EXPECT_EQ(ops->TestRun(details, message), 1) << message.toStdString();
    EXPECT_TRUE(message.isEmpty());

    std::unique_ptr<UnitTest> speed(byName[QStringLiteral("TestQorMatrixSpeed")]->CreateTest());
    EXPECT_EQ(speed->TestRun(details, message), 1);
    // The same array went through both runs, so a count of four also shows that nothing from the
    // first run remains in it.
    ASSERT_EQ(details.GetSize(), 4);
    EXPECT_EQ(details[0], QStringLiteral("size == 10"));
    EXPECT_EQ(details[1], QStringLiteral("numMultiplies == 10"));
    EXPECT_TRUE(details[2].startsWith(QStringLiteral("elapsedTimeSingle == "))) << details[2].toStdString();
    EXPECT_TRUE(details[3].contains(QLatin1Char('e'))) << "seconds printed with an exponent";
}
