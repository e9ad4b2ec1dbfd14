/*
 * Solves the system by replacing one coefficient column at a time with rhs and dividing the
 * determinants. The caller's coefficients and rhs stay unchanged; m_work is scratch space, so one
 * object cannot serve two solves at once.
 */
#include "qorcore/math/EquationSystem3x4.h"

#include "qorcore/math/Vector.h"

#include <cmath>

double EquationSystem3x4::Det(const double m[3][3]) const
{
    return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
           (m[0][2] * m[1][1] * m[2][0] + m[0][1] * m[1][0] * m[2][2] + m[0][0] * m[1][2] * m[2][1]);
}

void EquationSystem3x4::Copy(const double source[3][3], double destination[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            destination[r][c] = source[r][c];
}

int EquationSystem3x4::Cramer(Vector* out)
{
    const double d = Det(coefficients);
    if (std::abs(d) < 1e-6)
        return 0;
    double solution[3];
    for (int k = 0; k < 3; ++k) {
        // A fresh copy each pass restores the column replaced in the previous one.
        Copy(coefficients, m_work);
        for (int r = 0; r < 3; ++r)
            m_work[r][k] = rhs[r];
        solution[k] = Det(m_work) / d;
    }
    if (out)
        *out = Vector(solution[0], solution[1], solution[2]);
    return 1;
}
