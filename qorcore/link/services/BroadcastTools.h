#pragma once
// Broadcast discovery. A client broadcasts a CIDRequest (port 1500); every device listening there answers with
// a CIDResponse broadcast (port 1501) naming its type, version, name, TCP port and computer.
//
// Several processes of one user on one computer may listen to the same port: the first becomes the master that
// owns the UDP socket and passes every packet on to the others (its slaves) over a local socket named after the
// port; when the master stops, the slaves start listening again and one of them takes the port over. A lock file
// orders the choice of master. Everything runs on the event loop of the thread that made the receiver.
//
// Datagrams are outside input: one longer than 512 bytes, one that is not exactly one packet, or one from a peer
// outside the allow-list is dropped with a log line. Where a broadcast goes is set by the settings.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/messages/BroadcastPackets.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/UdpDatagram.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <memory>

class QUdpSocket;

class CBTTransmitter
{
public:
    static constexpr int kMaxPacketBytes = 512;

    CBTTransmitter();
    ~CBTTransmitter();
    CBTTransmitter(const CBTTransmitter&) = delete;
    CBTTransmitter& operator=(const CBTTransmitter&) = delete;

    // Broadcasts the packet to the port. Returns 1 when sent, else 0 with the error text. When the network
    // cannot be reached the packet still goes to this computer (127.0.0.1), but the result is 0: nobody else
    // heard it.
    int BroadcastPacket(const CBTPacket& packet, quint32 port, QString& error);
    void SetSettings(const UdpSettings& settings) { m_settings = settings; }

    // The datagram of a packet: a one-element object array. Throws what the archive throws.
    static QByteArray Encode(const CBTPacket& packet);

private:
    bool Init(QString& error);

    std::unique_ptr<QUdpSocket> m_socket;
    UdpSettings m_settings = UdpSettings::Defaults();
};

class CBTNotify
{
public:
    virtual ~CBTNotify() = default;
    // A packet that reached the listened port, with its sender.
    virtual void ProcessReceivedPacket(CBTPacket& packet, const QString& senderAddress, quint32 senderPort) = 0;
};

class CBTReceiver
{
public:
    static constexpr int kMaxPacketBytes = 512;

    CBTReceiver();
    ~CBTReceiver();
    CBTReceiver(const CBTReceiver&) = delete;
    CBTReceiver& operator=(const CBTReceiver&) = delete;

    // Listens on the port (0: a free port, which only a master can have; see GetPort) and hands what arrives to
    // the target. Returns 1 when listening, else 0 with the error text.
    int ListenForBroadcasts(quint32 port, CBTNotify* target, QString& error);
    void StopListening();
    bool IsListening() const;
    bool IsMaster() const;
    quint16 GetPort() const;
    // Slaves attached to this master.
    int SlaveCount() const;
    // Before listening: the bind address and the allow-list.
    void SetSettings(const UdpSettings& settings);

    // The packet of a datagram, or null (with the reason) when it is not exactly one packet.
    static std::unique_ptr<CBTPacket> ReadDatagram(const QByteArray& datagram, QString& why);
    // What a master passes to its slaves: the sender's header and the packet, as a two-element object array.
    static QByteArray Forwarded(const CBTPacketHdr& header, const CBTPacket& packet);
    static bool ReadForwarded(const QByteArray& bytes, CBTPacketHdr& header, std::unique_ptr<CBTPacket>& packet,
                              QString& why);

private:
    class Link;
    std::unique_ptr<Link> d;
};

class CBrowseableDevice : public CBTNotify
{
public:
    static constexpr quint32 kRequestPort = 1500;
    static constexpr quint32 kResponsePort = 1501;
    // Answers beyond this many in one second are dropped: a flood of requests must not become a flood of
    // broadcasts.
    static constexpr int kMaxAnswersPerSecond = 20;

    // Starts listening for requests with the device itself as the target.
    explicit CBrowseableDevice(quint32 requestPort = kRequestPort, quint32 responsePort = kResponsePort,
                               const UdpSettings& settings = UdpSettings::Defaults());
    ~CBrowseableDevice() override;

    // Answers a request that asks for any device or for this device's type and version.
    void ProcessReceivedPacket(CBTPacket& packet, const QString& senderAddress, quint32 senderPort) override;
    virtual void GetDeviceInfo(qint16& type, qint16& version, QString& name, qint32& tcpPort, quint8& unavailable,
                               QString& extra) = 0;

    bool IsListening() const { return m_receiver.IsListening(); }
    const QString& GetListenError() const { return m_listenError; }
    CBTReceiver& Receiver() { return m_receiver; }
    // This computer's name, at most 16 characters; "<unknown computer>" when there is none.
    static QString ComputerName();

protected:
    CBTTransmitter m_transmitter;
    CBTReceiver m_receiver;

private:
    quint32 m_responsePort;
    QString m_listenError;
    QElapsedTimer m_answerWindow;
    int m_answersInWindow = 0;
    // The flood that is not answered must not become a flood of lines either.
    RepeatedLines m_unansweredLines{ QStringLiteral("Browseable device: ... %1 more requests not answered"),
                                     [](const QString& text) { qCInfo(lcQorLink).noquote() << text; } };
};
