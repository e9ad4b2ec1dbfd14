#pragma once
// A character buffer that is either the caller's own (not freed) or one allocated here (freed on destruction),
// so converters can write into a fixed buffer and switch to a larger one only when the text needs it.
#include <cstddef>

template <typename T>
class CTemplateSmartPtrArray
{
public:
    CTemplateSmartPtrArray() = default;
    CTemplateSmartPtrArray(T* buffer, bool owns) : m_buffer(buffer), m_owns(owns) {}
    ~CTemplateSmartPtrArray() { Release(); }
    CTemplateSmartPtrArray(const CTemplateSmartPtrArray&) = delete;
    CTemplateSmartPtrArray& operator=(const CTemplateSmartPtrArray&) = delete;

    T* Get() const { return m_buffer; }
    bool Owns() const { return m_owns; }
    // Replaces the buffer, freeing an owned old one.
    void Reset(T* buffer, bool owns)
    {
        if (buffer == m_buffer) {
            m_owns = owns;
            return;
        }
        Release();
        m_buffer = buffer;
        m_owns = owns;
    }
    // A new owned buffer of that many elements.
    T* Allocate(std::size_t count)
    {
        Reset(new T[count](), true);
        return m_buffer;
    }

private:
    void Release()
    {
        if (m_owns)
            delete[] m_buffer;
        m_buffer = nullptr;
        m_owns = false;
    }

    T* m_buffer = nullptr;
    bool m_owns = false;
};
