// The order the retry buffer keeps: a peer must receive the objects it missed in the order they were first sent,
// whichever of the take-outs and put-backs happened in between.
#include "qorcore/link/transport/PacketRetryBuffer.h"

#include <gtest/gtest.h>

namespace {

PacketBatch batchOf(std::vector<const CObject*>& record, int count)
{
    PacketBatch batch;
    for (int i = 0; i < count; ++i) {
        batch.push_back(std::make_unique<SockAddress>());
        record.push_back(batch.back().get());
    }
    return batch;
}

} // namespace

TEST(PacketRetryBuffer, KeepsTheFirstSendOrderThroughTakeOutsAndPutBacks)
{
    const SockAddress a(QStringLiteral("10.0.0.1"), 4000);
    const SockAddress b(QStringLiteral("10.0.0.2"), 4000);
    // The same peer written another way is the same destination.
    const SockAddress aAgain(QStringLiteral(" 10.0.0.1 "), 4000);
    std::vector<const CObject*> toA, toB;
    PacketRetryBuffer buffer;
    buffer.PutBack({}, { a, batchOf(toA, 2) });
    buffer.PutBack({}, { b, batchOf(toB, 1) });
    EXPECT_EQ(buffer.PutBack({}, { aAgain, batchOf(toA, 1) }), 4);
    // An empty batch is not kept.
    EXPECT_EQ(buffer.PutBack({}, { a, PacketBatch() }), 4);

    PacketRetryBuffer::Entries forA = buffer.TakeFor(a);
    EXPECT_EQ(PacketRetryBuffer::Objects(forA), toA);
    EXPECT_EQ(buffer.Count(), 1);

    // The attempt failed: the taken batches go back in front, the new one after everything held.
    EXPECT_EQ(buffer.PutBack(std::move(forA), { a, batchOf(toA, 1) }), 5);

    const std::vector<PacketRetryBuffer::Entries> groups = PacketRetryBuffer::GroupByDestination(buffer.TakeAll());
    EXPECT_EQ(buffer.Count(), 0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].front().destination, a);
    EXPECT_EQ(PacketRetryBuffer::Objects(groups[0]), toA);
    EXPECT_EQ(PacketRetryBuffer::Objects(groups[1]), toB);
}
