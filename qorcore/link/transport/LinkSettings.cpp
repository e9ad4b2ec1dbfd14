/*
 * Keeps one process-wide copy of the link settings, filled from the settings store the first time
 * it is asked for and handed out by value, so a later change does not reach copies already taken.
 * The same settings object also decides whether a peer's address is admitted.
 */
#include "qorcore/link/transport/LinkSettings.h"

#include <QSettings>
#include <mutex>
#include <optional>

namespace {
std::mutex settingsLock;
std::optional<LinkSettings> processSettings;

LinkSettings readSettings()
{
    LinkSettings s;
    QSettings settings;
    settings.beginGroup(QStringLiteral("Link"));
    const QString bind = settings.value(QStringLiteral("BindAddress")).toString().trimmed();
    if (!bind.isEmpty()) {
        QHostAddress address;
        if (address.setAddress(bind))
            s.bindAddress = address;
    }
    const QString peers = settings.value(QStringLiteral("AllowedPeers")).toString();
    for (const QString& peer : peers.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!peer.trimmed().isEmpty())
            s.allowedPeers << peer.trimmed();
    bool ok = false;
    // ok is false for a missing or non-numeric entry, and the sign check drops zero and negatives,
    // so "0" or "5s" leaves the 30000 from the struct. The numeric entries below follow the same
    // rule.
    int v = settings.value(QStringLiteral("ReadTimeoutMs")).toInt(&ok);
    if (ok && v > 0)
        s.readTimeoutMs = v;
    v = settings.value(QStringLiteral("FirstByteTimeoutMs")).toInt(&ok);
    if (ok && v > 0)
        s.firstByteTimeoutMs = v;
    qint64 bytes = settings.value(QStringLiteral("MaxBatchBytes")).toLongLong(&ok);
    if (ok && bytes > 0)
        s.maxBatchBytes = bytes;
    v = settings.value(QStringLiteral("ConnectTimeoutMs")).toInt(&ok);
    if (ok && v > 0)
        s.connectTimeoutMs = v;
    bytes = settings.value(QStringLiteral("MaxHeldBytes")).toLongLong(&ok);
    if (ok && bytes > 0)
        s.maxHeldBytes = bytes;
    v = settings.value(QStringLiteral("MaxReadersPerListener")).toInt(&ok);
    if (ok && v > 0)
        s.maxReadersPerListener = v;
    bytes = settings.value(QStringLiteral("MinReceiveRate")).toLongLong(&ok);
    if (ok && bytes > 0)
        s.minReceiveRate = bytes;
    v = settings.value(QStringLiteral("MaxQueuedBatches")).toInt(&ok);
    if (ok && v > 0)
        s.maxQueuedBatches = v;
    bytes = settings.value(QStringLiteral("MaxQueuedBytes")).toLongLong(&ok);
    if (ok && bytes > 0)
        s.maxQueuedBytes = bytes;
    return s;
}
} // namespace

bool LinkSettings::IsPeerAllowed(const QHostAddress& peer) const
{
    if (allowedPeers.isEmpty())
        return true;
    // An IPv4 peer may arrive in its IPv4-mapped IPv6 form.
    bool isV4 = false;
    const QHostAddress v4(peer.toIPv4Address(&isV4));
    const QHostAddress& p = isV4 ? v4 : peer;
    for (const QString& allowed : allowedPeers) {
        QHostAddress a;
        // An entry that does not parse as an address, such as a host name, matches nobody, but it
        // still makes the list non-empty.
        if (a.setAddress(allowed) && a.isEqual(p, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

LinkSettings LinkSettings::Defaults()
{
    // Held during the first read as well, so threads that arrive together cause a single read and
    // see the same values.
    std::lock_guard<std::mutex> lock(settingsLock);
    if (!processSettings)
        processSettings = readSettings();
    return *processSettings;
}

void LinkSettings::SetDefaults(const LinkSettings& settings)
{
    std::lock_guard<std::mutex> lock(settingsLock);
    // When this runs before the first Defaults call, the stored settings are not read at all.
    processSettings = settings;
}
