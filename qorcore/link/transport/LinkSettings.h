#pragma once
// Settings of every link listener and sender of the process, read from the program's settings (section "Link"):
//   BindAddress        local address the listeners bind to; "0.0.0.0" (every local IPv4 address) by default
//   AllowedPeers       comma-separated peer addresses whose connections are read; empty admits every peer
//   ReadTimeoutMs      how long one batch may take to arrive, and how long an accepted persistent connection may
//                      stay silent before its first batch (30000)
//   FirstByteTimeoutMs how long an accepted packet connection may stay silent before its first byte (5000); a
//                      caller that connects and sends nothing holds a reader's place for no longer than this
//   MaxBatchBytes      largest batch accepted (64 MiB)
//   ConnectTimeoutMs   how long a send waits for its connection, and a batch send for the receiver to read it
//                      (5000)
//   MaxHeldBytes       bytes that the buffers of unfinished batches of all connections of the process may reserve
//                      together (256 MiB); a connection whose batch would go beyond is closed
//   MaxReadersPerListener  connections one packet listener reads at the same time (64); beyond, the one that has
//                      received the fewest bytes (the oldest of equals) is closed to make room for the newcomer
//   MinReceiveRate     bytes a second an accepted packet connection must keep up after its first byte (16384): it
//                      is allowed FirstByteTimeoutMs again from its first byte, and its share of a second at this
//                      rate for every byte received; one that falls behind is closed
//   MaxQueuedBatches   received batches of a persistent connection waiting for their handler (64), and
//   MaxQueuedBytes     their size (64 MiB): at either limit the connection is not read until the queue drains
// Objects copy these defaults when they are made and may be given their own values.
#include <QHostAddress>
#include <QStringList>

struct LinkSettings
{
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    QStringList allowedPeers;
    int readTimeoutMs = 30000;
    int firstByteTimeoutMs = 5000;
    qint64 maxBatchBytes = qint64(64) << 20;
    int connectTimeoutMs = 5000;
    qint64 maxHeldBytes = qint64(256) << 20;
    int maxReadersPerListener = 64;
    qint64 minReceiveRate = 16384;
    int maxQueuedBatches = 64;
    qint64 maxQueuedBytes = qint64(64) << 20;

    // True when connections from that peer may be read.
    bool IsPeerAllowed(const QHostAddress& peer) const;

    // The process's settings (read once from the settings file, then as changed by SetDefaults).
    static LinkSettings Defaults();
    static void SetDefaults(const LinkSettings& settings);
};
