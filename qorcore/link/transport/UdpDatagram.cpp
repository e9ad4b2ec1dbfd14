/*
 * Supplies UDP settings, datagram reading, broadcast targets and a log of drops. BroadcastTargets
 * picks its addresses through Resolve or AdapterBroadcastAddresses, and a sender needs
 * SetBroadcast on its bound socket before writing to them. The functions keep no state between
 * calls; only UdpDropLog does.
 */
#include "qorcore/link/transport/UdpDatagram.h"

#include "qorcore/link/transport/LinkLog.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSettings>
#include <QUdpSocket>
#include <sys/socket.h>

UdpSettings UdpSettings::Defaults()
{
    UdpSettings s;
    QSettings settings;
    settings.beginGroup(QStringLiteral("Link"));
    s.broadcastAddress = settings.value(QStringLiteral("BroadcastAddress")).toString().trimmed();
    bool ok = false;
    int v = settings.value(QStringLiteral("MaxUdpClients")).toInt(&ok);
    // A missing, non-numeric, zero or negative entry leaves the default of 256.
    if (ok && v > 0)
        s.maxClients = v;
    v = settings.value(QStringLiteral("MaxUdpQueued")).toInt(&ok);
    if (ok && v > 0)
        s.maxQueuedMessages = v;
    return s;
}

UdpSettings UdpSettings::Loopback()
{
    UdpSettings s;
    s.link.bindAddress = QHostAddress(QHostAddress::LocalHost);
    s.broadcastAddress = QStringLiteral("127.0.0.1");
    return s;
}

namespace UdpDatagram {

Read ReadNext(QUdpSocket& socket, qint64 maxBytes, QByteArray& bytes, QHostAddress& sender, quint16& senderPort)
{
    bytes.clear();
    if (!socket.hasPendingDatagrams())
        return Read::None;
    const qint64 size = socket.pendingDatagramSize();
    if (size > maxBytes) {
        char sink = 0;
        // Reading one byte is enough, as a datagram read discards what does not fit; the sender is
        // still filled in for the caller.
        socket.readDatagram(&sink, 1, &sender, &senderPort);
        return Read::Oversize;
    }
    // The size can be -1 on failure, which resize must not get. An empty datagram (size 0) is read
    // like any other and comes back as Datagram with no bytes.
    bytes.resize(qMax<qint64>(size, 0));
    const qint64 got = socket.readDatagram(bytes.data(), bytes.size(), &sender, &senderPort);
    if (got < 0) {
        bytes.clear();
        return Read::None;
    }
    bytes.truncate(got);
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    // An IPv4 sender seen through an IPv6 socket arrives as a mapped address, which would not
    // compare equal to its plain IPv4 form.
    if (isV4)
        sender = QHostAddress(v4);
    return Read::Datagram;
}

QStringList AdapterBroadcastAddresses()
{
    QStringList out;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const quint32 ip = entry.ip().toIPv4Address();
            const quint32 mask = entry.netmask().toIPv4Address();
            // Sets all the host bits: an address byte of 77 under a mask byte of 192 gives 77 | 63
            // = 127.
            out << QHostAddress(ip | ~mask).toString();
            break;
        }
    }
    return out;
}

QList<QHostAddress> BroadcastTargets(const UdpSettings& settings, bool perAdapter)
{
    if (!settings.broadcastAddress.isEmpty()) {
        // A configured address that does not resolve gives an empty list, not the general
        // broadcast, so a send fails instead of reaching the whole subnet.
        const QHostAddress configured = Resolve(settings.broadcastAddress);
        return configured.isNull() ? QList<QHostAddress>{} : QList<QHostAddress>{ configured };
    }
    QList<QHostAddress> targets;
    if (perAdapter)
        for (const QString& address : AdapterBroadcastAddresses())
            targets << QHostAddress(address);
    if (targets.isEmpty())
        targets << QHostAddress(QHostAddress::Broadcast);
    return targets;
}

bool SetBroadcast(QUdpSocket& socket, bool on)
{
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return false;
    int current = 0;
    socklen_t length = sizeof current;
    if (::getsockopt(fd, SOL_SOCKET, SO_BROADCAST, &current, &length) == 0 && (current != 0) == on)
        return true;
    const int value = on ? 1 : 0;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

QHostAddress Resolve(const QString& host)
{
    const QString text = host.trimmed();
    QHostAddress address;
    if (address.setAddress(text))
        return address;
    // Blocks the calling thread until the lookup ends.
    const QHostInfo info = QHostInfo::fromName(text);
    for (const QHostAddress& found : info.addresses())
        if (found.protocol() == QAbstractSocket::IPv4Protocol)
            return found;
    return {};
}

} // namespace UdpDatagram

UdpDropLog::UdpDropLog(const QString& owner)
    : m_owner(owner), m_lines(
                          owner + QStringLiteral(" : ... %1 more datagrams dropped"),
                          [](const QString& text) { qCInfo(lcQorLink).noquote() << text; }, 1, std::chrono::seconds(1))
{}

void UdpDropLog::Drop(const QHostAddress& sender, quint16 port, const QString& why)
{
    // Counted before the line is admitted, so Dropped() includes the drops that are not logged in
    // full.
    ++m_total;
    if (m_lines.Admit())
        qCInfo(lcQorLink).noquote() << m_owner << ": datagram from" << sender.toString() << port << "dropped:" << why;
}
