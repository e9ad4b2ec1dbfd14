#pragma once
// A variable-size vector of doubles: parameter vectors, residuals and joint values of the solvers and the engine.
// The values and the size are public because the solvers work on them directly.
#include "platform/CObject.h"

#include <QString>

class CArchive;

class GenVec : public CObject
{
    DECLARE_SERIAL(GenVec)
public:
    GenVec() = default;
    GenVec(int n, int zero);
    GenVec(const GenVec& other);
    ~GenVec() override;

    // Frees the old values and allocates n (none when n <= 0); all 0 when zero is non-zero, otherwise undefined.
    // False, with the vector left empty, when the memory cannot be had.
    bool Create(int n, int zero);
    // Another size keeps the values up to the new size (new ones 0), or zeroes them all when zero is non-zero;
    // the same size keeps the values, zeroing them only when zero is non-zero.
    bool SetSize(int n, int zero);
    void Clear();
    void RemoveAll() { Clear(); }

    int GetSize() const { return size; }
    int GetUpperBound() const { return size - 1; }
    bool IsIndexValid(int i) const { return i >= 0 && i < size; }
    double operator[](int i) const { return values[i]; }
    double& operator[](int i) { return values[i]; }
    // Ignored when i is not a valid index.
    void SetAt(int i, const double& v);
    // Grows to i + 1 values (old ones kept, new ones 0) when i lies beyond the end.
    void SetAtWithGrow(int i, const double& v);
    void SetAll(double v);

    GenVec& operator=(const GenVec& other);
    // Same size and every value exactly equal; two empty vectors are equal.
    bool operator==(const GenVec& other) const;
    bool operator!=(const GenVec& other) const { return !(*this == other); }

    // Element-wise sum; false, changing nothing, when the sizes differ.
    bool Add(const GenVec& other);
    void Scale(double f);
    double Length() const;
    // A zero vector is left as it is.
    void Normalize();
    // The values with the given number of decimals, separated by ", ".
    void GetAsString(int digits, QString& out) const;
    // Exchange sort: ascending when the argument is non-zero.
    void Sort(int ascending);

    // Statistics over all values. Min and Max start from +1e6 and -1e6 rather than from the first value, so values
    // beyond that never become the minimum or maximum; this is how the whole maths core scans for extremes.
    double Average() const;
    double AverageAbs() const;
    double RMS() const;
    double StandardDeviation() const;         // about zero
    double StandardDeviationMeanZero() const; // about the mean
    double Min() const;
    double Max() const;
    double AbsMax() const;

    void Debug() const {}
    void Serialize(CArchive& ar) override;

    double* values = nullptr;
    int size = 0;
};
