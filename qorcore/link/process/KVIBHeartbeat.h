#pragma once
// An instrument interface's persistent connection to the host; its closing tells the interface that the host
// is gone.
#include "qorcore/link/transport/LinkHeartbeat.h"

class KVInstBase;

class KVIBHeartbeat : public LinkHeartbeat
{
public:
    explicit KVIBHeartbeat(KVInstBase* owner) : m_owner(owner) {}

protected:
    void Closed() override;

private:
    KVInstBase* m_owner;
};
