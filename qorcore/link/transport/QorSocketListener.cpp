#include "qorcore/link/transport/QorSocketListener.h"

#include "qorcore/link/transport/QorSocketInterface.h"

QorSocketListener::QorSocketListener(QorSocketInterface* owner) : m_owner(owner)
{
    connect(this, &QTcpServer::newConnection, this, &QorSocketListener::OnAccept);
}

void QorSocketListener::OnAccept()
{
    if (m_owner)
        m_owner->ProcessPendingAccept();
}
