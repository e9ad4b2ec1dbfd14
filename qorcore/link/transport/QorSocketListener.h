#pragma once
// The listening socket of a QorSocketInterface: each accept goes to the interface, which keeps at most one
// connection.
#include <QTcpServer>

class QorSocketInterface;

class QorSocketListener : public QTcpServer
{
    Q_OBJECT
public:
    explicit QorSocketListener(QorSocketInterface* owner = nullptr);
    void SetOwner(QorSocketInterface* owner) { m_owner = owner; }

protected:
    virtual void OnAccept();

private:
    QorSocketInterface* m_owner;
};
