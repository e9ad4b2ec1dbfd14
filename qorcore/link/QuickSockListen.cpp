/*
 * Passes each queued connection to the owner for reading; without an owner the socket is aborted
 * and deleted, as nothing would read it.
 */
#include "qorcore/link/QuickSockListen.h"

#include "qorcore/link/QuickSock.h"

#include <QTcpSocket>

QuickSockListen::QuickSockListen(QObject* parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &QuickSockListen::OnAccept);
}

void QuickSockListen::OnAccept()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        if (m_owner)
            m_owner->ReadAcceptedSocket(socket);
        else
            socket->abort(), socket->deleteLater();
    }
}
