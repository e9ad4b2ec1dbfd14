#pragma once
// The host's packet socket of the calibration link: buffering on, batches dispatched to its ZKMachineBase.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/QuickSock.h"

class ZKMachineBase;

class ZKMachineQuickSock : public QuickSock
{
public:
    explicit ZKMachineQuickSock(ZKMachineBase* owner);

    void ProcessPacket(PacketBatch batch) override;
    // Offers each object to a waiting caller, then dispatches measurement and frame requests to the owner.
    void ProcessObArray(PacketBatch& batch);
    // Sends only while the owner is connected; 0 otherwise.
    int SendPacket(const CObject* object);
    // Buffered batches are retried only while the heartbeat is up: a retry connection made while the
    // calibration application restarts would be taken as its new heartbeat and the batch lost.
    void OnTimer(unsigned id) override;

private:
    ZKMachineBase* m_owner;
    // One line for each request whose handler failed would let a host fill the log with a single batch.
    RepeatedLines m_failureLines;
};
