#pragma once
// A growable, storable list of doubles with a cache of its statistics, so that reports can ask for them again and
// again. Every change of the values clears the cache.
#include "platform/CObject.h"

#include <array>
#include <vector>

class CArchive;
class GenVec;

class DoubleArray : public CObject
{
    DECLARE_SERIAL(DoubleArray)
public:
    DoubleArray() = default;
    DoubleArray(const DoubleArray& other);
    ~DoubleArray() override = default;

    // Version byte 0, the count as int32, the values. Loading appends to the values already held.
    void Serialize(CArchive& ar) override;

    int GetSize() const { return int(m_values.size()); }
    int GetUpperBound() const { return GetSize() - 1; }
    // An index outside the array raises the invalid-argument exception.
    double GetAt(int i) const;
    double operator[](int i) const { return GetAt(i); }
    // 1 when set; 0 and no change when i is outside the array.
    int SetAt(int i, double v);
    int Add(double v);
    // Inserts before i (0 to count); any other index raises the invalid-argument exception.
    void InsertAt(int i, const double& v);
    void RemoveAt(int i);
    void Clear();
    void RemoveAll() { Clear(); }
    void Scale(double f);
    void Sort();
    // out is made with the count (zeroed) and receives the values.
    void Get(GenVec* out) const;
    void Set(const GenVec& in);
    void Add(const GenVec& in);
    void Append(const DoubleArray& other);
    DoubleArray& operator=(const DoubleArray& other);

    // Statistics, cached until the values change. Short arrays give 0 (not cached).
    double Average();
    double AverageAbs();
    double RMS();
    double RMSofAbs();
    // Spread about zero and about the mean, dividing by n - 1.
    double StandardDeviation();
    double StandardDeviationMeanZero();
    // The extremes are bounded by the search start values 1000000 and -1000000.
    double Min();
    double MinofAbs();
    double Max();
    // The larger of abs(Min) and abs(Max).
    double AbsMax();

    const std::vector<double>& values() const { return m_values; }

private:
    enum Stat { kStdDevMeanZero, kStdDev, kAverage, kAverageAbs, kMin, kMinOfAbs, kMax, kAbsMax, kRMS, kRMSofAbs,
                kStatCount };
    struct Cached
    {
        bool valid = false;
        double value = 0.0;
    };

    void Invalidate();
    template <class F>
    double CachedOr(Stat stat, F compute);

    std::vector<double> m_values;
    std::array<Cached, kStatCount> m_cache{};
};
