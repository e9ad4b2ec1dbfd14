#pragma once
// Self test that times the plain and the parallel matrix product on the same data; it always succeeds and reports
// the two times in its details.
#include "qorcore/foundation/UnitTest.h"

class TestQorMatrixSpeed : public UnitTest
{
public:
    int TestRun(CStringArray& details, QString& message) override;
};
