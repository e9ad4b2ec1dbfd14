/*
 * Keeps a mutex-guarded list of unsent batches that senders empty and refill. Entries are moved
 * out under the lock and belong to the caller until PutBack returns them, so the lock is not held
 * during the attempt in between. The static helpers take no lock and work on whatever list they
 * are given.
 */
#include "qorcore/link/transport/PacketRetryBuffer.h"

#include <iterator>

PacketRetryBuffer::Entries PacketRetryBuffer::TakeFor(const SockAddress& destination)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return TakeOut(m_entries, destination);
}

PacketRetryBuffer::Entries PacketRetryBuffer::TakeAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Entries taken;
    taken.swap(m_entries);
    return taken;
}

qint64 PacketRetryBuffer::PutBack(Entries entries, Entry added)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // If A and B were taken out and C arrived meanwhile, this restores A, B, C, and the added
    // batch follows as the newest.
    m_entries.insert(m_entries.begin(), std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
    if (!added.objects.empty())
        m_entries.push_back(std::move(added));
    return CountOf(m_entries);
}

qint64 PacketRetryBuffer::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return CountOf(m_entries);
}

std::vector<PacketRetryBuffer::Entries> PacketRetryBuffer::GroupByDestination(Entries entries)
{
    std::vector<Entries> groups;
    while (!entries.empty()) {
        // This must be a copy: TakeOut moves from and erases the front entry, so a reference would
        // dangle. Batches for X, Y, X become the groups {X, X} and {Y}.
        const SockAddress destination = entries.front().destination;
        groups.push_back(TakeOut(entries, destination));
    }
    return groups;
}

std::vector<const CObject*> PacketRetryBuffer::Objects(const Entries& entries)
{
    std::vector<const CObject*> all;
    for (const Entry& entry : entries)
        for (const auto& object : entry.objects)
            all.push_back(object.get());
    return all;
}

PacketRetryBuffer::Entries PacketRetryBuffer::TakeOut(Entries& from, const SockAddress& destination)
{
    Entries taken;
    for (auto it = from.begin(); it != from.end();) {
        if (it->destination == destination) {
            taken.push_back(std::move(*it));
            it = from.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

qint64 PacketRetryBuffer::CountOf(const Entries& entries)
{
    qint64 n = 0;
    for (const Entry& entry : entries)
        n += qint64(entry.objects.size());
    return n;
}
