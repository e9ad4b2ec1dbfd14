#pragma once
// The class library's arrays that store themselves in its array stream: a count, then the elements. CObArray
// holds object pointers without owning them (owning arrays are QorObArray); the value arrays hold 32-bit words,
// 16-bit words, bytes and strings.
#include "platform/CArchive.h"

#include <QString>
#include <vector>

class CObArray : public CObject
{
    DECLARE_SERIAL(CObArray)
public:
    CObArray() = default;
    ~CObArray() override = default;

    qint64 GetSize() const { return qint64(m_data.size()); }
    qint64 GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    qint64 GetUpperBound() const { return GetSize() - 1; }
    // New slots are null; slots cut off are dropped without deleting their objects.
    void SetSize(qint64 size, qint64 growBy = -1);
    CObject* GetAt(qint64 index) const;
    CObject*& ElementAt(qint64 index);
    CObject* operator[](qint64 index) const { return GetAt(index); }
    CObject*& operator[](qint64 index) { return ElementAt(index); }
    void SetAt(qint64 index, CObject* object);
    void SetAtGrow(qint64 index, CObject* object);
    qint64 Add(CObject* object);
    qint64 Append(const CObArray& other);
    void Copy(const CObArray& other);
    void InsertAt(qint64 index, CObject* object, qint64 count = 1);
    void RemoveAt(qint64 index, qint64 count = 1);
    void RemoveAll() { m_data.clear(); }
    CObject** GetData() { return m_data.data(); }
    const CObject* const* GetData() const { return m_data.data(); }

    // Storing: count, then each element with its object tag. Loading replaces the elements (without deleting
    // them) by the objects read; when the read fails, the objects it created are deleted and the array is empty.
    void Serialize(CArchive& ar) override;

private:
    void CheckIndex(qint64 index) const;
    std::vector<CObject*> m_data;
};

// Arrays of plain values, stored as the count and then each value in its stored width.
template <class V>
class CValueArray : public CObject
{
public:
    qint64 GetSize() const { return qint64(m_data.size()); }
    qint64 GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    qint64 GetUpperBound() const { return GetSize() - 1; }
    void SetSize(qint64 size, qint64 = -1) { m_data.resize(size_t(qMax<qint64>(size, 0))); }
    V GetAt(qint64 index) const { CheckIndex(index); return m_data[size_t(index)]; }
    V& ElementAt(qint64 index) { CheckIndex(index); return m_data[size_t(index)]; }
    V operator[](qint64 index) const { return GetAt(index); }
    V& operator[](qint64 index) { return ElementAt(index); }
    void SetAt(qint64 index, const V& v) { ElementAt(index) = v; }
    void SetAtGrow(qint64 index, const V& v)
    {
        if (index < 0)
            AfxThrowInvalidArgException();
        if (index >= GetSize())
            m_data.resize(size_t(index) + 1);
        m_data[size_t(index)] = v;
    }
    qint64 Add(const V& v) { m_data.push_back(v); return GetSize() - 1; }
    void Append(const CValueArray& other) { m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end()); }
    void Copy(const CValueArray& other) { m_data = other.m_data; }
    void InsertAt(qint64 index, const V& v, qint64 count = 1)
    {
        if (index < 0 || count < 0)
            AfxThrowInvalidArgException();
        if (index > GetSize())
            m_data.resize(size_t(index));
        m_data.insert(m_data.begin() + index, size_t(count), v);
    }
    void RemoveAt(qint64 index, qint64 count = 1)
    {
        if (index < 0 || count < 0 || index + count > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }
    void RemoveAll() { m_data.clear(); }
    V* GetData() { return m_data.data(); }
    const V* GetData() const { return m_data.data(); }
    const std::vector<V>& values() const { return m_data; }
    bool operator==(const CValueArray& other) const { return m_data == other.m_data; }

protected:
    void CheckIndex(qint64 index) const
    {
        if (index < 0 || index >= GetSize())
            AfxThrowInvalidArgException();
    }
    void SerializeValues(CArchive& ar, quint64 minBytes)
    {
        if (ar.IsStoring()) {
            ar.WriteCount(quint64(m_data.size()));
            for (const V& v : m_data)
                ar << v;
        } else {
            const quint64 n = ar.ReadCount(minBytes);
            std::vector<V> data;
            data.reserve(CArchive::ReserveAhead(n, sizeof(V)));
            for (quint64 i = 0; i < n; ++i) {
                V v{};
                ar >> v;
                data.push_back(std::move(v));
            }
            m_data.swap(data);
        }
    }
    std::vector<V> m_data;
};

class CDWordArray : public CValueArray<DWORD>
{
    DECLARE_SERIAL(CDWordArray)
public:
    void Serialize(CArchive& ar) override { SerializeValues(ar, 4); }
};

class CWordArray : public CValueArray<WORD>
{
    DECLARE_SERIAL(CWordArray)
public:
    void Serialize(CArchive& ar) override { SerializeValues(ar, 2); }
};

class CByteArray : public CValueArray<BYTE>
{
    DECLARE_SERIAL(CByteArray)
public:
    void Serialize(CArchive& ar) override;
};

class CStringArray : public CValueArray<QString>
{
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
    CStringArray(std::initializer_list<QString> values) { m_data = values; }
    void Serialize(CArchive& ar) override { SerializeValues(ar, 1); }
};
