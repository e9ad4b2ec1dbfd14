#pragma once
// A manual-reset event: once triggered it stays signalled until reset. The thread that waits on it can keep its
// event loop running meanwhile, so windows repaint and posted messages are delivered.
#include <condition_variable>
#include <mutex>
#include <vector>

class QAbstractEventDispatcher;

class EventWrapper
{
public:
    EventWrapper() = default;
    virtual ~EventWrapper() = default;
    EventWrapper(const EventWrapper&) = delete;
    EventWrapper& operator=(const EventWrapper&) = delete;

    void Trigger();
    void Reset();
    bool IsSignalled() const;
    // Blocks without pumping; a negative time-out waits for ever. True when the event is signalled.
    bool Wait(int timeoutMs = -1) const;
    // Waits until the event is signalled, delivering the calling thread's events meanwhile. With allowCancel the
    // wait also ends within about 100 ms of StopNow becoming non-zero.
    void WaitWithMessagePump(int allowCancel);
    // Waits at most timeoutMs (negative: no limit) for the event while delivering the thread's events; returns
    // early when the event is signalled. True when it is signalled.
    bool WaitPumping(int timeoutMs);

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_signalled = false;
    std::vector<QAbstractEventDispatcher*> m_pumpingWaiters;
};
