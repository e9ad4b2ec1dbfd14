#pragma once
// An instrument interface's persistent connection to the host. It carries no data; its closing tells the
// interface that the host is gone.
#include <QTcpSocket>

class KVInstBase;

class KVIBHeartbeat : public QTcpSocket
{
    Q_OBJECT
public:
    explicit KVIBHeartbeat(KVInstBase* owner);

protected:
    // The owner hears of the close once control is back in the event loop, so it may replace this socket
    // without deleting it inside its own notification.
    virtual void OnClose();

private:
    KVInstBase* m_owner;
};
