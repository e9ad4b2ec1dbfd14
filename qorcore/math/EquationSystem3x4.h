#pragma once
// Three linear equations in three unknowns, solved by Cramer's rule. The caller fills the coefficients (row by
// row) and the right-hand side directly.
class Vector;

class EquationSystem3x4
{
public:
    EquationSystem3x4() = default;
    virtual ~EquationSystem3x4() = default;

    // Writes the solution into out and returns 1; returns 0 (out unchanged) when |det| < 1e-6.
    int Cramer(Vector* out);
    // Determinant by the rule of Sarrus.
    double Det(const double m[3][3]) const;
    static void Copy(const double source[3][3], double destination[3][3]);

    double coefficients[3][3] = {};
    double rhs[3] = {};

private:
    double m_work[3][3] = {};
};
