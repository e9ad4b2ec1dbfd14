/*
 * Passes the connection's closing to its owner, naming which heartbeat closed.
 */
#include "qorcore/link/process/KVIBHeartbeat.h"

#include "qorcore/link/process/KVInstBase.h"

void KVIBHeartbeat::Closed()
{
    m_owner->HeartbeatClosed(this);
}
