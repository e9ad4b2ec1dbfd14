/*
 * Finds the address to give a peer in two ways: GetMyIP takes the first suitable interface
 * address, whoever the peer is, while GetMyIPTowards lets the system's routing choose for one
 * peer.
 */
#include "qorcore/link/transport/GetMyIP.h"

#include <QNetworkInterface>
#include <QUdpSocket>

int GetMyIP(QString& text)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nif : interfaces) {
        const auto flags = nif.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : nif.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // The address is tested as well as the interface, since a loopback address can be
            // assigned to an ordinary interface.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) {
                text = ip.toString();
                return 1;
            }
        }
    }
    text = QStringLiteral("127.0.0.1");
    return 1;
}

QString GetMyIP()
{
    QString text;
    return GetMyIP(text) ? text : QString();
}

QHostAddress GetMyIPTowards(const QHostAddress& peer)
{
    // Connecting a datagram socket only picks the route; the port is never used.
    QUdpSocket probe;
    probe.connectToHost(peer, 9);
    // A probe not connected within a second yields the null address.
    if (probe.state() != QAbstractSocket::ConnectedState && !probe.waitForConnected(1000))
        return {};
    return probe.localAddress();
}
