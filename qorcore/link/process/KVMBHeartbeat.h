#pragma once
// The machine process's persistent connection to the host; its closing tells
// the owner that the host is gone.
#include "qorcore/link/transport/LinkHeartbeat.h"

class KVMachineBase;

class KVMBHeartbeat : public LinkHeartbeat
{
public:
    explicit KVMBHeartbeat(KVMachineBase* owner) : m_owner(owner) {}

protected:
    void Closed() override;

private:
    KVMachineBase* m_owner;
};
