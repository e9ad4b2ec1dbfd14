/*
 * Hands object pointers between threads, with one mutex guarding both the items and the count of
 * waiters. Putting stores only the address, so the object must outlive its stay. Clearing wakes
 * nobody.
 */
#include "qorcore/foundation/BlockingQueue.h"

IMPLEMENT_DYNAMIC(BlockingQueue, CObject)

void BlockingQueue::Put(CObject& object)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.push_back(&object);
    m_notEmpty.notify_one();
}

void BlockingQueue::PutAtFront(CObject& object)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.push_front(&object);
    m_notEmpty.notify_one();
}

CObject& BlockingQueue::Get()
{
    std::unique_lock<std::mutex> guard(m_lock);
    ++m_waiters;
    // Rechecks after each wake-up, since another worker may have taken the item first.
    m_notEmpty.wait(guard, [this] { return !m_items.empty(); });
    --m_waiters;
    CObject* object = m_items.front();
    m_items.pop_front();
    return *object;
}

quint64 BlockingQueue::GetSize() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items.size();
}

quint64 BlockingQueue::GetNumWaiters() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiters;
}

void BlockingQueue::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.clear();
}
