#pragma once
// A queue of objects (not owned) that workers take from; Get blocks until something is there.
#include "platform/CObject.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>

class BlockingQueue : public CObject
{
    DECLARE_DYNAMIC(BlockingQueue)

public:
    BlockingQueue() = default;
    ~BlockingQueue() override = default;
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    void Put(CObject& object);
    void PutAtFront(CObject& object);
    CObject& Get();
    quint64 GetSize() const;
    quint64 GetNumWaiters() const;
    // Removes everything still queued (nothing is deleted).
    void Clear();

private:
    mutable std::mutex m_lock;
    std::condition_variable m_notEmpty;
    std::deque<CObject*> m_items;
    quint64 m_waiters = 0;
};
