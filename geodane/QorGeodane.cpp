#include "geodane/QorGeodane.h"

#include <atomic>

namespace {
// Atomics: any thread may read or change a setting while another works.
std::atomic<bool> enableMatrixMultiThread{false};
std::atomic<int> criticalMatrixSize{30};
} // namespace

void QorGeodane::SetMatrixMultiThread(bool enable) { enableMatrixMultiThread = enable; }
bool QorGeodane::GetMatrixMultiThread() { return enableMatrixMultiThread; }
void QorGeodane::SetCriticalMatrixSize(const int& size) { criticalMatrixSize = size; }
int QorGeodane::GetCriticalMatrixSize() { return criticalMatrixSize; }
