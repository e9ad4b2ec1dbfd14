#pragma once
// A quartic motion profile p(t) = c0 + c1 t + ... + c4 t^4, fitted to a start state (position, speed,
// acceleration) and two more conditions later on. Creatable by run-time class; it stores nothing.
#include "qorcore/math/PolynomialProfile.h"

class QuarticCurve : public PolynomialCurve<5>
{
    DECLARE_DYNCREATE(QuarticCurve)
public:
    QuarticCurve() = default;
    ~QuarticCurve() override = default;

    // p(0) = p0, p'(0) = V0, p''(0) = a0, p(t1) = p1, p(t2) = p2. The two positions come before the two times.
    // t1 and t2 must be distinct and non-zero.
    void SolveCoef(double p0, double V0, double a0, double p1, double p2, double t1, double t2);
    // p(0) = p0, p'(0) = V0, p''(0) = a0, p(t1) = p1, p'(t1) = V1; t1 must be non-zero.
    void SolveCoef(double p0, double V0, double a0, double p1, double V1, double t1);
};
