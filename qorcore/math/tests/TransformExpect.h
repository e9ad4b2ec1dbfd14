/*
 * Compares vectors and transforms within an absolute tolerance, reporting each mismatch without
 * ending the test.
 */
#pragma once
// Element-wise comparisons of vectors and transforms for the maths tests.
#include "qorcore/math/Transform.h"

#include <gtest/gtest.h>

inline void ExpectNearVector(const Vector& got, const Vector& expected, double tol = 1e-12)
{
    EXPECT_NEAR(got.x, expected.x, tol);
    EXPECT_NEAR(got.y, expected.y, tol);
    EXPECT_NEAR(got.z, expected.z, tol);
}

// Row 3 is compared too, and a tolerance of 0 demands equal elements.
inline void ExpectSameMatrix(const Transform& a, const Transform& b, double tol = 1e-12)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "m[" << i << "][" << j << "]";
}
