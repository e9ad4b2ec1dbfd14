/*
 * Keeps the ints in a std::vector and puts bounds rules and archive storage around it. GetAt,
 * InsertAt and RemoveAt throw on a bad index, while SetAt only returns 0. Loading builds a
 * separate vector and swaps it in at the end.
 */
#include "qorcore/math/IntArray.h"

#include "platform/CArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(IntArray, CObject, 0)

void IntArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << qint32(m_values.size());
        for (int v : m_values)
            ar << qint32(v);
        return;
    }
    BYTE version = 0;
    ar >> version;  // not examined: every version has this layout
    qint32 count = 0;
    ar >> count;
    if (count < 0)
        ar.Fail(CArchiveException::badIndex);
    // The count is widened before the multiplication: 1073741824 values take 4294967296 bytes,
    // which a 32-bit product would wrap to 0.
    ar.RequireAvailable(quint64(count) * 4);
    std::vector<int> values;
    values.reserve(CArchive::ReserveAhead(quint64(count), sizeof(int)));
    for (qint32 i = 0; i < count; ++i) {
        qint32 v = 0;
        ar >> v;
        values.push_back(v);
    }
    // Swapped only after the last read, so an exception on the way leaves the old values in place.
    m_values.swap(values);
}

int IntArray::GetAt(int i) const
{
    if (i < 0 || i >= GetSize())
        AfxThrowInvalidArgException();
    return m_values[size_t(i)];
}

int IntArray::SetAt(int i, int v)
{
    if (i < 0 || i >= GetSize())
        return 0;
    m_values[size_t(i)] = v;
    return 1;
}

int IntArray::Add(int v)
{
    // The returned index is that of the new value: adding to an empty array gives 0.
    m_values.push_back(v);
    return GetSize() - 1;
}

void IntArray::InsertAt(int i, const int& v)
{
    if (i < 0 || i > GetSize())
        AfxThrowInvalidArgException();
    m_values.insert(m_values.begin() + i, v);
}

void IntArray::RemoveAt(int i)
{
    if (i < 0 || i >= GetSize())
        AfxThrowInvalidArgException();
    m_values.erase(m_values.begin() + i);
}

void IntArray::Sort()
{
    std::sort(m_values.begin(), m_values.end());
}

int IntArray::Min() const
{
    int best = 2147483647;
    for (int v : m_values)
        best = std::min(best, v);
    return best;
}

int IntArray::Max() const
{
    int best = -2147483647;
    for (int v : m_values)
        best = std::max(best, v);
    return best;
}

IntArray& IntArray::operator=(const IntArray& other)
{
    m_values = other.m_values;
    return *this;
}
