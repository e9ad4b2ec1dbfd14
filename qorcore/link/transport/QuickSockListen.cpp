/*
 * Empties the queue of pending connections whenever Qt signals a new one, giving each socket to
 * the owner or dropping it when no owner is set, and reads the kernel's limit for the accept
 * queue.
 */
#include "qorcore/link/transport/QuickSockListen.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/QuickSock.h"

#include <QFile>
#include <QTcpSocket>
#include <sys/socket.h>

QuickSockListen::QuickSockListen(QObject* parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &QuickSockListen::OnAccept);
}

void QuickSockListen::OnAccept()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        if (m_owner)
            CallHandler(lcQorLink, "Accepting a connection", [&] { m_owner->ReadAcceptedSocket(socket); });
        else
            socket->abort(), socket->deleteLater();
    }
}

int QuickSockListen::SystemBacklog()
{
    QFile file(QStringLiteral("/proc/sys/net/core/somaxconn"));
    if (file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int value = file.readAll().trimmed().toInt(&ok);
        if (ok && value > 0)
            return value;
    }
    // The compile-time constant serves when the file cannot be opened or holds no positive number.
    return SOMAXCONN;
}
