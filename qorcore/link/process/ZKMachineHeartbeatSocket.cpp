/*
 * Forwards the end of the connection to the owner, passing itself as the socket that closed.
 */
#include "qorcore/link/process/ZKMachineHeartbeatSocket.h"

#include "qorcore/link/process/ZKMachineBase.h"

void ZKMachineHeartbeatSocket::Closed()
{
    m_owner->HeartbeatClosed(this);
}
