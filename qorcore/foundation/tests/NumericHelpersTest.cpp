/*
 * Pins down the results of the numeric helpers at their edges: rounding, domain errors, angle
 * wrapping, limits, packed words, time spans and quadratic roots. The tests call free functions on
 * literal values and share no state. Many comparisons are exact, so a change in the last bit of a
 * result can fail them.
 */
#include "qorcore/foundation/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumericHelpersTest, RoundingThroughText)
{
    EXPECT_EQ(AdjustDoubleForRounding(0.0), 1e-15);
    // The nudge moves away from zero, and 0.0 itself counts as positive.
    EXPECT_EQ(AdjustDoubleForRounding(-2.0), -2.0 - 1e-15);
    EXPECT_TRUE(std::isnan(AdjustDoubleForRounding(std::nan(""))));
    EXPECT_EQ(prec(2.675, 2), 2.68) << "2.675 is stored just below; the nudge rounds it up as printed";
    EXPECT_EQ(prec(-2.675, 2), -2.68);
    EXPECT_EQ(prec(1.23456, 0), 1.0);
    EXPECT_EQ(prec(0.1234567, 30), prec(0.1234567, 20)) << "at most 20 decimals";
    EXPECT_TRUE(std::isnan(prec(std::nan(""), 3))) << "\"nan\" reads back as itself";
}

TEST(NumericHelpersTest, GuardedSquareRootAndArcCosine)
{
    EXPECT_EQ(SafeSqrt(-1e-18), 0.0);
    EXPECT_EQ(SafeSqrt(9.0), 3.0);
    EXPECT_TRUE(std::isnan(SafeSqrt(std::nan(""))));
    // Arguments outside -1 to 1 are pulled to the nearer end, where plain acos would return NaN:
    // -1.2 becomes -1 and gives pi.
    EXPECT_EQ(SafeACos(1.0000000001), 0.0);
    EXPECT_EQ(SafeACos(-1.2), M_PI);
    EXPECT_EQ(SafeACos(0.5), std::acos(0.5));
}

TEST(NumericHelpersTest, AngleRanges)
{
    struct Case
    {
        double in, to360, to180;
    };
    // The first range includes 0 but not 360, the second -180 but not 180, so 180 turns into -180.
    // For example 725 - 2 * 360 = 5, and -190 + 360 = 170.
    const Case cases[] = {
        {360, 0, 0},       {-0.5, 359.5, -0.5}, {180, 180, -180}, {-180, 180, -180},
        {725, 5, 5},       {-190, 170, 170},    {0, 0, 0},        {3.6e9 + 90, 90, 90},
    };
    for (const Case& c : cases) {
        double a = c.in;
        UnwrapAngle360(&a);
        EXPECT_EQ(a, c.to360) << c.in;
        double b = c.in;
        UnwrapAngle180(&b);
        EXPECT_EQ(b, c.to180) << c.in;
        double p = c.in;
        // Passing false selects the same range as UnwrapAngle180.
        UnwrapAngleByPreference(&p, false);
        EXPECT_EQ(p, c.to180) << c.in;
    }
    // Values far beyond any turn count and infinities end without hanging.
    double huge = 1e300;
    UnwrapAngle360(&huge);
    // Doubles near 1e300 lie much further apart than 360, so only the range of the result is
    // checked.
    EXPECT_GE(huge, 0.0);
    EXPECT_LT(huge, 360.0);
    double infinite = std::numeric_limits<double>::infinity();
    UnwrapAngle180(&infinite);
    EXPECT_TRUE(std::isinf(infinite));
}

TEST(NumericHelpersTest, IntegerAndTimeChores)
{
    int v = -5;
    EXPECT_TRUE(EnforceLimits(v, 10, 0)) << "minimum above maximum: the minimum is tested first";
    EXPECT_EQ(v, 10);
    v = 50;
    EXPECT_TRUE(EnforceLimits(v, 0, 20));
    EXPECT_EQ(v, 20);
    // The limits are inclusive, and the return value tells whether v had to be changed.
    EXPECT_FALSE(EnforceLimits(v, 0, 20));

    DWORD word = 65535;
    AddDWordComponents(&word, 1, 0);
    EXPECT_EQ(word, 0u) << "the carry out of the low half is lost";
    word = 0xFFFF0001u;
    // The halves are added separately: 1 + 2 = 3 below, and 0xFFFF + 3 wraps to 2 above.
    AddDWordComponents(&word, 2, 3);
    EXPECT_EQ(word, 0x00020003u);

    INT64 hours = -1, minutes = -1;
    // Hours are the total of the span, 27 and not 3 after a full day, and the 59 seconds are
    // dropped without rounding.
    ExtractHoursAndMinsFromTimeSpan(CTimeSpan(0, 27, 45, 59), hours, minutes);
    EXPECT_EQ(hours, 27);
    EXPECT_EQ(minutes, 45);

    double r0[2], r1[2];
    double* rows[2] = {r0, r1};
    InitMatrix(rows, 2, 2);
    EXPECT_EQ(r1[1], -1.0);
}

TEST(NumericHelpersTest, QuadraticFormulaReturnsTheRootCount)
{
    double r1 = 7, r2 = 7;
    // The discriminant is 9 - 8 = 1, so the roots are (3 - 1) / 2 and (3 + 1) / 2, the smaller one
    // first.
    EXPECT_EQ(QuadraticFormula(1, -3, 2, r1, r2), 2);
    EXPECT_EQ(r1, 1.0);
    EXPECT_EQ(r2, 2.0);
    // Here the discriminant is -4: no real root, and both outputs are set to 0 instead of keeping
    // their old values.
    EXPECT_EQ(QuadraticFormula(1, 0, 1, r1, r2), 0);
    EXPECT_EQ(r1, 0.0);
    EXPECT_EQ(r2, 0.0);
}
