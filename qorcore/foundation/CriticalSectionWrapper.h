#pragma once
// The lock of every class used from several threads. Re-entry by the thread that holds it is allowed.
#include <mutex>

class CriticalSectionWrapper
{
public:
    CriticalSectionWrapper() = default;
    virtual ~CriticalSectionWrapper() = default;
    CriticalSectionWrapper(const CriticalSectionWrapper&) = delete;
    CriticalSectionWrapper& operator=(const CriticalSectionWrapper&) = delete;

    void EnterSection() { m_section.lock(); }
    void LeaveSection() { m_section.unlock(); }
    // True when the section was entered without waiting.
    bool TryEnterSection() { return m_section.try_lock(); }

private:
    std::recursive_mutex m_section;
};

// Scope guard: enters the section on construction and leaves it on every way out of the scope.
class CriticalSectionLock
{
public:
    explicit CriticalSectionLock(CriticalSectionWrapper& section) : m_section(section) { m_section.EnterSection(); }
    virtual ~CriticalSectionLock() { m_section.LeaveSection(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSectionWrapper& m_section;
};
