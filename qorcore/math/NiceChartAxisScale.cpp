#include "qorcore/math/NiceChartAxisScale.h"

#include <cmath>

NiceChartAxisScale::NiceChartAxisScale(const NiceChartAxisScale& other) : CObject()
{
    *this = other;
}

NiceChartAxisScale& NiceChartAxisScale::operator=(const NiceChartAxisScale& other)
{
    minimum = other.minimum;
    maximum = other.maximum;
    maxTicks = other.maxTicks;
    tickSpacing = other.tickSpacing;
    range = other.range;
    niceMinimum = other.niceMinimum;
    niceMaximum = other.niceMaximum;
    numberOfIntervals = other.numberOfIntervals;
    return *this;
}

double NiceChartAxisScale::NiceNum(double x, bool round)
{
    if (!(x > 0.0) || !std::isfinite(x))
        return 0.0;
    const double exponent = std::floor(std::log10(x));
    const double power = std::pow(10.0, exponent);
    double fraction = x / power;
    // 0.3 / 0.1 is 2.9999999999999996 in doubles: a mantissa that is a whole number up to rounding is taken as
    // that number, so that the boundaries 1, 2, 3, 5 and 7 fall where they are written.
    if (std::abs(fraction - std::round(fraction)) < 1e-9)
        fraction = std::round(fraction);
    double nice = 10.0;
    if (round) {
        if (fraction < 1.5)
            nice = 1.0;
        else if (fraction < 3.0)
            nice = 2.0;
        else if (fraction < 7.0)
            nice = 5.0;
    } else {
        if (fraction <= 1.0)
            nice = 1.0;
        else if (fraction <= 2.0)
            nice = 2.0;
        else if (fraction <= 5.0)
            nice = 5.0;
    }
    return nice * power;
}

void NiceChartAxisScale::Calculate()
{
    range = NiceNum(maximum - minimum, false);
    tickSpacing = maxTicks == 1.0 ? NiceNum(range, true) : NiceNum(range / (maxTicks - 1.0), true);
    if (tickSpacing == 0.0) {
        niceMinimum = minimum;
        niceMaximum = maximum;
        numberOfIntervals = 0;
        return;
    }
    niceMinimum = std::floor(minimum / tickSpacing) * tickSpacing;
    niceMaximum = std::ceil(maximum / tickSpacing) * tickSpacing;
    // Both limits are whole multiples of the spacing, so the quotient is a whole number up to rounding; rounding
    // it (instead of truncating) keeps 4.9999999 intervals from becoming 4.
    numberOfIntervals = int(std::lround((niceMaximum - niceMinimum) / tickSpacing));
}
