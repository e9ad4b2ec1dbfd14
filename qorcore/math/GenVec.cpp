/*
 * Manages an owned buffer of doubles and offers element access, arithmetic, sorting and statistics
 * on it. Create and Clear handle the storage, and SetSize builds on Create to resize while keeping
 * values. The statistics read the values afresh on each call, so nothing has to be invalidated
 * after a change.
 */
#include "qorcore/math/GenVec.h"
#include "qorcore/math/CountedValues.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/math/IndexRangedArrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

IMPLEMENT_SERIAL(GenVec, CObject, 0)

GenVec::GenVec(int n, int zero)
{
    Create(n, zero);
}

GenVec::GenVec(const GenVec& other) : CObject()
{
    // An empty source leaves values null, so the copy is skipped.
    if (Create(other.size, 0) && size > 0)
        std::memcpy(values, other.values, size_t(size) * sizeof(double));
}

GenVec::~GenVec()
{
    Clear();
}

bool GenVec::Create(int n, int zero)
{
    Clear();
    if (n <= 0)
        return true;
    values = doublevector(0, n - 1);
    if (!values)
        return false;
    size = n;
    if (zero)
        std::fill(values, values + size, 0.0);
    return true;
}

bool GenVec::SetSize(int n, int zero)
{
    if (n == size) {
        if (zero)
            SetAll(0.0);
        return true;
    }
    // With zero set, the old contents are dropped, and a failed allocation leaves the vector
    // empty. Without it, the old values survive a failure because the new buffer is made
    // separately.
    if (zero)
        return Create(n, 1);
    GenVec resized;
    if (!resized.Create(n, 1))
        return false;
    // The common part is copied over a zeroed buffer: growing {1, 2, 3} to 5 gives {1, 2, 3, 0,
    // 0}, and shrinking it to 2 gives {1, 2}.
    std::copy(values, values + std::min(n, size), resized.values);
    std::swap(values, resized.values);
    std::swap(size, resized.size);
    return true;
}

void GenVec::Clear()
{
    // The bounds passed here must match those used in Create, so size is reset only afterwards.
    if (values)
        free_doublevector(values, 0, size - 1);
    values = nullptr;
    size = 0;
}

void GenVec::SetAt(int i, const double& v)
{
    if (IsIndexValid(i))
        values[i] = v;
}

void GenVec::SetAtWithGrow(int i, const double& v)
{
    if (i < 0)
        return;
    // The vector grows just enough to hold i: writing index 5 into 3 values makes the size 6, with
    // 0 at 3 and 4. Each growth reallocates and copies, so size the vector beforehand when filling
    // many values.
    if (i >= size && !SetSize(i + 1, 0))
        return;
    values[i] = v;
}

void GenVec::SetAll(double v)
{
    std::fill(values, values + size, v);
}

GenVec& GenVec::operator=(const GenVec& other)
{
    if (this == &other)
        return *this;
    if (size != other.size && !Create(other.size, 0))
        return *this;
    std::copy(other.values, other.values + size, values);
    return *this;
}

// Values are compared exactly, without tolerance; a vector holding NaN is not equal even to its
// own copy.
bool GenVec::operator==(const GenVec& other) const
{
    if (size != other.size)
        return false;
    for (int i = 0; i < size; ++i)
        if (values[i] != other.values[i])
            return false;
    return true;
}

bool GenVec::Add(const GenVec& other)
{
    // Sizes must match; otherwise nothing is added.
    if (size != other.size)
        return false;
    for (int i = 0; i < size; ++i)
        values[i] += other.values[i];
    return true;
}

void GenVec::Scale(double f)
{
    for (int i = 0; i < size; ++i)
        values[i] *= f;
}

double GenVec::Length() const
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum);
}

void GenVec::Normalize()
{
    const double length = Length();
    // A zero vector is left alone to avoid dividing by zero; {3, 4} has length 5 and becomes {0.6,
    // 0.8}.
    if (length != 0.0)
        for (int i = 0; i < size; ++i)
            values[i] /= length;
}

void GenVec::GetAsString(int digits, QString& out) const
{
    out.clear();
    for (int i = 0; i < size; ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += QorFormat(QStringLiteral("%.*f"), digits, values[i]);
    }
}

void GenVec::Sort(int ascending)
{
    // After each pass of i, position i holds its final value. Ascending, {3, 1, 2} becomes {1, 3,
    // 2}, then {1, 2, 3}. The work grows with the square of the size.
    for (int i = 0; i < size - 1; ++i)
        for (int j = i + 1; j < size; ++j) {
            const bool exchange = ascending ? values[j] < values[i] : values[j] > values[i];
            if (exchange)
                std::swap(values[i], values[j]);
        }
}

double GenVec::Average() const
{
    if (size == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += values[i];
    return sum / size;
}

double GenVec::AverageAbs() const
{
    if (size == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += std::abs(values[i]);
    return sum / size;
}

double GenVec::RMS() const
{
    if (size == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / size);
}

// Measures spread about zero, not about the mean, dividing by size - 1; fewer than two values give
// 0, which also keeps the divisor above zero.
double GenVec::StandardDeviation() const
{
    if (size < 2)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / (size - 1));
}

// Subtracts the mean first, so adding a constant to all values leaves the result unchanged apart
// from rounding.
double GenVec::StandardDeviationMeanZero() const
{
    if (size < 2)
        return 0.0;
    const double mean = Average();
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += (values[i] - mean) * (values[i] - mean);
    return std::sqrt(sum / (size - 1));
}

double GenVec::Min() const
{
    // The search start also bounds the result: when no value lies below 1000000, that number is
    // returned, as it is for an empty vector.
    double m = 1000000.0;
    for (int i = 0; i < size; ++i)
        if (values[i] < m)
            m = values[i];
    return m;
}

double GenVec::Max() const
{
    double m = -1000000.0;
    for (int i = 0; i < size; ++i)
        if (values[i] > m)
            m = values[i];
    return m;
}

double GenVec::AbsMax() const
{
    // Magnitudes are never negative, so the start value comes back only when no value compares
    // greater, as in an empty vector.
    double m = -1000000.0;
    for (int i = 0; i < size; ++i)
        if (std::abs(values[i]) > m)
            m = std::abs(values[i]);
    return m;
}

void GenVec::Serialize(CArchive& ar)
{
    SerializeCountedValues(ar, *this);
}
