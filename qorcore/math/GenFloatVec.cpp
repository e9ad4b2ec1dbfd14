/*
 * Owns a float buffer whose allocation and release go through Create and Clear, so values and size
 * change together. Copying, assignment and loading all get their storage from Create.
 */
#include "qorcore/math/GenFloatVec.h"
#include "qorcore/math/CountedValues.h"

#include "platform/CArchive.h"
#include "qorcore/math/IndexRangedArrays.h"

#include <algorithm>
#include <cmath>
#include <utility>

IMPLEMENT_SERIAL(GenFloatVec, CObject, 0)

GenFloatVec::GenFloatVec(int n, int zero)
{
    Create(n, zero);
}

GenFloatVec::GenFloatVec(const GenFloatVec& other) : CObject()
{
    if (Create(other.size, 0))
        std::copy(other.values, other.values + size, values);
}

GenFloatVec::~GenFloatVec()
{
    Clear();
}

bool GenFloatVec::Create(int n, int zero)
{
    Clear();
    if (n <= 0)
        return true;
    // The allocator takes the highest index, not the count, so n values need n - 1.
    values = QorIndexRanged::floatvector(n - 1);
    if (!values)
        return false;
    size = n;
    if (zero)
        std::fill(values, values + size, 0.0f);
    return true;
}

void GenFloatVec::Clear()
{
    // The release needs the old size, so it must come before the reset.
    if (values)
        QorIndexRanged::free_floatvector(values, size - 1);
    values = nullptr;
    size = 0;
}

GenFloatVec& GenFloatVec::operator=(const GenFloatVec& other)
{
    if (this == &other)
        return *this;
    // Equal sizes reuse the buffer. When a needed allocation fails, Create has already cleared
    // this vector, so it stays empty.
    if (size != other.size && !Create(other.size, 0))
        return *this;
    std::copy(other.values, other.values + size, values);
    return *this;
}

double GenFloatVec::Length() const
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        const float square = values[i] * values[i];
        sum += square;
    }
    return std::sqrt(sum);
}

void GenFloatVec::Normalize()
{
    const float length = float(Length());
    if (length != 0.0f)
        for (int i = 0; i < size; ++i)
            values[i] /= length;
}

void GenFloatVec::Serialize(CArchive& ar)
{
    SerializeCountedValues(ar, *this);
}
