/*
 * Passes the close on to the owner, naming the socket that closed.
 */
#include "qorcore/link/KVMBHeartbeat.h"

#include "qorcore/link/KVMachineBase.h"

void KVMBHeartbeat::Closed()
{
    m_owner->HeartbeatClosed(this);
}
