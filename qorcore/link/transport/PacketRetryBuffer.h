#pragma once
// Batches that could not be sent, kept as copies with the destination each was meant for, oldest first. Safe from
// any thread. A sender takes the batches out for its attempt and puts back what failed, so an attempt running at
// the same time on another thread can never send the same objects twice.
#include "qorcore/link/transport/PacketBatch.h"
#include "qorcore/link/transport/SockAddress.h"

#include <QtGlobal>
#include <mutex>
#include <vector>

class PacketRetryBuffer
{
public:
    struct Entry
    {
        SockAddress destination;
        PacketBatch objects;
    };
    using Entries = std::vector<Entry>;

    // Takes out every batch for the destination, oldest first.
    Entries TakeFor(const SockAddress& destination);
    // Takes out everything.
    Entries TakeAll();
    // Puts batches back in front of those held now, in their order, and a new batch (unless empty) at the end, in
    // one step; returns the number of objects then held.
    qint64 PutBack(Entries entries, Entry added = {});
    // Number of objects held.
    qint64 Count() const;

    // Splits batches into one group a destination, groups in the order their first batches came and batches in
    // order within each.
    static std::vector<Entries> GroupByDestination(Entries entries);
    // The objects of the batches in order, as one send's element list (the batches keep owning them).
    static std::vector<const CObject*> Objects(const Entries& entries);

private:
    // Moves the batches for the destination out of from, keeping the order of both.
    static Entries TakeOut(Entries& from, const SockAddress& destination);
    static qint64 CountOf(const Entries& entries);

    mutable std::mutex m_lock;
    Entries m_entries;
};
