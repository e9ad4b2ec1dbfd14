/*
 * Checks matrix multiplication and transposition on small constant matrices, returning 0 with a
 * message at the first mismatch and 1 when the checks pass.
 */
#include "qorcore/math/TestQorMatrixOps.h"

#include "qorcore/math/QorMatrix.h"

QOR_REGISTER_UNIT_TEST(TestQorMatrixOps)

int TestQorMatrixOps::TestRun(CStringArray& /*details*/, QString& message)
{
    QorMatrix a(3, 6);
    a.SetAllValues(3.0);
    QorMatrix b(3, 6);
    b.SetAllValues(4.0);
    QorMatrix product;
    // The 6 columns of a do not match the 3 rows of b, so the product has to be refused.
    if (product.Multiply(a, b)) {
        message = QStringLiteral("Multiply should have failed but passed");
        return 0;
    }
    // Now 3 x 6 times 6 x 3 fits and gives a 3 x 3 product.
    b.SetSize(6, 3);
    b.SetAllValues(3.0);
    if (!product.Multiply(a, b)) {
        message = QStringLiteral("Multiply should have passed but failed");
        return 0;
    }
    // Six terms of 3 * 3.
    if (product[2][0] != 54.0) {
        message = QStringLiteral("Incorrect Multiply result");
        return 0;
    }
    QorMatrix transpose;
    a.GetTranspose(transpose);
    for (int i = 0; i < transpose.GetRows(); ++i)
        for (int j = 0; j < transpose.GetColumns(); ++j)
            if (transpose[i][j] != a[j][i]) {
                message = QStringLiteral("Incorrect Transpose result");
                return 0;
            }
    return 1;
}
