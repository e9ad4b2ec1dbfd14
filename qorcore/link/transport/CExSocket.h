#pragma once
// A blocking TCP socket whose connect, send and receive calls end after a time-out (0: none), with sending a text
// and receiving up to a terminator. Calls from several threads are serialised. A call that runs out of time fails
// with the socket error WSAETIMEDOUT (SocketError::GetLast on the calling thread).
#include "platform/CObject.h"

#include <QString>
#include <mutex>

class CExSocket : public CObject
{
    DECLARE_DYNAMIC(CExSocket)
public:
    CExSocket();
    ~CExSocket() override;
    CExSocket(const CExSocket&) = delete;
    CExSocket& operator=(const CExSocket&) = delete;

    // Non-zero when connected.
    int Connect(const QString& host, quint16 port, int timeoutMs);
    // Byte count, or -1 on failure (a missing buffer fails at once).
    int Send(const void* buffer, int length, int timeoutMs, int flags = 0);
    int Receive(void* buffer, int length, int timeoutMs, int flags = 0);
    // 1 when the whole text, in the system's 8-bit encoding, went out with one send.
    int Send(const QString& text, int timeoutMs, int flags = 0);
    // Reads one byte at a time until the bytes end with the terminator; the text then holds everything read,
    // the terminator included, and the result is 1. On failure the text is emptied and the result is 0.
    int Receive(QString& text, const QString& terminator, int timeoutMs, int flags = 0);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    // Waits until the socket is ready for the events or the time runs out; false sets the last error.
    bool WaitFor(short events, int timeoutMs);

    std::recursive_mutex m_lock;
    int m_fd = -1;
};
