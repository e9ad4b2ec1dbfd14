#pragma once
// What the quartic and quintic motion profiles share: a position polynomial p(t) = sum c[i] t^i of a fixed
// degree, its first two derivatives, and the largest absolute speed or acceleration over evenly spaced samples.
#include "platform/CObject.h"

#include <cstddef>

namespace PolynomialProfile {

// p(t) (derivative 0), p'(t) (1) or p''(t) (2) of the polynomial with count coefficients, lowest degree first.
double Evaluate(const double* c, std::size_t count, double t, int derivative);

// The largest |p^(derivative)(t)| at the samples t = 0, T/(n - 1), 2T/(n - 1), ..., T; one sample (n = 1) is t = 0
// alone and none (n <= 0) gives 0.
double SampledAbsMax(const double* c, std::size_t count, double T, int n, int derivative);

} // namespace PolynomialProfile

// The coefficients c0..c(Count - 1), all 0 until a fit sets them, and what can be read from them.
template <std::size_t Count>
class PolynomialCurve : public CObject
{
public:
    double GetPoint(double t) const { return PolynomialProfile::Evaluate(c, Count, t, 0); }
    double GetVelocity(double t) const { return PolynomialProfile::Evaluate(c, Count, t, 1); }
    double GetAcceleration(double t) const { return PolynomialProfile::Evaluate(c, Count, t, 2); }
    // The largest |p'| or |p''| at n samples evenly spaced from 0 to T; 0 for no samples.
    double MaxVelocity(double T, int n) const { return PolynomialProfile::SampledAbsMax(c, Count, T, n, 1); }
    double MaxAcceleration(double T, int n) const { return PolynomialProfile::SampledAbsMax(c, Count, T, n, 2); }

    double c[Count] = {};
};
