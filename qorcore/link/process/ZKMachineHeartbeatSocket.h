#pragma once
// The host's persistent heartbeat connection to the calibration application;
// its closing tells the owner that the calibration application is gone.
#include "qorcore/link/transport/LinkHeartbeat.h"

class ZKMachineBase;

class ZKMachineHeartbeatSocket : public LinkHeartbeat
{
public:
    explicit ZKMachineHeartbeatSocket(ZKMachineBase* owner) : m_owner(owner) {}

protected:
    void Closed() override;

private:
    ZKMachineBase* m_owner;
};
