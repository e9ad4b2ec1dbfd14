#pragma once
// Where the calibration application listens for a robot controller and whom it admits: QSettings
// "Quorvane"/"Tarvix", section "Network Connections": "IP Address" (empty: every local IPv4 address), "Robot Port"
// (6008), "Robot Allowed Peers" (comma-separated addresses; empty admits every peer).
#include <QHostAddress>
#include <QStringList>

struct RobotListenSettings
{
    static constexpr quint16 kDefaultPort = 6008;

    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = kDefaultPort;
    QStringList allowedPeers;

    // The settings as they stand now; a value that does not parse keeps its default.
    static RobotListenSettings Read();
    // True when the list is empty or names the peer (an IPv4 peer seen through an IPv6 socket matches too).
    bool Admits(const QHostAddress& peer) const;
};
