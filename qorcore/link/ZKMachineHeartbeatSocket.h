#pragma once
// The host's persistent heartbeat connection to the calibration application. It carries no data; its closing
// tells the owner that the calibration application is gone.
#include <QTcpSocket>

class ZKMachineBase;

class ZKMachineHeartbeatSocket : public QTcpSocket
{
    Q_OBJECT
public:
    explicit ZKMachineHeartbeatSocket(ZKMachineBase* owner);

protected:
    // The connection closed: the owner hears of it once control is back in the event loop, so the owner may
    // replace this socket without deleting it inside its own notification.
    virtual void OnClose();

private:
    ZKMachineBase* m_owner;
};
