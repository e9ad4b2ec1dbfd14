#pragma once
// A quintic motion profile p(t) = c0 + c1 t + ... + c5 t^5 that meets a given position, speed and acceleration
// both at t = 0 and at t = T. Creatable by run-time class; it stores nothing.
#include "qorcore/math/PolynomialProfile.h"

class QuinticCurve : public PolynomialCurve<6>
{
    DECLARE_DYNCREATE(QuinticCurve)
public:
    QuinticCurve() = default;
    ~QuinticCurve() override = default;

    // Start state p0, V0, a0 at 0 and end state p1, V1, a1 at T (non-zero).
    void SolveCoef(double p0, double V0, double a0, double p1, double V1, double a1, double T);
};
