#pragma once
// A growable, storable list of ints (index lists and the like).
#include "platform/CObject.h"

#include <vector>

class CArchive;

class IntArray : public CObject
{
    DECLARE_SERIAL(IntArray)
public:
    IntArray() = default;
    IntArray(const IntArray& other) : CObject(), m_values(other.m_values) {}
    ~IntArray() override = default;

    // Version byte 0, the count as int32, the values as int32. Loading replaces the values.
    void Serialize(CArchive& ar) override;

    int GetSize() const { return int(m_values.size()); }
    int GetUpperBound() const { return GetSize() - 1; }
    // An index outside the array raises the invalid-argument exception.
    int GetAt(int i) const;
    int operator[](int i) const { return GetAt(i); }
    // 1 when set; 0 when i is outside the array.
    int SetAt(int i, int v);
    int Add(int v);
    // Inserts before i (0 to count); any other index raises the invalid-argument exception.
    void InsertAt(int i, const int& v);
    void RemoveAt(int i);
    void Clear() { m_values.clear(); }
    void RemoveAll() { Clear(); }
    void Sort();
    // 2147483647 and -2147483647 for an empty array.
    int Min() const;
    int Max() const;
    IntArray& operator=(const IntArray& other);

    const std::vector<int>& values() const { return m_values; }

private:
    std::vector<int> m_values;
};
