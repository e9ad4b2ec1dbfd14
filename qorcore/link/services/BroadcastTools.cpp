/*
 * Sends packets as UDP broadcasts, shares one listening port among processes, and answers device
 * requests. Listen takes a lock file, then either attaches to a running master over a local socket
 * or binds the port and becomes master. A master decodes each datagram, forwards it to its slaves
 * as a length-prefixed frame and then calls its target; a slave rebuilds the packet from the frame
 * and calls its own. When the link to the master ends, a slave runs Listen again.
 * CBrowseableDevice joins the two halves: requests arrive through its receiver and answers leave
 * through its transmitter.
 */
#include "qorcore/link/services/BroadcastTools.h"

#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/SocketError.h"

#include "qorcore/foundation/QorFormat.h"

#include "platform/Exceptions.h"
#include "platform/HandlerCall.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUdpSocket>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <vector>

namespace {
// A slave's frames are a header and one packet; anything much larger is not from a master of ours.
constexpr quint32 kMaxFrameBytes = 16 * 1024;
// Bytes a slave that does not read may have waiting before packets for it are dropped.
constexpr qint64 kMaxSlaveBacklog = qint64(1) << 20;
// Reaching this count makes AcceptSlaves abort further connections.
constexpr int kMaxSlaves = 64;
// Longer than kMasterConnectMs because the holder of the lock may spend that long on its own
// connection attempt. The wait blocks the calling thread.
constexpr int kLockWaitMs = 10000;
constexpr int kMasterConnectMs = 1000;

QString osError(const QString& what, int number)
{
    return QorFormat(QStringLiteral("%s => OS Error: %d"), what, number);
}

// The user's own runtime folder (not readable by others), where the lock and the masters' sockets live.
QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The fallback must come out the same in each process, or they would neither share the lock
    // nor find each other's sockets.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

// Master and slaves meet only through this name, so both sides must build it here. Port 1500 gives
// a path ending in "_port_1500".
QString masterName(quint16 port)
{
    return runtimeFolder() + QStringLiteral("/broadtools_masterwindow_port_%1").arg(port);
}

} // namespace

// ---- CBTTransmitter ----

CBTTransmitter::CBTTransmitter() = default;
// Defined here because the header only forward-declares QUdpSocket, and unique_ptr needs the full
// type to delete it.
CBTTransmitter::~CBTTransmitter() = default;

// Creates the socket on first use and keeps it. A bind address set after that has no effect on the
// open socket, while the broadcast targets are worked out from the current settings for each
// packet.
bool CBTTransmitter::Init(QString& error)
{
    if (m_socket)
        return true;
    // Kept local until both steps succeed, so a failure leaves m_socket empty and the next
    // broadcast tries again.
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(m_settings.link.bindAddress, 0)) {
        error = osError(QStringLiteral("unable to create transmitter socket!"), SocketError::FromQt(socket->error()));
        return false;
    }
    if (!UdpDatagram::SetBroadcast(*socket, true)) {
        error = osError(QStringLiteral("unable to put transmitter socket in broadcast mode!"),
                        SocketError::FromErrno(errno));
        return false;
    }
    m_socket = std::move(socket);
    return true;
}

QByteArray CBTTransmitter::Encode(const CBTPacket& packet)
{
    return PacketBatchCodec::Encode({ &packet });
}

// Succeeds only when every target took the whole datagram. The first failing target ends the loop,
// so earlier targets may have received the packet even though the result is 0.
int CBTTransmitter::BroadcastPacket(const CBTPacket& packet, quint32 port, QString& error)
{
    error.clear();
    if (!Init(error))
        return 0;
    QByteArray bytes;
    try {
        bytes = Encode(packet);
    } catch (const CArchiveException& e) {
        error =
            QorFormat(QStringLiteral("unable to broadcast the packet, due to an archive error!\n\nArchive Error: %d"),
                      int(e.cause()));
        return 0;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("out of memory!");
        return 0;
    }
    if (bytes.size() > kMaxPacketBytes) {
        error = QorFormat(QStringLiteral("The broadcast packet is too large to transmit!\n\nMax Packet Size: %d\n"
                                         "Your Packet Size: %d"),
                          kMaxPacketBytes, bytes.size());
        return 0;
    }
    const QList<QHostAddress> targets = UdpDatagram::BroadcastTargets(m_settings, false);
    // The range check must precede the cast to quint16 below: 65537 would otherwise go out on port
    // 1.
    if (port == 0 || port > 0xFFFF || targets.isEmpty()) {
        error = osError(QStringLiteral("unable to broadcast the packet due to a network error!"),
                        SocketError::WSAEADDRNOTAVAIL);
        return 0;
    }
    for (const QHostAddress& target : targets) {
        if (m_socket->writeDatagram(bytes, target, quint16(port)) == bytes.size())
            continue;
        // Taken before the loopback write, which could replace the socket's error with its own.
        const int number = SocketError::FromQt(m_socket->error());
        if (m_socket->error() == QAbstractSocket::NetworkError)
            // No route to the network: at least the devices of this computer hear it.
            m_socket->writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), quint16(port));
        error = osError(QStringLiteral("unable to broadcast the packet due to a network error!"), number);
        return 0;
    }
    return 1;
}

// ---- CBTReceiver ----

class CBTReceiver::Link : public QObject
{
public:
    UdpSettings settings = UdpSettings::Defaults();
    UdpDropLog drops{ QStringLiteral("Broadcast receiver") };
    CBTNotify* target = nullptr;
    // What the caller asked for, kept so that MasterGone can repeat the call; port holds the one
    // in use.
    quint32 requestedPort = 0;
    quint16 port = 0;
    bool listening = false;
    bool master = false;
    // The socket and the server belong to the master role; a slave has toMaster instead.
    QUdpSocket* socket = nullptr;
    QLocalServer* server = nullptr;
    // Weak pointers, since a slave's socket deletes itself when it disconnects and leaves a null
    // entry until the next sweep.
    std::vector<QPointer<QLocalSocket>> slaves;
    QLocalSocket* toMaster = nullptr;
    // Bytes from the master that do not yet make a whole frame.
    QByteArray inbound;

    int Listen(quint32 wantedPort, CBTNotify* wantedTarget, QString& error);
    void Stop();

private:
    bool BecomeMaster(quint32 wantedPort, QString& error);
    void AttachTo(QLocalSocket* link);
    void ReadDatagrams();
    void Dispatch(CBTPacket& packet, const QString& address, quint32 senderPort);
    void Forward(const CBTPacketHdr& header, const CBTPacket& packet);
    void AcceptSlaves();
    void ReadFromMaster();
    void MasterGone();
};

int CBTReceiver::Link::Listen(quint32 wantedPort, CBTNotify* wantedTarget, QString& error)
{
    error.clear();
    // The old listening ends before the new request is checked, so a call that fails leaves the
    // receiver stopped, not on its former port.
    if (listening)
        Stop();
    target = wantedTarget;
    requestedPort = wantedPort;
    if (wantedPort > 0xFFFF) {
        error = osError(QStringLiteral("unable to create socket!"), SocketError::WSAEINVAL);
        return 0;
    }
    // Held across both the search for a master and the bind. Without it two processes could each
    // find no master and then compete for the port. It is released when this function returns.
    QLockFile lock(runtimeFolder() + QStringLiteral("/broadcasttools_lockmutex"));
    if (!lock.tryLock(kLockWaitMs)) {
        error = lock.error() == QLockFile::LockFailedError ? QStringLiteral("unable to wait for mutex availability")
                                                           : QStringLiteral("unable to create mutex");
        return 0;
    }
    // A port of 0 asks for a free port, on which no master can be yet.
    if (wantedPort != 0) {
        auto* link = new QLocalSocket(this);
        link->connectToServer(masterName(quint16(wantedPort)));
        if (link->waitForConnected(kMasterConnectMs)) {
            port = quint16(wantedPort);
            AttachTo(link);
            listening = true;
            return 1;
        }
        // The failed link is a child of this object and would otherwise stay until the receiver is
        // destroyed.
        delete link;
    }
    if (!BecomeMaster(wantedPort, error)) {
        // Released first because Stop takes the same lock file when master is already set; holding
        // it here would make Stop wait out the full kLockWaitMs.
        lock.unlock();
        Stop();
        return 0;
    }
    listening = true;
    return 1;
}

bool CBTReceiver::Link::BecomeMaster(quint32 wantedPort, QString& error)
{
    socket = new QUdpSocket(this);
    // Unshared, so a second owner of the port gets an error instead of a silent split of the
    // traffic.
    if (!socket->bind(settings.link.bindAddress, quint16(wantedPort), QAbstractSocket::DontShareAddress)) {
        error = osError(QStringLiteral("unable to create socket!"), SocketError::FromQt(socket->error()));
        return false;
    }
    // Read back from the socket because a requested port of 0 is replaced by the one the system
    // picked, and the server's name must carry the real number.
    port = socket->localPort();
    // Set before the local server is started, so that if listen fails, Stop still gives up the
    // bound port and the server.
    master = true;
    server = new QLocalServer(this);
    // Restricts the local socket to processes of the same user. It takes effect only if set before
    // listen.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = masterName(port);
    // A master that died leaves its name behind; under the lock nobody else can be using it.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        error = QStringLiteral("unable to create receiver window");
        return false;
    }
    connect(server, &QLocalServer::newConnection, this,
            [this] { CallHandler(lcQorLink, "Broadcast receiver: a local reader", [this] { AcceptSlaves(); }); });
    connect(socket, &QUdpSocket::readyRead, this,
            [this] { CallHandler(lcQorLink, "Broadcast receiver: datagrams", [this] { ReadDatagrams(); }); });
    return true;
}

void CBTReceiver::Link::AttachTo(QLocalSocket* link)
{
    master = false;
    toMaster = link;
    // Part of a frame left from an earlier link would shift every length read from this one.
    inbound.clear();
    connect(link, &QLocalSocket::readyRead, this,
            [this] { CallHandler(lcQorLink, "Broadcast receiver: the shared reader", [this] { ReadFromMaster(); }); });
    connect(link, &QLocalSocket::disconnected, this, [this] {
        CallHandler(lcQorLink, "Broadcast receiver: the shared reader's end", [this] { MasterGone(); });
    });
}

// Ends either role and may be called when nothing is listening. It can run inside a handler called
// from one of these sockets' own signals, hence deleteLater rather than delete.
void CBTReceiver::Link::Stop()
{
    if (master) {
        // The port is given up before the slaves hear of it, so the first of them to listen again can take it.
        QLockFile lock(runtimeFolder() + QStringLiteral("/broadcasttools_lockmutex"));
        // If the lock cannot be had in time, the port is given up all the same.
        const bool locked = lock.tryLock(kLockWaitMs);
        if (server) {
            server->close();
            server->deleteLater();
            server = nullptr;
        }
        if (socket) {
            socket->disconnect(this);
            socket->close();
            socket->deleteLater();
            socket = nullptr;
        }
        // Unlocked before the slaves are disconnected, so their new Listen calls need not wait for
        // this process.
        if (locked)
            lock.unlock();
        for (const QPointer<QLocalSocket>& slave : slaves) {
            if (!slave)
                continue;
            slave->disconnect(this);
            slave->disconnectFromServer();
            slave->deleteLater();
        }
        slaves.clear();
    }
    if (toMaster) {
        // Cut off first, so that this deliberate disconnect does not reach MasterGone and start
        // listening again.
        toMaster->disconnect(this);
        toMaster->disconnectFromServer();
        toMaster->deleteLater();
        toMaster = nullptr;
    }
    inbound.clear();
    master = false;
    listening = false;
    port = 0;
}

void CBTReceiver::Link::ReadDatagrams()
{
    // Bounded per turn; the socket notifies again for what is left. Only its notification reads: one that finds
    // nothing to read would silence the socket for good.
    for (int i = 0; socket && i < 64; ++i) {
        QByteArray datagram;
        QHostAddress sender;
        quint16 senderPort = 0;
        const UdpDatagram::Read read = UdpDatagram::ReadNext(*socket, kMaxPacketBytes, datagram, sender, senderPort);
        if (read == UdpDatagram::Read::None)
            return;
        if (read == UdpDatagram::Read::Oversize) {
            drops.Drop(sender, senderPort, QStringLiteral("longer than %1 bytes").arg(kMaxPacketBytes));
            continue;
        }
        // Checked before decoding, so bytes from a peer outside the allow-list never reach the
        // codec.
        if (!settings.link.IsPeerAllowed(sender)) {
            drops.Drop(sender, senderPort, QStringLiteral("sender not allowed"));
            continue;
        }
        QString why;
        std::unique_ptr<CBTPacket> packet = CBTReceiver::ReadDatagram(datagram, why);
        if (!packet) {
            drops.Drop(sender, senderPort, why);
            continue;
        }
        const QString address = sender.toString();
        // Slaves first: the target may stop this receiver.
        Forward(CBTPacketHdr(address, senderPort), *packet);
        Dispatch(*packet, address, senderPort);
    }
}

void CBTReceiver::Link::Dispatch(CBTPacket& packet, const QString& address, quint32 senderPort)
{
    if (target)
        CallHandler(lcQorLink, "Broadcast packet handler",
                    [&] { target->ProcessReceivedPacket(packet, address, senderPort); });
}

void CBTReceiver::Link::Forward(const CBTPacketHdr& header, const CBTPacket& packet)
{
    // After this sweep each pointer in the loop below is valid; a slave that disconnects meanwhile
    // is only deleted later, from the event loop.
    std::erase_if(slaves, [](const QPointer<QLocalSocket>& s) { return s.isNull(); });
    if (slaves.empty())
        return;
    const QByteArray bytes = CBTReceiver::Forwarded(header, packet);
    // The frame is a 4-byte little-endian length, which does not count itself, and then the batch.
    // A batch of 300 bytes gives the prefix 2C 01 00 00 and a frame of 304 bytes.
    QByteArray frame(4, '\0');
    qToLittleEndian(quint32(bytes.size()), frame.data());
    frame += bytes;
    for (const QPointer<QLocalSocket>& slave : slaves) {
        // The backlog is tested before the write, so it may exceed the limit by one frame. Only
        // whole frames are skipped, which keeps the slave's stream aligned.
        if (slave->bytesToWrite() > kMaxSlaveBacklog) {
            qCInfo(lcQorLink).noquote() << "Broadcast receiver: a slave that does not read misses a packet";
            continue;
        }
        slave->write(frame);
    }
}

void CBTReceiver::Link::AcceptSlaves()
{
    while (server && server->hasPendingConnections()) {
        QLocalSocket* slave = server->nextPendingConnection();
        // Entries of slaves that have gone would otherwise count against kMaxSlaves.
        std::erase_if(slaves, [](const QPointer<QLocalSocket>& s) { return s.isNull(); });
        if (int(slaves.size()) >= kMaxSlaves) {
            qCInfo(lcQorLink).noquote() << "Broadcast receiver: too many slaves; one refused";
            slave->abort();
            slave->deleteLater();
            continue;
        }
        // The server hands out its connections as its own children; without a new parent the slave
        // would be deleted along with the server.
        slave->setParent(this);
        // A slave sends nothing; whatever it does send is thrown away.
        connect(slave, &QLocalSocket::readyRead, slave, [slave] { slave->readAll(); });
        connect(slave, &QLocalSocket::disconnected, slave, &QObject::deleteLater);
        slaves.emplace_back(slave);
    }
}

// Local sockets deliver a byte stream, so one call may bring half a frame or several. Whole frames
// are dispatched in order and the remainder waits in inbound.
void CBTReceiver::Link::ReadFromMaster()
{
    if (!toMaster)
        return;
    inbound += toMaster->readAll();
    while (inbound.size() >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(inbound.constData());
        // Tested before waiting for the body, so a bad length cannot make inbound grow without
        // bound. Once a length is wrong the next frame cannot be found, so the link is given up.
        if (length > kMaxFrameBytes) {
            qCWarning(lcQorLink).noquote()
                << "Broadcast receiver: the master sent a frame of" << length << "bytes; link closed";
            toMaster->abort();
            return;
        }
        // With a length of 300 this needs 304 bytes; if 200 are here, the next readyRead
        // continues.
        if (inbound.size() < qsizetype(4 + length))
            return;
        const QByteArray bytes = inbound.mid(4, length);
        // Removed before the handler runs, so inbound starts at a frame boundary if the handler
        // stops the receiver or comes back here.
        inbound.remove(0, 4 + length);
        CBTPacketHdr header;
        std::unique_ptr<CBTPacket> packet;
        QString why;
        if (!CBTReceiver::ReadForwarded(bytes, header, packet, why)) {
            qCInfo(lcQorLink).noquote() << "Broadcast receiver: a forwarded packet was dropped:" << why;
            continue;
        }
        Dispatch(*packet, header.m_address, quint32(header.m_port));
        // The handler may have stopped the receiver, which clears toMaster.
        if (!toMaster)
            return;
    }
}

void CBTReceiver::Link::MasterGone()
{
    // Not inside the link's own notification: it is replaced once control is back in the loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The receiver may have been stopped, or have become master through a new Listen,
            // while this call was queued. Destroying it discards the call.
            if (master || !listening)
                return;
            const quint32 wantedPort = requestedPort;
            CBTNotify* wantedTarget = target;
            Stop();
            QString error;
            // Slaves of one lost master queue up at the lock: the first binds the port and the
            // next ones attach to it. If listening fails, the receiver stays stopped until it is
            // asked to listen again.
            if (!Listen(wantedPort, wantedTarget, error))
                qCWarning(lcQorLink).noquote()
                    << "Broadcast receiver: could not listen again on port" << wantedPort << ":" << error;
        },
        Qt::QueuedConnection);
}

// ---- CBTReceiver ----

CBTReceiver::CBTReceiver() : d(std::make_unique<Link>()) {}

// Gives the port up and disconnects the slaves, so that one of them can take over.
CBTReceiver::~CBTReceiver()
{
    StopListening();
}

int CBTReceiver::ListenForBroadcasts(quint32 port, CBTNotify* target, QString& error)
{
    return d->Listen(port, target, error);
}

void CBTReceiver::StopListening()
{
    d->Stop();
}

bool CBTReceiver::IsListening() const
{
    return d->listening;
}

// The role flag is raised while BecomeMaster is still at work, so it counts only together with
// listening.
bool CBTReceiver::IsMaster() const
{
    return d->listening && d->master;
}

// 0 while stopped; after a request for port 0, the port that was actually bound.
quint16 CBTReceiver::GetPort() const
{
    return d->port;
}

int CBTReceiver::SlaveCount() const
{
    return int(
        std::count_if(d->slaves.begin(), d->slaves.end(), [](const QPointer<QLocalSocket>& s) { return !s.isNull(); }));
}

// A slave reads no datagrams itself, so the allow-list of its master decides which packets reach
// it.
void CBTReceiver::SetSettings(const UdpSettings& settings)
{
    d->settings = settings;
}

std::unique_ptr<CBTPacket> CBTReceiver::ReadDatagram(const QByteArray& datagram, QString& why)
{
    PacketBatch batch;
    qint64 consumed = 0;
    const PacketBatchCodec::Result result =
        PacketBatchCodec::Decode(datagram, { RUNTIME_CLASS(CBTPacket) }, batch, consumed, why, kMaxPacketBytes);
    // On a stream this would mean waiting for more bytes, but a datagram is complete on arrival,
    // so it is an error here.
    if (result == PacketBatchCodec::Result::NeedMore) {
        why = QStringLiteral("truncated");
        return nullptr;
    }
    if (result != PacketBatchCodec::Result::Complete)
        return nullptr;
    if (consumed != datagram.size()) {
        why = QStringLiteral("bytes after the packet");
        return nullptr;
    }
    if (batch.size() != 1) {
        why = QStringLiteral("%1 objects instead of one packet").arg(batch.size());
        return nullptr;
    }
    // The unchecked cast relies on the class list given to Decode. Ownership passes from the batch
    // to the caller.
    return std::unique_ptr<CBTPacket>(static_cast<CBTPacket*>(batch.front().release()));
}

QByteArray CBTReceiver::Forwarded(const CBTPacketHdr& header, const CBTPacket& packet)
{
    return PacketBatchCodec::Encode({ &header, &packet });
}

// Reverses Forwarded. The header and packet arguments are written only on success; on failure just
// the reason is set.
bool CBTReceiver::ReadForwarded(const QByteArray& bytes, CBTPacketHdr& header, std::unique_ptr<CBTPacket>& packet,
                                QString& why)
{
    PacketBatch batch;
    qint64 consumed = 0;
    const PacketBatchCodec::Result result =
        PacketBatchCodec::Decode(bytes, { RUNTIME_CLASS(CBTPacket) }, batch, consumed, why, kMaxFrameBytes);
    if (result != PacketBatchCodec::Result::Complete) {
        if (result == PacketBatchCodec::Result::NeedMore)
            why = QStringLiteral("truncated");
        return false;
    }
    // The class list does not fix the order of the objects, so the first must be shown to be a
    // header before it is cast.
    if (batch.size() != 2 || !batch[0]->IsKindOf(RUNTIME_CLASS(CBTPacketHdr))) {
        why = QStringLiteral("not a header and a packet");
        return false;
    }
    header = static_cast<const CBTPacketHdr&>(*batch[0]);
    packet.reset(static_cast<CBTPacket*>(batch[1].release()));
    return true;
}

// ---- CBrowseableDevice ----

CBrowseableDevice::CBrowseableDevice(quint32 requestPort, quint32 responsePort, const UdpSettings& settings)
    : m_responsePort(responsePort)
{
    // Settings go in before listening starts, since the bind address is read at that moment.
    m_transmitter.SetSettings(settings);
    m_receiver.SetSettings(settings);
    // Packets reach this object only from the event loop, which must not run before the derived
    // constructor is done: GetDeviceInfo has no body here. A failure does not throw; IsListening
    // and GetListenError report it.
    if (!m_receiver.ListenForBroadcasts(requestPort, this, m_listenError))
        qCWarning(lcQorLink).noquote() << "Browseable device: cannot listen on port" << requestPort << ":"
                                       << m_listenError;
}

CBrowseableDevice::~CBrowseableDevice()
{
    // The receiver holds a plain pointer to this object, so delivery must end before the members
    // are destroyed.
    m_receiver.StopListening();
}

QString CBrowseableDevice::ComputerName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("<unknown computer>") : name.left(16);
}

void CBrowseableDevice::ProcessReceivedPacket(CBTPacket& packet, const QString& senderAddress, quint32 senderPort)
{
    if (!packet.IsKindOf(RUNTIME_CLASS(CIDRequest)))
        return;
    const auto& request = static_cast<const CIDRequest&>(packet);
    CIDResponse answer;
    GetDeviceInfo(answer.m_type, answer.m_version, answer.m_name, answer.m_port, answer.m_unavailable, answer.m_extra);
    // Zero in a request matches anything, and both fields must match. Type 3 with version 0 is
    // answered by a type 3 device of whatever version. Requests for other devices return here and
    // do not use up the answer limit.
    if ((request.m_type != 0 && request.m_type != answer.m_type)
        || (request.m_version != 0 && request.m_version != answer.m_version))
        return;
    // The window starts with the first matching request after the last one ran out and does not
    // slide. Twenty answers late in one window can be followed at once by twenty in the next.
    if (!m_answerWindow.isValid() || m_answerWindow.elapsed() >= 1000) {
        m_answerWindow.start();
        m_answersInWindow = 0;
    }
    // The 20th request is answered and the 21st is not. Those refused are still counted, but do
    // not extend the window.
    if (++m_answersInWindow > kMaxAnswersPerSecond) {
        if (m_unansweredLines.Admit())
            qCInfo(lcQorLink).noquote() << "Browseable device: request from" << senderAddress << senderPort
                                        << "not answered: too many requests";
        return;
    }
    answer.m_computer = ComputerName();
    QString error;
    if (!m_transmitter.BroadcastPacket(answer, m_responsePort, error))
        qCInfo(lcQorLink).noquote() << "Browseable device: answer not sent:" << error;
}
