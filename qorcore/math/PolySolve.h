#pragma once
// Real roots of a polynomial c0 + c1 x + c2 x^2 + ... given lowest degree first. PolySolve finds one root by
// Newton's iteration from a start value, each step kept within a lower and an upper limit; CubicPolySolve finds
// the roots of a cubic (or of a lower degree when leading coefficients are 0) in closed form.
#include "platform/CObject.h"
#include "qorcore/math/DoubleArray.h"

class PolySolve : public CObject
{
public:
    PolySolve() = default;
    ~PolySolve() override;
    PolySolve(const PolySolve&) = delete;
    PolySolve& operator=(const PolySolve&) = delete;

    // 1 with *root (when given) set on convergence: |p(x)| below the tolerance, or a step whose size times the
    // slope is below it. 0 with *root untouched when there are fewer than two coefficients, when the slope becomes
    // too small to step from, or when the iteration limit is used up. A step cut short by a limit never counts as
    // converged.
    virtual int Solve(double* root);
    virtual void SetParams(const double& start, const double& upper, const double& lower, const double& tolerance,
                           int iterations);

    DoubleArray coefficients;
    double startValue = 0.0;
    double upperLimit = 1e9;
    double lowerLimit = -1e9;
    double tolerance = 1e-6;
    int iterationLimit = 500;
};

class CubicPolySolve : public PolySolve
{
public:
    // Reads coefficients 0 to 3 (missing ones count as 0). 1 with *root (when given) set to the real root within
    // the lower and upper limits that lies closest to the start value; 0 with *root untouched when there is no
    // such root (all roots complex, outside the limits, or a polynomial with no roots at all).
    int Solve(double* root) override;
};
