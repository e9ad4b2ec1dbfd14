#include "qorcore/link/transport/LinkHeartbeat.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"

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
            // The close reaches the process's handler from the event loop: a failing handler costs this event.
            if (self)
                CallHandler(lcQorLink, "The heartbeat's close", [&] { self->Closed(); });
        },
        Qt::QueuedConnection);
}
