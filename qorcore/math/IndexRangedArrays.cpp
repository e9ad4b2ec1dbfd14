#include "qorcore/math/IndexRangedArrays.h"

#include "qorcore/foundation/QorError.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// The offset pointer for element `low` at block + 1. Done on integers: for a low index above 1 the pointer lies
// before the block, which is fine as an address but not as pointer arithmetic.
template <class T>
T* OffsetForLow(T* block, long low)
{
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(block + 1)
                                - std::intptr_t(low) * std::intptr_t(sizeof(T)));
}

template <class T>
T* BlockOf(T* offset, long low)
{
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(offset) + std::intptr_t(low) * std::intptr_t(sizeof(T)))
           - 1;
}

// Element count of a range (0 when high = low - 1), or -1 when high lies further below low or the count with its
// spare element could not be addressed.
long long CountOf(long low, long high)
{
    if (high < low)
        return (long long)high == (long long)low - 1 ? 0 : -1;
    const unsigned long long count = (unsigned long long)high - (unsigned long long)low + 1;
    if (count >= SIZE_MAX / sizeof(double) - 1)
        return -1;
    return (long long)count;
}

} // namespace

double* doublevector(long low, long high)
{
    const long long n = CountOf(low, high);
    double* block = n < 0 ? nullptr : static_cast<double*>(std::malloc(size_t(n + 1) * sizeof(double)));
    if (!block) {
        QorError(QStringLiteral("allocation failure in doublevector()"));
        return nullptr;
    }
    return OffsetForLow(block, low);
}

void free_doublevector(double* v, long low, long /*high*/)
{
    if (v)
        std::free(BlockOf(v, low));
}

double** matrix(long rowLow, long rowHigh, long colLow, long colHigh)
{
    const long long rows = CountOf(rowLow, rowHigh);
    const long long columns = CountOf(colLow, colHigh);
    double** table = rows < 0 ? nullptr : static_cast<double**>(std::malloc(size_t(rows + 1) * sizeof(double*)));
    if (!table) {
        QorError(QStringLiteral("allocation failure 1 in matrix()"));
        return nullptr;
    }
    double* block = nullptr;
    if (columns >= 0 && (columns == 0 || rows <= (long long)(SIZE_MAX / sizeof(double)) / columns - 1))
        block = static_cast<double*>(std::malloc(size_t(columns * rows + 1) * sizeof(double)));
    if (!block) {
        std::free(table);
        QorError(QStringLiteral("allocation failure 2 in matrix()"));
        return nullptr;
    }
    double** m = OffsetForLow(table, rowLow);
    for (long long i = 0; i < rows; ++i)
        m[rowLow + i] = OffsetForLow(block + i * columns, colLow);
    // The spare row slot before the first row keeps the element block's start for free_matrix.
    table[0] = block;
    return m;
}

void free_matrix(double** m, long rowLow, long /*rowHigh*/, long /*colLow*/, long /*colHigh*/)
{
    if (!m)
        return;
    double** table = BlockOf(m, rowLow);
    std::free(table[0]);
    std::free(table);
}

namespace QorIndexRanged {

float* floatvector(long high)
{
    const long long n = CountOf(0, high);
    float* block = n < 0 ? nullptr : static_cast<float*>(std::malloc(size_t(n + 1) * sizeof(float)));
    if (!block) {
        QorError(QStringLiteral("allocation failure in floatdoublevector()"));
        return nullptr;
    }
    return block + 1;
}

void free_floatvector(float* v, long /*high*/)
{
    if (v)
        std::free(v - 1);
}

} // namespace QorIndexRanged
