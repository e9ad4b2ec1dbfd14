#pragma once
// A process's persistent heartbeat connection to its peer. It carries no data;
// its closing means the peer is gone. Derived sockets tell their owner in
// Closed, which runs once control is back in the event loop, so the owner may
// replace the socket without deleting it inside its own notification.
#include <QTcpSocket>

class LinkHeartbeat : public QTcpSocket
{
    Q_OBJECT
public:
    LinkHeartbeat();

    // Deleter for an owner's pointer: the socket may be dropped from inside one
    // of its own notifications, so it is cut off at once and deleted once control
    // is back in the event loop.
    template <class T>
    static void DeleteLater(T* socket)
    {
        if (!socket)
            return;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }

protected:
    // The connection closed: Closed follows through the event loop.
    virtual void OnClose();
    virtual void Closed() = 0;
};
