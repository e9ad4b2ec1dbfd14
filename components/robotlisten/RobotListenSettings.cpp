/*
 * Reads the listening address, port and peer list from the stored profile, then tests a connecting
 * peer against that list. Read keeps peer entries as text; Admits parses them at each call.
 */
#include "components/robotlisten/RobotListenSettings.h"

#include "qorcore/foundation/QorProfile.h"

#include <QSettings>

#include <memory>

RobotListenSettings RobotListenSettings::Read()
{
    RobotListenSettings s;
    const std::unique_ptr<QSettings> profile =
        QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
    QSettings& settings = *profile;
    const QString address = settings.value(QStringLiteral("IP Address")).toString().trimmed();
    if (!address.isEmpty()) {
        const QHostAddress parsed(address);
        if (!parsed.isNull())
            s.address = parsed;
    }
    bool ok = false;
    const int port = settings.value(QStringLiteral("Robot Port"), int(kDefaultPort)).toInt(&ok);
    // Checked before the cast, which would wrap 65536 to 0; 0 itself passes.
    if (ok && port >= 0 && port <= 65535)
        s.port = quint16(port);
    // An INI value with commas reads back as a list; a single text is split here.
    const QVariant peers = settings.value(QStringLiteral("Robot Allowed Peers"));
    const QStringList parts =
        peers.typeId() == QMetaType::QStringList ? peers.toStringList() : peers.toString().split(QLatin1Char(','));
    for (const QString& p : parts) {
        // An empty setting splits into one empty text; keeping it would make the list non-empty
        // and shut out every peer.
        if (!p.trimmed().isEmpty())
            s.allowedPeers.append(p.trimmed());
    }
    return s;
}

bool RobotListenSettings::Admits(const QHostAddress& peer) const
{
    if (allowedPeers.isEmpty())
        return true;
    for (const QString& entry : allowedPeers) {
        const QHostAddress allowed(entry);
        // An entry that is no address matches nobody but still counts, so a list of only such
        // entries admits no one.
        if (!allowed.isNull() && allowed.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}
