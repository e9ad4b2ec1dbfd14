/*
 * Passes the close on to the owner, naming the socket that closed.
 */
#include "qorcore/link/KVIBHeartbeat.h"

#include "qorcore/link/KVInstBase.h"

void KVIBHeartbeat::Closed()
{
    m_owner->HeartbeatClosed(this);
}
