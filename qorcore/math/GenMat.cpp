/*
 * Allocates, frees and archives a matrix of doubles reached through row pointers. Create and Clear
 * set the pointers and both sizes together, and Clear needs the sizes to release the block, so
 * they must keep matching the allocation. Serialize builds a separate matrix and swaps it in.
 */
#include "qorcore/math/GenMat.h"

#include "platform/CArchive.h"
#include "qorcore/math/IndexRangedArrays.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

IMPLEMENT_SERIAL(GenMat, CObject, 0)

GenMat::GenMat(int rows, int columns, int zero)
{
    Create(rows, columns, zero);
}

GenMat::~GenMat()
{
    Clear();
}

bool GenMat::Create(int r, int c, int zero)
{
    Clear();
    if (r <= 0 || c <= 0)
        return true;
    // The product is formed in 64 bits, since two valid int sizes can overflow an int: 50000 x
    // 50000 is 2500000000.
    if ((long long)r * c > INT_MAX)
        return false;
    elements = matrix(0, r - 1, 0, c - 1);
    if (!elements)
        return false;
    rows = r;
    columns = c;
    if (zero)
        std::fill(elements[0], elements[0] + (long long)rows * columns, 0.0);
    return true;
}

void GenMat::Clear()
{
    if (elements)
        free_matrix(elements, 0, rows - 1, 0, columns - 1);
    elements = nullptr;
    rows = 0;
    columns = 0;
}

void GenMat::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << qint32(rows) << qint32(columns);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                ar << elements[i][j];
        return;
    }
    BYTE version = 0;
    qint32 r = 0;
    qint32 c = 0;
    ar >> version >> r >> c; // any version reads the same way
    if (r < 0 || c < 0)
        ar.Fail(CArchiveException::badIndex);
    const quint64 count = quint64(r) * quint64(c);
    // The same limit as in Create, applied here before any value is read.
    if (count > quint64(INT_MAX))
        ar.Fail(CArchiveException::badIndex);
    ar.RequireAvailable(count * sizeof(double));
    // The values are read before the matrix is made: its size is only the stream's word until they have arrived.
    std::vector<double> read;
    read.reserve(CArchive::ReserveAhead(count, sizeof(double)));
    for (quint64 k = 0; k < count; ++k) {
        double v = 0.0;
        ar >> v;
        read.push_back(v);
    }
    GenMat loaded;
    if (!loaded.Create(r, c, 0))
        AfxThrowMemoryException();
    for (int i = 0; i < loaded.rows; ++i)
        for (int j = 0; j < loaded.columns; ++j)
            loaded.elements[i][j] = read[size_t(i) * size_t(c) + size_t(j)];
    // After the swap, loaded holds the old storage and frees it on leaving. A failure before this
    // point leaves the matrix as it was.
    std::swap(elements, loaded.elements);
    std::swap(rows, loaded.rows);
    std::swap(columns, loaded.columns);
}
