#pragma once
// A variable-size matrix of doubles in one contiguous block: element [i][j] is also at offset i * columns + j from
// the start of row 0. The row pointers and sizes are public because the solvers work on them directly.
#include "platform/CObject.h"

class CArchive;

class GenMat : public CObject
{
    DECLARE_SERIAL(GenMat)
public:
    GenMat() = default;
    GenMat(int rows, int columns, int zero);
    ~GenMat() override;
    GenMat(const GenMat&) = delete;
    GenMat& operator=(const GenMat&) = delete;

    // Frees the old storage and allocates rows x columns (nothing when either is <= 0), all 0 when zero is
    // non-zero. False, with the matrix left empty, when the memory cannot be had.
    bool Create(int rows, int columns, int zero);
    void Clear();

    void AssertValid() const {}
    void Dump() const {}
    void Serialize(CArchive& ar) override;

    double** elements = nullptr;
    int rows = 0;
    int columns = 0;
};
