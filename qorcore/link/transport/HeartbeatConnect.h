#pragma once
// Opening a client's heartbeat connection to its host, and the text that tells the user why it failed, which the
// host side of the calibration link and the instrument interfaces share.
#include <QString>

class QTcpSocket;

// Connects the socket to host:port within the time-out. On failure returns false and sets error to the socket
// error number (SocketError's numbering, as the user's texts show it).
bool ConnectHeartbeat(QTcpSocket& socket, const QString& host, quint32 port, int timeoutMs, int& error);
// "Meridex Socket Connection Error = <n>" with the system's text, the socket's own name and the destination.
QString HeartbeatConnectionErrorText(const QTcpSocket& socket, int error, const QString& host, quint32 port);
