/*
 * Implements an array of object pointers as checked access over a std::vector, and the storing and
 * loading of that array and of the byte array. Edits move or drop pointers and leave the objects
 * themselves alone. Storing writes the count and then the elements. Loading objects fills a
 * separate list that is swapped in once all elements have arrived.
 */
#include "platform/Arrays.h"

#include <set>

IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

void CObArray::CheckIndex(qint64 index) const
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
}

void CObArray::SetSize(qint64 size, qint64)
{
    if (size < 0)
        AfxThrowInvalidArgException();
    m_data.resize(size_t(size), nullptr);
}

CObject* CObArray::GetAt(qint64 index) const
{
    CheckIndex(index);
    return m_data[size_t(index)];
}

CObject*& CObArray::ElementAt(qint64 index)
{
    CheckIndex(index);
    return m_data[size_t(index)];
}

void CObArray::SetAt(qint64 index, CObject* object)
{
    ElementAt(index) = object;
}

void CObArray::SetAtGrow(qint64 index, CObject* object)
{
    if (index < 0)
        AfxThrowInvalidArgException();
    // Writing at index 5 into an array of 2 makes the size 6, with slots 2 to 4 null.
    if (index >= GetSize())
        m_data.resize(size_t(index) + 1, nullptr);
    m_data[size_t(index)] = object;
}

qint64 CObArray::Add(CObject* object)
{
    m_data.push_back(object);
    return GetSize() - 1;
}

qint64 CObArray::Append(const CObArray& other)
{
    const qint64 old = GetSize();
    m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    return old;
}

void CObArray::Copy(const CObArray& other)
{
    m_data = other.m_data;
}

void CObArray::InsertAt(qint64 index, CObject* object, qint64 count)
{
    if (index < 0 || count < 0)
        AfxThrowInvalidArgException();
    // An insert beyond the end first pads with nulls, because begin() + index must not pass end().
    if (index > GetSize())
        m_data.resize(size_t(index), nullptr);
    m_data.insert(m_data.begin() + index, size_t(count), object);
}

void CObArray::RemoveAt(qint64 index, qint64 count)
{
    if (index < 0 || count < 0 || index + count > GetSize())
        AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
}

void CObArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(quint64(m_data.size()));
        for (const CObject* object : m_data)
            ar.WriteObject(object);
        return;
    }
    // An element takes at least its 16-bit tag, so a count that needs more bytes than remain fails
    // before the loop starts.
    const quint64 count = ar.ReadCount(2);
    std::vector<CObject*> loaded;
    loaded.reserve(CArchive::ReserveAhead(count, sizeof(CObject*)));
    // Taken before the first read, so that the cleanup can tell the objects this call created from
    // older ones and from those nested inside an element.
    const DWORD mark = ar.LoadMark();
    const int depth = ar.Depth();
    try {
        for (quint64 i = 0; i < count; ++i) {
            // The slot exists before the object does, so nothing read is ever outside the list when it grows.
            loaded.push_back(nullptr);
            loaded.back() = ar.ReadObject(nullptr);
        }
    } catch (...) {
        // A back reference can put one pointer in several slots; the set has it deleted once.
        std::set<CObject*> released;
        for (CObject* element : loaded)
            if (element && ar.CreatedSince(element, mark, depth) && released.insert(element).second)
                delete element;
        m_data.clear();
        throw;
    }
    m_data.swap(loaded);
}

void CByteArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(quint64(m_data.size()));
        ar.Write(m_data.data(), qint64(m_data.size()));
    } else {
        // The assignment follows a complete read, so a failed one leaves the old bytes in place.
        const QByteArray block = ar.ReadBlock(ar.ReadCount(1));
        m_data.assign(block.begin(), block.end());
    }
}
