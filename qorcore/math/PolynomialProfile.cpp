#include "qorcore/math/PolynomialProfile.h"

#include <cmath>

namespace PolynomialProfile {

double Evaluate(const double* c, std::size_t count, double t, int derivative)
{
    double value = 0.0;
    for (std::size_t i = count; i-- > std::size_t(derivative);) {
        // The coefficient of t^(i - derivative) in the derivative: c[i] * i * (i - 1) * ...
        double factor = 1.0;
        for (int d = 0; d < derivative; ++d)
            factor *= double(i - std::size_t(d));
        value = value * t + factor * c[i];
    }
    return value;
}

double SampledAbsMax(const double* c, std::size_t count, double T, int n, int derivative)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        // Computed from the index, not by adding steps, so that the last sample is T itself; a single sample
        // stays at 0 instead of dividing by zero.
        const double t = n > 1 ? T * double(i) / double(n - 1) : 0.0;
        const double v = std::abs(Evaluate(c, count, t, derivative));
        if (v >= largest)
            largest = v;
    }
    return largest;
}

} // namespace PolynomialProfile
