/*
 * Stateless helpers that bring numbers into a usable form or range before other code relies on
 * them. Several change their argument in place through a pointer or reference, so the caller's old
 * value is gone afterwards. The angle functions share one scheme: a remainder for large values,
 * then single turns until the half-open range is met.
 */
#include "qorcore/foundation/NumericHelpers.h"

#include "geodane/NumericRoutines.h"
#include "qorcore/foundation/QorFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this size the angle is first brought near its range with an exact remainder: stepping by 360 from there
// would take too long, or never end where 360 is below the value's resolution.
constexpr double kStepwiseLimit = 36000.0;

} // namespace

double AdjustDoubleForRounding(const double& x)
{
    if (std::isnan(x))
        return x;
    return x < 0.0 ? x - 1e-15 : x + 1e-15;
}

double prec(double x, int digits)
{
    // A negative precision means the default of six decimals to the C library's printf.
    const int decimals = digits < 0 ? 6 : std::min(digits, 20);
    // The nudge decides exact halves: 0.125 at two decimals would print as 0.12, but
    // 0.125000000000001 prints as 0.13.
    const QString text = QorFormat(QStringLiteral("%.*lf"), decimals, AdjustDoubleForRounding(x));
    double value = 0.0;
    if (!QorReadDouble(text, value))
        return 0.0;
    return value;
}

double SafeSqrt(double x)
{
    return x < 0.0 ? 0.0 : std::sqrt(x);
}

double SafeACos(double x)
{
    // A computed cosine such as 1.0000000000000002 would otherwise make acos return NaN.
    if (x > 1.0)
        x = 1.0;
    else if (x < -1.0)
        x = -1.0;
    return std::acos(x);
}

void UnwrapAngle360(double* degrees)
{
    if (!std::isfinite(*degrees))
        return;
    // The remainder keeps the sign, so the loops below are still needed: -36370 becomes -10, then
    // 350.
    if (std::abs(*degrees) > kStepwiseLimit)
        *degrees = std::fmod(*degrees, 360.0);
    while (*degrees >= 360.0)
        *degrees -= 360.0;
    while (*degrees < 0.0)
        *degrees += 360.0;
}

void UnwrapAngle180(double* degrees)
{
    if (!std::isfinite(*degrees))
        return;
    if (std::abs(*degrees) > kStepwiseLimit)
        *degrees = std::fmod(*degrees, 360.0);
    // The upper bound is excluded, so 180 itself becomes -180, and 540 ends there too.
    while (*degrees >= 180.0)
        *degrees -= 360.0;
    while (*degrees < -180.0)
        *degrees += 360.0;
}

void UnwrapAngleByPreference(double* degrees, bool to360)
{
    if (to360)
        UnwrapAngle360(degrees);
    else
        UnwrapAngle180(degrees);
}

// With crossed limits the minimum wins for a value below it: 5 with limits 10 and 3 becomes 10.
bool EnforceLimits(int& value, int minimum, int maximum)
{
    if (value < minimum) {
        value = minimum;
        return true;
    }
    if (value > maximum) {
        value = maximum;
        return true;
    }
    return false;
}

void InitMatrix(double** rows, int rowCount, int columnCount)
{
    for (int i = 0; i < rowCount; ++i)
        std::fill(rows[i], rows[i] + std::max(columnCount, 0), -1.0);
}

int QuadraticFormula(double a, double b, double c, double& root1, double& root2)
{
    root1 = 0.0;
    root2 = 0.0;
    int count = 0;
    N_SolveQuadraticEq(a, b, c, &root1, &root2, &count);
    return count;
}

void AddDWordComponents(DWORD* value, WORD low, WORD high)
{
    // The cast back to 16 bits drops the carry: adding low 1 to 0x0001FFFF gives 0x00010000, with
    // the high half untouched.
    const WORD newLow = WORD(WORD(*value & 0xFFFFu) + low);
    const WORD newHigh = WORD(WORD(*value >> 16) + high);
    *value = (DWORD(newHigh) << 16) | newLow;
}

void ExtractHoursAndMinsFromTimeSpan(const CTimeSpan& span, INT64& hours, INT64& minutes)
{
    const INT64 seconds = span.GetTotalSeconds();
    // 3725 seconds give 1 hour and 2 minutes; the last 5 seconds are dropped.
    hours = seconds / 3600;
    minutes = (seconds % 3600) / 60;
}
