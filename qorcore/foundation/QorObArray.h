#pragma once
// The owning array of heap objects used for every list of objects: the name of each operation says whether it
// takes the object over (Add, InsertAt, SetAt), copies it (AddCopy, InsertCopyAt, SetCopyAt), shares it (Append)
// or deletes it (DeleteAll, DeleteAndRemoveAt, ...). Stored as the class library's object-array stream.
#include "platform/Arrays.h"

#include <limits>
#include <memory>
#include <vector>

template <class T>
class QorObArray
{
public:
    using size_type = quint64;

    QorObArray() = default;
    QorObArray(const QorObArray& other) { AppendCopy(other); }
    virtual ~QorObArray() { DeleteAll(); }

    QorObArray& operator=(const QorObArray& other)
    {
        if (&other != this) {
            DeleteAll();
            AppendCopy(other);
        }
        return *this;
    }

    static constexpr size_type InvalidValue() { return std::numeric_limits<size_type>::max(); }

    // A new object of item's own class, assigned from item; the caller owns it.
    static T* MakeCopyOfObject(const T& item)
    {
        std::unique_ptr<CObject> created(item.GetRuntimeClass()->CreateObject());
        if (!created)
            AfxThrowInvalidArgException();
        T* copy = static_cast<T*>(created.get());
        *copy = item;
        created.release();
        return copy;
    }

    size_type Add(T& item)
    {
        m_data.push_back(&item);
        return m_data.size() - 1;
    }
    size_type Add(std::unique_ptr<T> item) { return Add(*item.release()); }
    size_type AddCopy(const T& item)
    {
        std::unique_ptr<T> copy(MakeCopyOfObject(item));
        m_data.push_back(copy.get());
        copy.release();
        return m_data.size() - 1;
    }
    void Append(const QorObArray& other) { m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end()); }
    void AppendCopy(const QorObArray& other)
    {
        for (size_type i = 0; i < other.GetSize(); ++i)
            if (other.m_data[i])
                AddCopy(other.Get(i));
            else
                m_data.push_back(nullptr);
    }
    void HandOffElements(QorObArray& target)
    {
        if (&target == this)
            return;
        target.m_data.insert(target.m_data.end(), m_data.begin(), m_data.end());
        m_data.clear();
    }
    void InsertAt(size_type index, T& item)
    {
        if (index > GetSize())
            AfxThrowInvalidArgException();
        m_data.insert(m_data.begin() + qint64(index), &item);
    }
    void InsertCopyAt(size_type index, const T& item)
    {
        std::unique_ptr<T> copy(MakeCopyOfObject(item));
        InsertAt(index, *copy);
        copy.release();
    }
    // Stores the address at index; what was there is not deleted (the caller's affair).
    void SetAt(size_type index, T& item)
    {
        CheckIndex(index);
        m_data[index] = &item;
    }
    void SetCopyAt(size_type index, const T& item)
    {
        CheckIndex(index);
        m_data[index] = MakeCopyOfObject(item);
    }
    void SetAtGrow(size_type index, T& item)
    {
        if (index == InvalidValue())
            AfxThrowInvalidArgException();
        if (index >= GetSize())
            m_data.resize(index + 1, nullptr);
        m_data[index] = &item;
    }
    void SetSize(size_type size, qint64 = -1) { m_data.resize(size, nullptr); }
    void RemoveAt(size_type index, size_type count = 1)
    {
        if (index > GetSize() || count > GetSize() - index)
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + qint64(index), m_data.begin() + qint64(index + count));
    }
    void RemoveAllWithoutDeleting() { m_data.clear(); }
    void DeleteAll()
    {
        for (CObject* element : m_data)
            delete element;
        m_data.clear();
    }
    void DeleteAndRemoveAt(size_type index)
    {
        CheckIndex(index);
        delete m_data[index];
        m_data.erase(m_data.begin() + qint64(index));
    }

    bool FindReference(const T& item, size_type& index) const
    {
        for (size_type i = 0; i < GetSize(); ++i)
            if (m_data[i] == static_cast<const CObject*>(&item)) {
                index = i;
                return true;
            }
        return false;
    }
    bool FindReference(const T& item) const
    {
        size_type index;
        return FindReference(item, index);
    }
    bool FindReferenceAndRemove(const T& item)
    {
        size_type index;
        if (!FindReference(item, index))
            return false;
        m_data.erase(m_data.begin() + qint64(index));
        return true;
    }
    bool FindReferenceAndDelete(T& item)
    {
        if (!FindReferenceAndRemove(item))
            return false;
        delete &item;
        return true;
    }
    bool Find(const T& item, size_type& index) const
    {
        for (size_type i = 0; i < GetSize(); ++i)
            if (m_data[i] && item == Get(i)) {
                index = i;
                return true;
            }
        return false;
    }
    bool Find(const T& item) const
    {
        size_type index;
        return Find(item, index);
    }
    // Deletes every element equal to an earlier one; returns how many were deleted.
    size_type DeleteAndRemoveDuplicates()
    {
        size_type removed = 0;
        if (GetSize() < 2)
            return 0;
        for (size_type i = 0; i + 1 < GetSize(); ++i) {
            if (!m_data[i])
                continue;
            for (size_type j = i + 1; j < GetSize();) {
                if (m_data[j] && Get(i) == Get(j)) {
                    DeleteAndRemoveAt(j);
                    ++removed;
                } else {
                    ++j;
                }
            }
        }
        return removed;
    }
    // Deletes every element equal to an element of other.
    void RemoveMatchingItems(const QorObArray& other)
    {
        for (size_type k = 0; k < other.GetSize(); ++k) {
            if (!other.m_data[k])
                continue;
            const T& o = other.Get(k);
            for (size_type j = 0; j < GetSize();) {
                if (m_data[j] && m_data[j] != static_cast<const CObject*>(&o) && Get(j) == o)
                    DeleteAndRemoveAt(j);
                else
                    ++j;
            }
        }
    }
    void SwapElements(size_type i, size_type j)
    {
        CheckIndex(i);
        CheckIndex(j);
        std::swap(m_data[i], m_data[j]);
    }

    T& Get(size_type index) const
    {
        CheckIndex(index);
        return *static_cast<T*>(m_data[index]);
    }
    T& operator[](size_type index) const { return Get(index); }
    // The pointer at index (null slots allowed), for callers that store nulls.
    T* GetAt(size_type index) const
    {
        CheckIndex(index);
        return static_cast<T*>(m_data[index]);
    }
    T& GetLastElement() const
    {
        if (m_data.empty())
            AfxThrowInvalidArgException();
        return Get(GetSize() - 1);
    }
    size_type GetSize() const { return m_data.size(); }
    qint64 GetUpperBound() const { return qint64(m_data.size()) - 1; }
    bool IsIndexValid(size_type index) const
    {
        return !m_data.empty() && index != InvalidValue() && index <= GetSize() - 1;
    }
    CObject** GetData() { return m_data.data(); }

    // Loading deletes the old elements, then reads the count and each element as an object of class T or a class
    // derived from it; when the read fails, the elements read so far stay in the array. A stored null element is
    // refused (badClass): the lists stored this way copy and use their elements without looking for gaps.
    virtual void SerializeObArray(CArchive& ar)
    {
        if (ar.IsStoring()) {
            ar.WriteCount(GetSize());
            for (const CObject* element : m_data)
                ar.WriteObject(element);
            return;
        }
        DeleteAll();
        const quint64 count = ar.ReadCount(2);
        m_data.reserve(CArchive::ReserveAhead(count, sizeof(CObject*)));
        for (quint64 i = 0; i < count; ++i) {
            std::unique_ptr<T> element = ar.ReadOwned<T>();
            if (!element)
                ar.Fail(CArchiveException::badClass);
            m_data.push_back(element.get());
            element.release();
        }
    }

    // Iteration over the elements (null slots included).
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    void CheckIndex(size_type index) const
    {
        if (index >= m_data.size())
            AfxThrowInvalidArgException();
    }

    std::vector<CObject*> m_data;
};

// One element, made with its default constructor, owned for the life of the holder.
template <class T>
class QorObHolder
{
public:
    QorObHolder() { m_array.Add(std::make_unique<T>()); }
    virtual ~QorObHolder() = default;
    T& Get() const { return m_array.Get(0); }
    QorObArray<T>& Array() { return m_array; }

private:
    QorObArray<T> m_array;
};
