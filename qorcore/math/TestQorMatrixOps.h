#pragma once
// Self test of the dense matrix: the size rule of the product, one product value and the transpose.
#include "qorcore/foundation/UnitTest.h"

class TestQorMatrixOps : public UnitTest
{
public:
    int TestRun(CStringArray& details, QString& message) override;
};
