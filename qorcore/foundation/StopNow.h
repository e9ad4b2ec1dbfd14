#pragma once
// The process-wide cancel flag shared by every long operation: set by Cancel buttons, cleared when an operation
// that the user started begins, and polled by loops, waits and retries. Non-zero means: cancel what is running.
#include <atomic>

extern std::atomic<int> StopNow;
