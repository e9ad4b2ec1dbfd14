#pragma once
// Socket errors as the user and the callers see them: the link's own error numbers (10061 refused, 10060 timed
// out, ...), the same whatever the operating system reports, so that messages, logs and decisions keyed on a
// number mean one thing everywhere, and a short system text for each.
#include <QAbstractSocket>
#include <QString>

class SocketError
{
public:
    static constexpr int WSAEINTR = 10004;
    static constexpr int WSAEINVAL = 10022;
    static constexpr int WSAEWOULDBLOCK = 10035;
    static constexpr int WSAEMSGSIZE = 10040;
    static constexpr int WSAEADDRINUSE = 10048;
    static constexpr int WSAEADDRNOTAVAIL = 10049;
    static constexpr int WSAENETUNREACH = 10051;
    static constexpr int WSAECONNABORTED = 10053;
    static constexpr int WSAECONNRESET = 10054;
    static constexpr int WSAENOTCONN = 10057;
    static constexpr int WSAETIMEDOUT = 10060;
    static constexpr int WSAECONNREFUSED = 10061;
    static constexpr int WSAEHOSTUNREACH = 10065;
    static constexpr int WSAHOST_NOT_FOUND = 11001;

    // The number of a Qt socket error.
    static int FromQt(QAbstractSocket::SocketError error);
    // The number of a system error (errno) met on a socket.
    static int FromErrno(int error);
    // The system's text for a number, empty when there is none.
    static QString Text(int number);

    // The calling thread's last socket error: one per thread, so that a failure on one thread never reads as
    // another thread's.
    static int GetLast();
    static void SetLast(int number);
};
