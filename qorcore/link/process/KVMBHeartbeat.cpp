/*
 * Tells the owning machine process which heartbeat connection has closed.
 */
#include "qorcore/link/process/KVMBHeartbeat.h"

#include "qorcore/link/process/KVMachineBase.h"

void KVMBHeartbeat::Closed()
{
    m_owner->HeartbeatClosed(this);
}
