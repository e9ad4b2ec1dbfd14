/*
 * Translates Qt socket errors and errno values into WSA numbers, supplies English text for them,
 * and keeps one last error number per thread. The translating functions only return their result;
 * a caller that wants GetLast to report it must pass it to SetLast.
 */
#include "qorcore/link/transport/SocketError.h"

#include <cerrno>

int SocketError::FromQt(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return WSAECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return WSAECONNRESET;
    case QAbstractSocket::HostNotFoundError: return WSAHOST_NOT_FOUND;
    case QAbstractSocket::SocketTimeoutError: return WSAETIMEDOUT;
    case QAbstractSocket::AddressInUseError: return WSAEADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return WSAEADDRNOTAVAIL;
    case QAbstractSocket::NetworkError: return WSAENETUNREACH;
    case QAbstractSocket::DatagramTooLargeError: return WSAEMSGSIZE;
    case QAbstractSocket::UnsupportedSocketOperationError: return WSAEINVAL;
    // Shares its number with the unsupported operation above, so the Qt error cannot be recovered
    // from the result.
    case QAbstractSocket::UnknownSocketError: return WSAEINVAL;
    default: return WSAECONNABORTED;
    }
}

int SocketError::FromErrno(int error)
{
    switch (error) {
    case EINTR: return WSAEINTR;
    case EINVAL: return WSAEINVAL;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so this case covers both; a separate
    // label would be a duplicate and not compile.
    case EAGAIN: return WSAEWOULDBLOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNRESET:
    // Writing to a connection the peer has closed can fail with either of these two, so callers
    // see one number for both.
    case EPIPE: return WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAECONNABORTED;
    }
}

QString SocketError::Text(int number)
{
    switch (number) {
    case WSAEINTR: return QStringLiteral("A blocking operation was interrupted.");
    case WSAEINVAL: return QStringLiteral("An invalid argument was supplied.");
    case WSAEMSGSIZE: return QStringLiteral("A message sent on a datagram socket was larger than the internal buffer.");
    case WSAEADDRINUSE: return QStringLiteral("Only one usage of each socket address is normally permitted.");
    case WSAEADDRNOTAVAIL: return QStringLiteral("The requested address is not valid in its context.");
    case WSAENETUNREACH: return QStringLiteral("A socket operation was attempted to an unreachable network.");
    case WSAECONNABORTED: return QStringLiteral("An established connection was aborted.");
    case WSAECONNRESET: return QStringLiteral("An existing connection was forcibly closed by the remote host.");
    case WSAENOTCONN: return QStringLiteral("The socket is not connected.");
    case WSAETIMEDOUT: return QStringLiteral("The connection attempt timed out.");
    case WSAECONNREFUSED:
        return QStringLiteral("No connection could be made because the target machine actively refused it.");
    case WSAEHOSTUNREACH: return QStringLiteral("A socket operation was attempted to an unreachable host.");
    case WSAHOST_NOT_FOUND: return QStringLiteral("No such host is known.");
    // Any other number, including 0 and WSAEWOULDBLOCK, gives a null string.
    default: return {};
    }
}

namespace {
// Each thread has its own copy, starting at 0, so an error set on one thread is not seen on
// another. Here only SetLast changes it, so a value stays until the next call on that thread.
thread_local int lastSocketError = 0;
}

int SocketError::GetLast()
{
    return lastSocketError;
}

void SocketError::SetLast(int number)
{
    lastSocketError = number;
}
