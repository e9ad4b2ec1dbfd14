#pragma once
// A small UDP text socket: a text goes out as one datagram of UTF-8 followed by a zero byte, to one computer or
// to the subnet, and one datagram comes back as text, optionally with a time-out.
//
// The socket is made on first use on the calling thread and used only there. A receive waits on that thread in
// steps of 200 ms and lets the thread's other events run in between, as a window's messages kept flowing.
// Failures come back as 0 with an error text; nothing is shown to the user.
#include "qorcore/link/transport/UdpDatagram.h"

#include "platform/CArchive.h"

#include <QString>
#include <QStringList>
#include <memory>

class QUdpSocket;

class UDPWrapper : public CObject
{
    DECLARE_SERIAL(UDPWrapper)
public:
    // The longest text in characters, and the longest datagram a receive takes (the text's UTF-8 bytes and the
    // zero byte).
    static constexpr int kMaxTextCharacters = 511;
    static constexpr int kMaxDatagramBytes = 1022;

    explicit UDPWrapper(int perAdapterBroadcast = 0);
    // Copies carry only the per-adapter flag: a socket belongs to one object.
    UDPWrapper(const UDPWrapper& other);
    UDPWrapper& operator=(const UDPWrapper& other);
    ~UDPWrapper() override;

    // Sends the text to host:port, or to the subnet when host is empty after trimming. Returns 1 when sent.
    int Send(const QString& host, quint32 port, const QString& text, QString& error);
    // Receives one datagram on the port (0: whatever port the socket has). Returns 1 with its text.
    int Receive(quint32 port, QString& text, QString& error);
    // As above, giving up after timeoutMs (0 waits for ever).
    int Receive(quint32 port, QString& text, int timeoutMs, QString& error);
    void GetLastSenderInfo(QString& address, quint32& port) const;

    // Keeps the socket when it exists and the port is 0 or its own; otherwise binds a new one to the port (0: any
    // port) on the configured local address. Returns 1 on success.
    int InitSocket(quint32 port, QString& error);
    void DisposeSocket();
    static void GetBroadcastAddresses(QStringList& addresses);

    // The datagram of a text: refused (false, with the error text) when the text is missing or longer than a
    // receiver takes. A text's UTF-8 may be up to three bytes a character, so a text within the character limit
    // can still be too long in bytes, which a receiver would fail on.
    static bool EncodeText(const QString& text, QByteArray& datagram, QString& error);
    // The text of a datagram: its bytes up to the first zero byte, as UTF-8; false when they are not UTF-8.
    static bool DecodeText(const QByteArray& datagram, QString& text);

    int GetPerAdapterBroadcast() const { return m_perAdapter; }
    // The port the socket is bound to, 0 without one.
    quint16 GetBoundPort() const;
    void SetSettings(const UdpSettings& settings) { m_settings = settings; }
    const UdpSettings& GetSettings() const { return m_settings; }

    void Serialize(CArchive& ar) override;

private:
    int ReceiveUntil(quint32 port, QString& text, int timeoutMs, QString& error);

    int m_perAdapter = 0;
    std::unique_ptr<QUdpSocket> m_socket;
    QString m_lastSender;
    quint32 m_lastPort = 0;
    UdpSettings m_settings = UdpSettings::Defaults();
};
