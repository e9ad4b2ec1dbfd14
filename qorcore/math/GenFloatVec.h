#pragma once
// A variable-size vector of single-precision values for bulk data. The values and the size are public.
#include "platform/CObject.h"

class CArchive;

class GenFloatVec : public CObject
{
    DECLARE_SERIAL(GenFloatVec)
public:
    GenFloatVec() = default;
    GenFloatVec(int n, int zero);
    GenFloatVec(const GenFloatVec& other);
    ~GenFloatVec() override;

    // As GenVec::Create.
    bool Create(int n, int zero);
    void Clear();
    void RemoveAll() { Clear(); }
    int GetUpperBound() const { return size - 1; }

    float operator[](int i) const { return values[i]; }
    float& operator[](int i) { return values[i]; }
    GenFloatVec& operator=(const GenFloatVec& other);

    // Squares formed in single precision and summed in double.
    double Length() const;
    // Each value divided in single precision by the length; a zero vector is left as it is.
    void Normalize();

    void Serialize(CArchive& ar) override;

    float* values = nullptr;
    int size = 0;
};
