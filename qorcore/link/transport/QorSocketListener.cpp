/*
 * Routes Qt's new-connection signal through a virtual slot to the owner's accept step.
 */
#include "qorcore/link/transport/QorSocketListener.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/QorSocketInterface.h"

QorSocketListener::QorSocketListener(QorSocketInterface* owner) : m_owner(owner)
{
    connect(this, &QTcpServer::newConnection, this, &QorSocketListener::OnAccept);
}

void QorSocketListener::OnAccept()
{
    // With no owner, the connection stays pending in the server, unaccepted.
    if (m_owner)
        CallHandler(lcQorLink, "Accepting a connection", [this] { m_owner->ProcessPendingAccept(); });
}
