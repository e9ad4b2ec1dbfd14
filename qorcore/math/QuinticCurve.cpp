/*
 * Closed-form solution of the six end conditions: the start state gives c[0] to c[2], the end
 * state the rest.
 */
#include "qorcore/math/QuinticCurve.h"

IMPLEMENT_DYNCREATE(QuinticCurve, CObject)

void QuinticCurve::SolveCoef(double p0, double V0, double a0, double p1, double V1, double a1, double T)
{
    c[0] = p0;
    c[1] = V0;
    c[2] = a0 / 2.0;
    const double h = 2.0 * T * T * T;
    const double T2 = T * T;
    // A unit move in T = 1, at rest at both ends, gives 10, -15 and 6.
    c[3] = (20.0 * (p1 - p0) - (12.0 * V0 + 8.0 * V1) * T - (3.0 * a0 - a1) * T2) / h;
    c[4] = ((16.0 * V0 + 14.0 * V1) * T + 30.0 * (p0 - p1) + (3.0 * a0 - 2.0 * a1) * T2) / (h * T);
    c[5] = (12.0 * (p1 - p0) - (6.0 * V0 + 6.0 * V1) * T - (a0 - a1) * T2) / (h * T2);
}
