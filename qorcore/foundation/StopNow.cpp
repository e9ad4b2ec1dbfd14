/*
 * Defines the single process-wide cancel flag, starting at zero, not cancelled.
 */
#include "qorcore/foundation/StopNow.h"

std::atomic<int> StopNow{ 0 };
