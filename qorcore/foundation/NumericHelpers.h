#pragma once
// Small numeric helpers used across the system: rounding before comparison or display, guards for the standard
// maths functions against values just outside their domain, angle ranges, and a few integer and time chores.
#include "platform/CTime.h"
#include "platform/Types.h"

// NaN unchanged; x - 1e-15 for negative x, x + 1e-15 otherwise (zero included), so that a value that prints as a
// half rounds away from zero.
double AdjustDoubleForRounding(const double& x);
// x rounded to the given number of decimals (at most 20) by printing and reading back; 0 when unreadable.
double prec(double x, int digits);
// 0 for negative x.
double SafeSqrt(double x);
// The arc cosine in radians of x clamped to [-1, 1].
double SafeACos(double x);
// Into [0, 360) and [-180, 180). Infinite or NaN angles are left as they are.
void UnwrapAngle360(double* degrees);
void UnwrapAngle180(double* degrees);
void UnwrapAngleByPreference(double* degrees, bool to360);
// Clamps value to [minimum, maximum], the minimum tested first; true when it changed.
bool EnforceLimits(int& value, int minimum, int maximum);
// Every element of the row-pointer matrix set to -1.
void InitMatrix(double** rows, int rowCount, int columnCount);
// The real roots of a x^2 + b x + c = 0 and their count (see N_SolveQuadraticEq); roots not found are 0.
int QuadraticFormula(double a, double b, double c, double& root1, double& root2);
// Adds low to the low 16 bits and high to the high 16 bits, each half wrapping on its own.
void AddDWordComponents(DWORD* value, WORD low, WORD high);
// Whole hours, and the minutes left over, of a time span.
void ExtractHoursAndMinsFromTimeSpan(const CTimeSpan& span, INT64& hours, INT64& minutes);
