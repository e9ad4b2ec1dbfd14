#include "qorcore/link/ZKMachineHeartbeatSocket.h"

#include "qorcore/link/ZKMachineBase.h"

#include <QPointer>

ZKMachineHeartbeatSocket::ZKMachineHeartbeatSocket(ZKMachineBase* owner) : m_owner(owner)
{
    connect(this, &QTcpSocket::disconnected, this, &ZKMachineHeartbeatSocket::OnClose);
    // Nothing is ever read from the heartbeat; whatever arrives is discarded.
    connect(this, &QTcpSocket::readyRead, this, [this] { readAll(); });
}

void ZKMachineHeartbeatSocket::OnClose()
{
    QPointer<ZKMachineHeartbeatSocket> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_owner)
                self->m_owner->HeartbeatClosed(self.data());
        },
        Qt::QueuedConnection);
}
