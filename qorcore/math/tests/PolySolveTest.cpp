/*
 * Checks the iterative polynomial root finder and its closed-form cubic variant against
 * polynomials with known roots. Most cases are table rows: a shared template builds a fresh solver
 * per row, loads the coefficients, sets the start value and compares both the return code and the
 * root. Search limits are not part of a row, so the tests about limits drive a solver by hand.
 * Rows that expect a return of 0 also expect the caller's variable to keep its old value.
 */
#include "qorcore/math/PolySolve.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The lowest power comes first, so { -4, 0, 1 } means x^2 - 4. Add appends, hence the removal of
// earlier coefficients.
void SetCoefficients(PolySolve& solver, std::initializer_list<double> lowestFirst)
{
    solver.coefficients.RemoveAll();
    for (const double c : lowestFirst)
        solver.coefficients.Add(c);
}

struct RootCase
{
    const char* what;
    // A view, not a copy: the numbers live until the end of the full expression that builds the
    // table, so a row must not be kept beyond the ExpectRoots call.
    std::initializer_list<double> coefficients;
    double start;
    int result;
    double root;
    // Zero demands an exact match; the failing rows use it to show that 123 was not overwritten.
    double tolerance;
};

const double untouched = 123.0;

template <class Solver>
void ExpectRoots(std::initializer_list<RootCase> cases)
{
    for (const RootCase& k : cases) {
        Solver solver;
        SetCoefficients(solver, k.coefficients);
        solver.startValue = k.start;
        double root = untouched;
        EXPECT_EQ(solver.Solve(&root), k.result) << k.what;
        EXPECT_NEAR(root, k.root, k.tolerance) << k.what;
    }
}

TEST(PolySolve, NewtonFindsKnownRootsAndReportsFailure)
{
    // For x^2 + 1 at 1, value and slope are both 2, so the first Newton step lands on 0, where the
    // slope vanishes. From 0.5 it goes to 0.5 - 1.25 / 1 = -0.75 and on without a real root to
    // settle on.
    ExpectRoots<PolySolve>({
             RootCase{ "x^2 - 4", { -4, 0, 1 }, 1.0, 1, 2.0, 1e-7 },
             RootCase{ "x^2 - 4 from the left", { -4, 0, 1 }, -0.5, 1, -2.0, 1e-7 },
             RootCase{ "leading zeros", { -4, 0, 1, 0, 0 }, 1.0, 1, 2.0, 1e-7 },
             // Newton slows to a linear pace at a double root and stops once |p| is below the tolerance.
             RootCase{ "(x - 1)^2 (x + 2)", { 2, -3, 0, 1 }, 0.0, 1, 1.0, 1e-3 },
             RootCase{ "x^2 + 1: flat at 0", { 1, 0, 1 }, 1.0, 0, untouched, 0 },
             RootCase{ "x^2 + 1: no convergence", { 1, 0, 1 }, 0.5, 0, untouched, 0 },
             RootCase{ "a constant", { 3 }, 0.0, 0, untouched, 0 },
         });
}

TEST(PolySolve, StepsPinnedAtALimitAreNotConvergence)
{
    // The root 5 lies beyond the upper limit 3: every step is cut back to 3, a step of zero length there.
    PolySolve solver;
    SetCoefficients(solver, { -5, 1 });
    // The upper limit is passed before the lower one.
    solver.SetParams(0.0, 3.0, -3.0, 1e-6, 50);
    double root = -1.0;
    EXPECT_EQ(solver.Solve(&root), 0);
    EXPECT_EQ(root, -1.0);

    // With 5 inside the limits the same solver succeeds; the polynomial is linear, so one
    // unclipped step reaches the root.
    solver.SetParams(0.0, 6.0, -3.0, 1e-6, 50);
    EXPECT_EQ(solver.Solve(&root), 1);
    EXPECT_NEAR(root, 5.0, 1e-12);
}

TEST(PolySolve, CubicInClosedForm)
{
    // Here the start value selects among the real roots: -5 picks 1 out of 1, 2 and 3. Repeated
    // roots get a looser tolerance because small rounding errors in the coefficients move them
    // much further than simple roots.
    ExpectRoots<CubicPolySolve>({
             RootCase{ "three roots, nearest 2.2", { -6, 11, -6, 1 }, 2.2, 1, 2.0, 1e-12 },
             RootCase{ "three roots, nearest 10", { -6, 11, -6, 1 }, 10.0, 1, 3.0, 1e-12 },
             RootCase{ "scaled and negative", { 12, -22, 12, -2 }, -5.0, 1, 1.0, 1e-12 },
             RootCase{ "double root (x - 1)^2 (x - 3)", { -3, 7, -5, 1 }, 0.0, 1, 1.0, 1e-7 },
             RootCase{ "triple root (x - 2)^3", { -8, 12, -6, 1 }, 0.0, 1, 2.0, 1e-7 },
             RootCase{ "complex pair (x - 1)(x^2 + 1)", { -1, 1, -1, 1 }, -4.0, 1, 1.0, 1e-12 },
             RootCase{ "leading zero: quadratic", { -4, 0, 1, 0 }, -1.0, 1, -2.0, 1e-12 },
             RootCase{ "leading zeros: linear", { 3, 2 }, 0.0, 1, -1.5, 1e-15 },
             RootCase{ "complex pair only", { 1, 0, 1, 0 }, 0.0, 0, untouched, 0 },
             RootCase{ "no roots at all", { 2 }, 0.0, 0, untouched, 0 },
         });

    // Roots outside the limits do not count.
    CubicPolySolve limited;
    SetCoefficients(limited, { -6, 11, -6, 1 });
    // The window 1.5 to 2.5 leaves only the root 2, although 1 is nearer to the start value 0. The
    // later window, -9 to 0.5, excludes all three roots.
    limited.SetParams(0.0, 2.5, 1.5, 1e-6, 500);
    double root = 0.0;
    EXPECT_EQ(limited.Solve(&root), 1);
    EXPECT_NEAR(root, 2.0, 1e-12);
    limited.SetParams(0.0, 0.5, -9.0, 1e-6, 500);
    EXPECT_EQ(limited.Solve(&root), 0);
}

} // namespace
