#pragma once
// The packet socket of a machine process: buffering on, batches dispatched to
// its KVMachineBase.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/QuickSock.h"

class KVMachineBase;

class KVMBQuickSock : public QuickSock
{
public:
    explicit KVMBQuickSock(KVMachineBase* owner);

    // Offers each object to a waiting caller, then hands the machine commands to
    // the owner's handlers in a fixed order (first match wins); everything else,
    // the header included, is dropped unhandled.
    void ProcessPacket(PacketBatch batch) override;

private:
    KVMachineBase* m_owner;
    // One line for each command whose handler failed would let a host fill the log with a single batch.
    RepeatedLines m_failureLines;
};
