/*
 * Keeps a list of doubles and works out its statistics on demand, remembering each result until
 * the values change. Methods that alter m_values call Invalidate, and the statistics go through
 * CachedOr, which runs the calculation only when its slot is not valid. A new method that alters
 * values must call Invalidate too, or the statistics would go on returning the old results.
 */
#include "qorcore/math/DoubleArray.h"

#include "qorcore/math/GenVec.h"
#include "platform/CArchive.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(DoubleArray, CObject, 0)

namespace {

// A NaN is not below zero, so it passes through the root and stays NaN.
double RootOrZero(double v)
{
    return v < 0.0 ? 0.0 : std::sqrt(v);
}

} // namespace

// The cache is not copied; the new array works out its own statistics when first asked.
DoubleArray::DoubleArray(const DoubleArray& other) : CObject(), m_values(other.m_values) {}

DoubleArray& DoubleArray::operator=(const DoubleArray& other)
{
    if (&other != this)
        m_values = other.m_values;
    Invalidate();
    return *this;
}

void DoubleArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << qint32(m_values.size());
        for (double v : m_values)
            ar << v;
        return;
    }
    BYTE version = 0;
    ar >> version;  // not examined: every version has this layout
    qint32 count = 0;
    ar >> count;
    // A negative count must be refused before the cast below, which would turn it into a huge
    // unsigned number.
    if (count < 0)
        ar.Fail(CArchiveException::badIndex);
    // Widening before the multiplication keeps the byte count from overflowing: 300000000 values
    // need 2400000000 bytes, more than a signed 32-bit integer holds.
    ar.RequireAvailable(quint64(count) * 8);
    for (qint32 i = 0; i < count; ++i) {
        double v = 0.0;
        ar >> v;
        // Values go straight into the array, so if a read throws partway, those already added
        // stay.
        Add(v);
    }
}

double DoubleArray::GetAt(int i) const
{
    if (i < 0 || i >= GetSize())
        AfxThrowInvalidArgException();
    return m_values[size_t(i)];
}

int DoubleArray::SetAt(int i, double v)
{
    Invalidate();
    if (i < 0 || i >= GetSize())
        return 0;
    m_values[size_t(i)] = v;
    return 1;
}

int DoubleArray::Add(double v)
{
    Invalidate();
    m_values.push_back(v);
    return GetSize() - 1;
}

void DoubleArray::InsertAt(int i, const double& v)
{
    Invalidate();
    // An index equal to the count is allowed and appends.
    if (i < 0 || i > GetSize())
        AfxThrowInvalidArgException();
    m_values.insert(m_values.begin() + i, v);
}

void DoubleArray::RemoveAt(int i)
{
    Invalidate();
    if (i < 0 || i >= GetSize())
        AfxThrowInvalidArgException();
    m_values.erase(m_values.begin() + i);
}

void DoubleArray::Clear()
{
    Invalidate();
    m_values.clear();
}

void DoubleArray::Scale(double f)
{
    Invalidate();
    for (double& v : m_values)
        v *= f;
}

void DoubleArray::Sort()
{
    Invalidate();
    // NaN sorts last, so the order stays a strict weak order.
    std::stable_sort(m_values.begin(), m_values.end(),
                     [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
}

void DoubleArray::Get(GenVec* out) const
{
    if (!out)
        return;
    out->Create(GetSize(), 1);
    for (int i = 0; i < GetSize(); ++i)
        (*out)[i] = m_values[size_t(i)];
}

void DoubleArray::Set(const GenVec& in)
{
    Clear();
    Add(in);
}

void DoubleArray::Add(const GenVec& in)
{
    Invalidate();
    for (int i = 0; i < in.GetSize(); ++i)
        m_values.push_back(in[i]);
}

void DoubleArray::Append(const DoubleArray& other)
{
    Invalidate();
    const std::vector<double> copy = other.m_values;  // other may be this array
    m_values.insert(m_values.end(), copy.begin(), copy.end());
}

// Only the flags are cleared; the old numbers stay in their slots but are overwritten before they
// can be returned.
void DoubleArray::Invalidate()
{
    for (Cached& c : m_cache)
        c.valid = false;
}

template <class F>
double DoubleArray::CachedOr(Stat stat, F compute)
{
    // The reference stays good while compute fills other slots, as AbsMax and
    // StandardDeviationMeanZero do through nested calls, because the cache is a fixed array that
    // never moves.
    Cached& c = m_cache[stat];
    if (!c.valid) {
        c.value = compute();
        c.valid = true;
    }
    return c.value;
}

double DoubleArray::Average()
{
    // Returning early avoids dividing by a zero count.
    if (m_values.empty())
        return 0.0;
    return CachedOr(kAverage, [this] {
        double sum = 0.0;
        for (double v : m_values)
            sum += v;
        return sum / double(m_values.size());
    });
}

double DoubleArray::AverageAbs()
{
    if (m_values.empty())
        return 0.0;
    return CachedOr(kAverageAbs, [this] {
        double sum = 0.0;
        for (double v : m_values)
            sum += std::fabs(v);
        return sum / double(m_values.size());
    });
}

double DoubleArray::RMS()
{
    if (m_values.empty())
        return 0.0;
    return CachedOr(kRMS, [this] {
        double sum = 0.0;
        for (double v : m_values)
            sum += v * v;
        return RootOrZero(sum / double(m_values.size()));
    });
}

double DoubleArray::RMSofAbs()
{
    if (m_values.empty())
        return 0.0;
    return CachedOr(kRMSofAbs, [this] {
        double sum = 0.0;
        for (double v : m_values)
            sum += std::fabs(v * v);
        return RootOrZero(sum / double(m_values.size()));
    });
}

// The squares are summed without subtracting the mean: {1, 3} gives sqrt(10 / 1), about 3.16.
double DoubleArray::StandardDeviation()
{
    if (m_values.size() < 2)
        return 0.0;
    return CachedOr(kStdDev, [this] {
        double sum = 0.0;
        for (double v : m_values)
            sum += v * v;
        return RootOrZero(sum / double(m_values.size() - 1));
    });
}

// Deviations are taken from the mean: {1, 3} has mean 2 and gives sqrt(2 / 1), about 1.41. Average
// fills its own slot on the way.
double DoubleArray::StandardDeviationMeanZero()
{
    if (m_values.size() < 2)
        return 0.0;
    return CachedOr(kStdDevMeanZero, [this] {
        const double mean = Average();
        double sum = 0.0;
        for (double v : m_values)
            sum += (v - mean) * (v - mean);
        return RootOrZero(sum / double(m_values.size() - 1));
    });
}

// The argument order of std::min matters: a NaN never compares less, so best is kept and NaN
// values are skipped. Max works the same way with std::max.
double DoubleArray::Min()
{
    return CachedOr(kMin, [this] {
        double best = 1000000.0;
        for (double v : m_values)
            best = std::min(best, v);
        return best;
    });
}

double DoubleArray::MinofAbs()
{
    return CachedOr(kMinOfAbs, [this] {
        double best = 1000000.0;
        for (double v : m_values)
            best = std::min(best, std::fabs(v));
        return best;
    });
}

double DoubleArray::Max()
{
    return CachedOr(kMax, [this] {
        double best = -1000000.0;
        for (double v : m_values)
            best = std::max(best, v);
        return best;
    });
}

double DoubleArray::AbsMax()
{
    // The largest magnitude must sit at one of the two extremes, so no further pass over the
    // values is needed: {-7, 2} has extremes -7 and 2 and gives 7.
    return CachedOr(kAbsMax, [this] { return std::max(std::fabs(Min()), std::fabs(Max())); });
}
