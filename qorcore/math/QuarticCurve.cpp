/*
 * The start state fixes the three lowest coefficients directly, and the two later conditions give
 * two linear equations for c[3] and c[4], solved in closed form with c[4] first.
 */
#include "qorcore/math/QuarticCurve.h"

#include "qorcore/math/PolynomialProfile.h"

IMPLEMENT_DYNCREATE(QuarticCurve, CObject)

void QuarticCurve::SolveCoef(double p0, double V0, double a0, double p1, double p2, double t1, double t2)
{
    c[0] = p0;
    c[1] = V0;
    c[2] = a0 / 2.0;
    const double m = c[0] + c[1] * t1 + c[2] * t1 * t1;
    const double t1Cubed = t1 * t1 * t1;
    const double t2Cubed = t2 * t2 * t2;
    // Eliminates c[3] between the two position equations; m is the known quadratic part at t1.
    c[4] = (p2 - (c[0] + c[1] * t2 + c[2] * t2 * t2) - t2Cubed * p1 / t1Cubed + t2Cubed * m / t1Cubed)
           / (t2Cubed * t2 - t2Cubed * t1);
    c[3] = (p1 - m - c[4] * t1Cubed * t1) / t1Cubed;
}

void QuarticCurve::SolveCoef(double p0, double V0, double a0, double p1, double V1, double t1)
{
    c[0] = p0;
    c[1] = V0;
    c[2] = a0 / 2.0;
    const double g = c[1] + 2.0 * c[2] * t1;
    const double t1Squared = t1 * t1;
    // Moving from 0 to 1 in unit time, at rest at both ends, gives c[4] = -3 and c[3] = 4.
    c[4] = (p1 - (c[0] + c[1] * t1 + c[2] * t1Squared) + (g - V1) * t1 / 3.0) / (-t1Squared * t1Squared / 3.0);
    c[3] = (V1 - (4.0 * c[4] * t1Squared * t1 + g)) / (3.0 * t1Squared);
}
