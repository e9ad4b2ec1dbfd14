/*
 * Checks a tolerance band with separately switchable high and low limits: how values are
 * classified against it, what statistics build up, and how the band is printed, measured, adjusted
 * and stored. Evaluating a value both returns its signed excess and updates the counts and worst
 * value, so the order of calls within a test decides the figures expected later. The band and its
 * statistics are separate state: assignment and equality concern the band alone.
 */
#include "qorcore/math/Tolerance.h"

#include "MathArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(Tolerance, ClassifiesValuesAgainstSymmetricBand)
{
    Tolerance tol;
    tol.Set(0.5);
    struct Case { double x; int result; double excess; };
    const Case cases[] = {{0.6, 2, 0.1}, {-0.7, 1, -0.2}, {0.5, 0, 0.0}, {-0.5, 0, 0.0}, {0.0, 0, 0.0}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so an excess left unwritten for an inside value would
        // show.
        double excess = 99.0;
        EXPECT_EQ(tol.IsOutsideTolerance(c.x, &excess), c.result) << c.x;
        EXPECT_NEAR(excess, c.excess, 1e-12) << c.x;
    }
    EXPECT_EQ(tol.IsOutsideTolerance(3.0, nullptr), 2);

    // Only the active limit counts.
    tol.SetHigh(0.5, 0);
    EXPECT_EQ(tol.IsOutsideTolerance(3.0, nullptr), 0);
    EXPECT_EQ(tol.IsOutsideTolerance(-3.0, nullptr), 1);
    tol.SetLow(-0.5, 0);
    EXPECT_FALSE(tol.IsActive());
    EXPECT_EQ(tol.IsOutsideTolerance(-3.0, nullptr), 0);
}

TEST(Tolerance, EvaluateKeepsCountsAndWorstValue)
{
    Tolerance tol;
    EXPECT_EQ(tol.GetSummary(), QStringLiteral("No Tolerance Set"));
    tol.Set(0.5);
    EXPECT_EQ(tol.Evaluate(0.1), 0.0);
    double worstValue = 0, worstExcess = 0;
    tol.GetStatistics(worstValue, worstExcess);
    EXPECT_EQ(worstValue, 0.1);  // follows the largest value while everything is inside
    EXPECT_NEAR(tol.Evaluate(0.6), 0.1, 1e-12);
    EXPECT_NEAR(tol.Evaluate(-0.7), -0.2, 1e-12);
    EXPECT_EQ(tol.Evaluate(0.45), 0.0);

    quint64 evaluated = 0, outside = 0;
    EXPECT_TRUE(tol.GetStatistics(evaluated, outside));
    EXPECT_EQ(evaluated, 4u);
    EXPECT_EQ(outside, 2u);
    tol.GetStatistics(worstValue, worstExcess);
    // The worst value is the one with the largest excess in size, whatever its sign: -0.7 is out
    // by 0.2 and replaces 0.6, out by 0.1. The 0.45 evaluated afterwards is inside and does not
    // displace it.
    EXPECT_EQ(worstValue, -0.7);
    EXPECT_NEAR(worstExcess, -0.2, 1e-12);
    EXPECT_EQ(tol.GetSummary(), QStringLiteral("Tolerance Active  -  2 of 4 Out of Tolerance"));

    // Assignment copies the band but not the statistics.
    Tolerance copy;
    copy = tol;
    EXPECT_TRUE(copy == tol);
    copy.GetStatistics(evaluated, outside);
    EXPECT_EQ(evaluated, 0u);

    tol.ResetStatistics();
    tol.GetStatistics(evaluated, outside);
    tol.GetStatistics(worstValue, worstExcess);
    EXPECT_EQ(evaluated + outside, 0u);
    EXPECT_EQ(worstValue, 0.0);
    EXPECT_EQ(worstExcess, 0.0);
}

TEST(Tolerance, AnnotationText)
{
    Tolerance tol;
    QString out = QStringLiteral("old");
    // The old text must be cleared even when there is nothing to print.
    EXPECT_EQ(tol.PrepareAnnotationString(QStringLiteral("Flatness"), out, 3), 0);  // nothing specified
    EXPECT_TRUE(out.isEmpty());

    tol.Set(-0.1, 0.2);
    EXPECT_EQ(tol.PrepareAnnotationString(QStringLiteral("Flatness"), out, 3), 1);
    EXPECT_EQ(out, QStringLiteral("Flatness -0.100, 0.200"));
    // A label that already ends in a space gets no second one.
    EXPECT_EQ(tol.PrepareAnnotationString(QStringLiteral("Flatness "), out, 3), 1);
    EXPECT_EQ(out, QStringLiteral("Flatness -0.100, 0.200"));

    // A symmetric band prints as its single half-width, without a sign.
    tol.Set(0.05);
    EXPECT_EQ(tol.PrepareAnnotationString(QStringLiteral("Flatness"), out, 3), 1);
    EXPECT_EQ(out, QStringLiteral("Flatness 0.050"));
    // Without a label there is no leading space either. The double nearest 0.05 lies slightly
    // above it, so one decimal gives 0.1.
    EXPECT_EQ(tol.PrepareAnnotationString(QString(), out, 1), 1);
    EXPECT_EQ(out, QStringLiteral("0.1"));
}

TEST(Tolerance, BandWidthAndUpdate)
{
    Tolerance tol;
    double w = -1;
    EXPECT_FALSE(tol.GetToleranceBandWidth(w));
    tol.Set(-0.1, 0.3);
    ASSERT_TRUE(tol.GetToleranceBandWidth(w));
    EXPECT_NEAR(w, 0.4, 1e-15);
    // An inactive limit counts as zero in the width, which leaves 0.3 - 0 although low still holds
    // -0.1.
    tol.SetLow(-0.1, 0);
    ASSERT_TRUE(tol.GetToleranceBandWidth(w));
    EXPECT_EQ(w, 0.3);

    tol.Set(0.1, 0.3);  // a low limit above zero is folded to -|low|
    // The return value tells whether anything changed, so repeating the call gives 0. Argument 0
    // only folds the low limit; argument 1 also makes the band symmetric, moving low from -0.1 to
    // -0.3 to match high.
    EXPECT_EQ(tol.UpdateTolValues(0), 1);
    EXPECT_EQ(tol.GetLow(), -0.1);
    EXPECT_EQ(tol.UpdateTolValues(0), 0);
    EXPECT_EQ(tol.UpdateTolValues(1), 1);
    EXPECT_EQ(tol.GetLow(), -0.3);
    EXPECT_TRUE(tol.IsSymmetric());

    tol.Scale(2.0);
    // Exact comparison works because doubling a double only changes its exponent.
    EXPECT_EQ(tol.GetHigh(), 0.6);
    EXPECT_EQ(tol.GetLow(), -0.6);
}

TEST(Tolerance, StoredForm)
{
    Tolerance tol;
    tol.Set(0.5);
    tol.SetLow(-0.5, 0);
    // Gives the object statistics before it is stored; the equality check after loading does not
    // look at them.
    tol.Evaluate(7.0);
    const QByteArray expected = MathBytes::Hex("00"
                                               "000000000000e03f"
                                               "01000000"
                                               "000000000000e0bf"
                                               "00000000");
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { tol.Serialize(ar); }), expected);

    Tolerance read;
    EXPECT_TRUE(MathBytes::Load(expected, [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_TRUE(read == tol);
    EXPECT_TRUE(read.IsHighActive());
    EXPECT_FALSE(read.IsLowActive());
}

} // namespace
