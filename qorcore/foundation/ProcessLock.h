#pragma once
// A busy flag that keeps a handler from being entered again on the same thread while it is still at work (for
// example a timer handler that pumps messages). Not a lock between threads.
class ProcessLock
{
public:
    ProcessLock() = default;
    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

private:
    bool m_locked = false;
};

// Scope guard of a ProcessLock. It unlocks only while it still holds the flag, so an explicit Unlock followed by a
// nested call that locks again is not undone when this guard goes.
class ProcessLocker
{
public:
    explicit ProcessLocker(ProcessLock& lock) : m_lock(lock)
    {
        m_lock.Lock();
        m_holding = true;
    }
    ~ProcessLocker() { Unlock(); }
    ProcessLocker(const ProcessLocker&) = delete;
    ProcessLocker& operator=(const ProcessLocker&) = delete;

    void Unlock()
    {
        if (m_holding) {
            m_lock.Unlock();
            m_holding = false;
        }
    }

private:
    ProcessLock& m_lock;
    bool m_holding = false;
};
