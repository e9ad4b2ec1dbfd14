#pragma once
// The packet socket of an instrument interface: buffering on, each received object handed to the one handler of
// its interface that its class calls for.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/QuickSock.h"

class KVInstBase;
class KVIRCPacket;

class KVIBQuickSock : public QuickSock
{
public:
    explicit KVIBQuickSock(KVInstBase* owner);

    // Offers each object to a waiting request first; the rest go through the dispatch table, first match wins,
    // so a derived packet class is handled by its nearest listed base.
    void ProcessPacket(PacketBatch batch) override;
    // The remote-control packets, first match wins as well.
    void OnKVIRCPacket(KVIRCPacket& packet);

private:
    KVInstBase* m_owner;
    // One line for each object whose handler failed would let a host fill the log with a single batch.
    RepeatedLines m_failureLines;
};
