#pragma once
// Element-wise comparison of two transforms for the maths tests.
#include "qorcore/math/Transform.h"

#include <gtest/gtest.h>

inline void ExpectSameMatrix(const Transform& a, const Transform& b, double tol = 1e-12)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "m[" << i << "][" << j << "]";
}
