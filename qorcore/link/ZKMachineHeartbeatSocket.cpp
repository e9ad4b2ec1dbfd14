/*
 * Tells the owner that the connection ended, passing this socket along.
 */
#include "qorcore/link/ZKMachineHeartbeatSocket.h"

#include "qorcore/link/ZKMachineBase.h"

void ZKMachineHeartbeatSocket::Closed()
{
    m_owner->HeartbeatClosed(this);
}
