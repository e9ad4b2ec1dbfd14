/*
 * Checks how chart axis limits and tick spacing are rounded to 1, 2 or 5 times a power of ten.
 * NiceNum does the rounding of one number, and Calculate turns the data limits and the tick limit
 * into an axis.
 */
#include "qorcore/math/NiceChartAxisScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NiceChartAxisScale, RoundNumbers)
{
    struct Case
    {
        double x;
        bool round;
        double nice;
    };
    // With true the number goes to a nearby nice value, so 14.3 becomes 10; with false it goes up,
    // so 2.01 becomes 5. Zero and negative input, which have no logarithm, give 0.
    for (const Case& k : { Case{ 1.43, true, 1 }, Case{ 1.5, true, 2 }, Case{ 96.7, false, 100 },
                           Case{ 14.3, true, 10 }, Case{ 0.3, true, 0.5 }, Case{ 0.3, false, 0.5 },
                           Case{ 2.0, false, 2 }, Case{ 2.01, false, 5 }, Case{ 7e-4, true, 1e-3 },
                           Case{ 0.0, true, 0 }, Case{ -4.0, false, 0 } })
        EXPECT_DOUBLE_EQ(NiceChartAxisScale::NiceNum(k.x, k.round), k.nice) << k.x << " " << k.round;
}

TEST(NiceChartAxisScale, AxesForData)
{
    struct Case
    {
        double minimum, maximum, ticks;
        double range, spacing, niceMinimum, niceMaximum;
        int intervals;
    };
    // For -3.7 to 12.2 with 5 ticks, the span 15.9 goes up to 20 and 20 / (5 - 1) gives spacing 5.
    // The limits move outwards to multiples of 5, -5 and 15, which makes 4 intervals.
    for (const Case& k : {
             Case{ 0, 10, 8, 10, 1, 0, 10, 10 },
             Case{ 0.3, 97, 8, 100, 10, 0, 100, 10 },
             Case{ -3.7, 12.2, 5, 20, 5, -5, 15, 4 },
             Case{ 0, 10, 1, 10, 10, 0, 10, 1 },
             Case{ 0, 0.3, 4, 0.5, 0.2, 0, 0.4, 2 },
             // No range at all: finite limits at the data, no ticks to space.
             Case{ 5, 5, 8, 0, 0, 5, 5, 0 },
         }) {
        NiceChartAxisScale axis;
        axis.minimum = k.minimum;
        axis.maximum = k.maximum;
        axis.maxTicks = k.ticks;
        axis.Calculate();
        EXPECT_DOUBLE_EQ(axis.range, k.range) << k.minimum << ".." << k.maximum;
        EXPECT_DOUBLE_EQ(axis.tickSpacing, k.spacing) << k.minimum << ".." << k.maximum;
        EXPECT_DOUBLE_EQ(axis.niceMinimum, k.niceMinimum) << k.minimum << ".." << k.maximum;
        EXPECT_DOUBLE_EQ(axis.niceMaximum, k.niceMaximum) << k.minimum << ".." << k.maximum;
        EXPECT_EQ(axis.numberOfIntervals, k.intervals) << k.minimum << ".." << k.maximum;

        const NiceChartAxisScale copy(axis);
        EXPECT_EQ(copy.niceMaximum, axis.niceMaximum);
        EXPECT_EQ(copy.numberOfIntervals, axis.numberOfIntervals);
        EXPECT_EQ(copy.maxTicks, axis.maxTicks);
    }
}

} // namespace
