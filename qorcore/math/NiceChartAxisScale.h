#pragma once
// Chooses the limits and tick spacing of a chart axis: round numbers (1, 2 or 5 times a power of ten) for the
// spacing, and limits on whole multiples of it that enclose the data's minimum and maximum.
#include "platform/CObject.h"

class NiceChartAxisScale : public CObject
{
public:
    NiceChartAxisScale() = default;
    NiceChartAxisScale(const NiceChartAxisScale& other);
    NiceChartAxisScale& operator=(const NiceChartAxisScale& other);
    ~NiceChartAxisScale() override = default;

    // A round number near x: with round, the nearest of 1, 2, 5, 10 times the power of ten; without, the first of
    // them not below x's mantissa. 0 when x is not a positive finite number, which has no power of ten.
    static double NiceNum(double x, bool round);
    // From minimum, maximum and the maximum number of ticks: range, tick spacing, nice limits and intervals. Data
    // with no positive range (minimum = maximum) gets spacing 0, the data's own limits and 0 intervals.
    void Calculate();

    double minimum = 0.0;
    double maximum = 10.0;
    double maxTicks = 8.0;
    double tickSpacing = 0.0;
    double range = 0.0;
    double niceMinimum = 0.0;
    double niceMaximum = 0.0;
    int numberOfIntervals = 8;
};
