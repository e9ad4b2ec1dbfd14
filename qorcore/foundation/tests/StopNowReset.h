#pragma once
// Clears the process-wide stop request when a test ends, so a test that raised it leaves none behind.
#include "qorcore/foundation/StopNow.h"

struct StopNowReset
{
    ~StopNowReset() { StopNow.store(0); }
};
