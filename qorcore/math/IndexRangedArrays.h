#pragma once
// Index-ranged vectors and matrices of doubles: the caller names the index range (low..high) and addresses the
// array with those indices, so code written for ranges starting at 1 and at 0 share one storage form. Each array
// is one block with a spare element before the low index. A failure is shown to the user and yields null.

double* doublevector(long low, long high);
void free_doublevector(double* v, long low, long high);

// Row pointers over rowLow..rowHigh, each pointing into one contiguous block of all elements, row after row, with
// column colLow as the first element of each row.
double** matrix(long rowLow, long rowHigh, long colLow, long colHigh);
void free_matrix(double** m, long rowLow, long rowHigh, long colLow, long colHigh);

// The single-precision vector of the bulk-data classes, indices 0..high; not part of the library's interface.
namespace QorIndexRanged {
float* floatvector(long high);
void free_floatvector(float* v, long high);
} // namespace QorIndexRanged
