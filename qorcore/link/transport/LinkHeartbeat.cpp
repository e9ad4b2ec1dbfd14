#include "qorcore/link/transport/LinkHeartbeat.h"

#include <QPointer>

LinkHeartbeat::LinkHeartbeat()
{
    connect(this, &QTcpSocket::disconnected, this, &LinkHeartbeat::OnClose);
    // Nothing is ever read from the heartbeat; whatever arrives is discarded so
    // it cannot pile up.
    setReadBufferSize(256);
    connect(this, &QTcpSocket::readyRead, this, [this] { readAll(); });
}

void LinkHeartbeat::OnClose()
{
    QPointer<LinkHeartbeat> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->Closed();
        },
        Qt::QueuedConnection);
}
