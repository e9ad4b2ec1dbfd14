#pragma once
// The listening socket of one QuickSock: every accepted connection is handed to the owner, which reads one batch
// from it on this thread's event loop.
#include <QTcpServer>

class QuickSock;

class QuickSockListen : public QTcpServer
{
    Q_OBJECT
public:
    explicit QuickSockListen(QObject* parent = nullptr);

    void SetOwner(QuickSock* owner) { m_owner = owner; }

    // The longest accept queue the system grants (net.core.somaxconn). A burst of senders that overflows a short
    // queue has its connections reset by the kernel after the senders wrote into them.
    static int SystemBacklog();
    QuickSock* GetOwner() const { return m_owner; }

protected:
    // Accepts every pending connection and gives it to the owner.
    virtual void OnAccept();

private:
    QuickSock* m_owner = nullptr;
};
