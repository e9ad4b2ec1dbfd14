#include "qorcore/link/KVIBHeartbeat.h"

#include "qorcore/link/KVInstBase.h"

#include <QPointer>

KVIBHeartbeat::KVIBHeartbeat(KVInstBase* owner) : m_owner(owner)
{
    connect(this, &QTcpSocket::disconnected, this, &KVIBHeartbeat::OnClose);
    // Nothing is ever read from the heartbeat; whatever arrives is discarded.
    connect(this, &QTcpSocket::readyRead, this, [this] { readAll(); });
}

void KVIBHeartbeat::OnClose()
{
    QPointer<KVIBHeartbeat> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_owner)
                self->m_owner->HeartbeatClosed(self.data());
        },
        Qt::QueuedConnection);
}
