/*
 * Times the same 10 x 10 product through Multiply and then MultiplyParallel, ten runs each, and
 * adds the sizes and both times to the details. It sets no time limit and does not compare the
 * products, so it returns 1 whatever the timings are.
 */
#include "qorcore/math/TestQorMatrixSpeed.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/math/QorMatrix.h"

#include <QElapsedTimer>

QOR_REGISTER_UNIT_TEST(TestQorMatrixSpeed)

int TestQorMatrixSpeed::TestRun(CStringArray& details, QString& /*message*/)
{
    const int size = 10;
    const int numMultiplies = 10;
    QorMatrix a(size, size);
    a.SetAllValues(5.0);
    QorMatrix b(size, size);
    b.SetAllValues(3.142857142857143);
    QorMatrix c(size, size);

    QElapsedTimer single;
    single.start();
    for (int i = 0; i < numMultiplies; ++i)
        c.Multiply(a, b);
    // Nanoseconds divided by 1e9 give seconds for the whole loop, not for one product.
    const double elapsedTimeSingle = double(single.nsecsElapsed()) / 1e9;

    QElapsedTimer parallel;
    parallel.start();
    for (int i = 0; i < numMultiplies; ++i)
        c.MultiplyParallel(a, b);
    const double elapsedTimeParallel = double(parallel.nsecsElapsed()) / 1e9;

    details.Add(QorFormat(QStringLiteral("size == %d"), size));
    details.Add(QorFormat(QStringLiteral("numMultiplies == %d"), numMultiplies));
    details.Add(QorFormat(QStringLiteral("elapsedTimeSingle == %.16e"), elapsedTimeSingle));
    details.Add(QorFormat(QStringLiteral("elapsedTimeParallel == %.16e"), elapsedTimeParallel));
    return 1;
}
