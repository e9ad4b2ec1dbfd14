#include "qorcore/math/PolySolve.h"

#include "qorcore/foundation/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

PolySolve::~PolySolve()
{
    coefficients.RemoveAll();
}

void PolySolve::SetParams(const double& start, const double& upper, const double& lower, const double& tol,
                          int iterations)
{
    startValue = start;
    upperLimit = upper;
    lowerLimit = lower;
    tolerance = tol;
    iterationLimit = iterations;
}

int PolySolve::Solve(double* root)
{
    const std::vector<double>& c = coefficients.values();
    if (c.size() < 2)
        return 0;
    double x = startValue;
    bool converged = false;
    for (int iteration = 0; iteration < iterationLimit; ++iteration) {
        // Value and slope in one Horner pass from the highest coefficient down.
        double p = c.back();
        double slope = 0.0;
        for (std::size_t i = c.size() - 1; i-- > 0;) {
            slope = slope * x + p;
            p = p * x + c[i];
        }
        if (std::abs(p) < tolerance) {
            converged = true;
            break;
        }
        if (std::abs(slope) < 1e-8)
            return 0;
        const double step = x - p / slope;
        const double next = std::clamp(step, lowerLimit, upperLimit);
        // A step cut short by a limit says nothing about nearness to a root: pinned at a limit it would be 0.
        const bool small = next == step && std::abs(slope * (next - x)) < tolerance;
        x = next;
        if (small) {
            converged = true;
            break;
        }
    }
    if (!converged)
        return 0;
    if (root)
        *root = x;
    return 1;
}

namespace {

// The real roots of x^3 + a x^2 + b x + c (a repeated root may appear more than once).
std::vector<double> MonicCubicRoots(double a, double b, double c)
{
    // x = t - a/3 gives the depressed cubic t^3 + p t + q.
    const double shift = a / 3.0;
    const double p = b - a * a / 3.0;
    const double q = 2.0 * a * a * a / 27.0 - a * b / 3.0 + c;
    double discriminant = q * q / 4.0 + p * p * p / 27.0;
    // A repeated root makes the discriminant 0, which rounding turns into a tiny value of either sign; a tiny
    // positive one would lose the repeated root, so values at rounding level count as 0.
    if (std::abs(discriminant) <= 1e-12 * (q * q / 4.0 + std::abs(p * p * p) / 27.0))
        discriminant = 0.0;
    std::vector<double> t;
    if (p == 0.0) {
        t.push_back(std::cbrt(-q));
    } else if (discriminant > 0.0) {
        const double s = std::sqrt(discriminant);
        t.push_back(std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s));
    } else {
        // Three real roots (p < 0 here): the trigonometric form, free of complex intermediate values.
        const double r = 2.0 * std::sqrt(-p / 3.0);
        const double angle = std::acos(std::clamp(3.0 * q / (p * r), -1.0, 1.0)) / 3.0;
        for (int k = 0; k < 3; ++k)
            t.push_back(r * std::cos(angle - 2.0 * std::numbers::pi * k / 3.0));
    }
    std::vector<double> roots;
    for (const double depressed : t) {
        double x = depressed - shift;
        // One Newton step removes most of the rounding of the closed form. It is kept only when it brings the value
        // closer to 0: near a repeated root the slope vanishes and the step is mostly rounding.
        const auto valueAt = [&](double v) { return ((v + a) * v + b) * v + c; };
        const double slope = (3.0 * x + 2.0 * a) * x + b;
        if (slope != 0.0) {
            const double polished = x - valueAt(x) / slope;
            if (std::abs(valueAt(polished)) < std::abs(valueAt(x)))
                x = polished;
        }
        roots.push_back(x);
    }
    return roots;
}

} // namespace

int CubicPolySolve::Solve(double* root)
{
    const std::vector<double>& values = coefficients.values();
    double k[4] = {};
    for (std::size_t i = 0; i < 4 && i < values.size(); ++i)
        k[i] = values[i];

    std::vector<double> roots;
    if (k[3] != 0.0) {
        roots = MonicCubicRoots(k[2] / k[3], k[1] / k[3], k[0] / k[3]);
    } else {
        // A leading zero leaves a quadratic, linear or constant polynomial.
        double r1 = 0.0;
        double r2 = 0.0;
        const int count = QuadraticFormula(k[2], k[1], k[0], r1, r2);
        if (count >= 1)
            roots.push_back(r1);
        if (count == 2)
            roots.push_back(r2);
    }

    bool found = false;
    double best = 0.0;
    for (const double r : roots) {
        if (!std::isfinite(r) || r < lowerLimit || r > upperLimit)
            continue;
        if (!found || std::abs(r - startValue) < std::abs(best - startValue)) {
            best = r;
            found = true;
        }
    }
    if (!found)
        return 0;
    if (root)
        *root = best;
    return 1;
}
