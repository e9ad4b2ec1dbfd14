/*
 * Makes one blocking connection attempt and reduces its outcome to an error number, which the text
 * function later turns into a multi-line message. The caller carries that number between the two;
 * the socket passed along only supplies the local end.
 */
#include "qorcore/link/transport/HeartbeatConnect.h"

#include "qorcore/link/transport/SocketError.h"

#include "qorcore/foundation/QorFormat.h"

#include <QTcpSocket>

bool ConnectHeartbeat(QTcpSocket& socket, const QString& host, quint32 port, int timeoutMs, int& error)
{
    error = 0;
    // Refused before the socket is touched: the cast below keeps 16 bits, so port 65616 would
    // otherwise become 80.
    if (port == 0 || port > 0xFFFF || host.isEmpty()) {
        error = SocketError::WSAEADDRNOTAVAIL;
    } else {
        socket.connectToHost(host, quint16(port));
        if (!socket.waitForConnected(timeoutMs))
            error = SocketError::FromQt(socket.error());
    }
    // A success leaves the last recorded error as it was.
    if (error)
        SocketError::SetLast(error);
    return error == 0;
}

QString HeartbeatConnectionErrorText(const QTcpSocket& socket, int error, const QString& host, quint32 port)
{
    const QString errorText = SocketError::Text(error);
    QString msg = QorFormat(QStringLiteral("Meridex Socket Connection Error = %d"), error);
    if (!errorText.isEmpty())
        msg += QStringLiteral(", ") + errorText;
    if (!socket.localAddress().isNull())
        msg += QorFormat(QStringLiteral("\n   local name - %s:%d"), socket.localAddress().toString(),
                         int(socket.localPort()));
    else if (!errorText.isEmpty())
        msg += QStringLiteral("\n   local name unavailable, ") + errorText;
    else
        msg += QStringLiteral("\n   local name unavailable");
    msg += QorFormat(QStringLiteral("\n   dest addr - %s:%d"), host, int(port));
    return msg;
}
