#pragma once
// What every UDP end of the link shares: its settings, the one way a datagram is read (with its true size, so an
// oversize datagram is told apart and dropped whole), where a broadcast goes, and a log for dropped datagrams
// that a flood cannot turn into a flood of lines.
//
// Settings (section "Link" of the program's settings, beside the packet link's):
//   BroadcastAddress   where every broadcast goes; empty (the default) means the subnet: each adapter's
//                      broadcast address, or the general one
//   MaxUdpClients      clients a message server remembers at once (256)
//   MaxUdpQueued       received messages waiting for their handler (256)
// The bind address and the peer allow-list are the packet link's.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/LinkSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

class QUdpSocket;

struct UdpSettings
{
    LinkSettings link = LinkSettings::Defaults();
    QString broadcastAddress;
    int maxClients = 256;
    int maxQueuedMessages = 256;

    static UdpSettings Defaults();
    // Settings for one computer alone: bound to 127.0.0.1, broadcasts sent to 127.0.0.1.
    static UdpSettings Loopback();
};

namespace UdpDatagram {

enum class Read { Datagram, Oversize, None };

// Reads the next pending datagram of at most maxBytes. A longer one is taken off the socket and thrown away
// (Oversize), so one bad datagram never blocks those behind it. The sender comes back in its IPv4 form.
Read ReadNext(QUdpSocket& socket, qint64 maxBytes, QByteArray& bytes, QHostAddress& sender, quint16& senderPort);

// The addresses a broadcast goes to: the configured one alone when there is one; else each adapter's broadcast
// address when perAdapter is set and any adapter has one; else the general broadcast address.
QList<QHostAddress> BroadcastTargets(const UdpSettings& settings, bool perAdapter);
// Each adapter's first IPv4 address OR-ed with the inverse of its mask, as dotted text.
QStringList AdapterBroadcastAddresses();

// Switches the socket's permission to broadcast, touching the option only when it differs; false on failure.
bool SetBroadcast(QUdpSocket& socket, bool on);

// The address of a host text: a dotted address as it is, a name through the resolver (first IPv4 address).
QHostAddress Resolve(const QString& host);

} // namespace UdpDatagram

// Logs dropped datagrams: the first of each second in full, the rest of that second only as a count, so that a
// peer flooding bad datagrams costs a line a second.
class UdpDropLog
{
public:
    explicit UdpDropLog(const QString& owner);
    void Drop(const QHostAddress& sender, quint16 port, const QString& why);
    qint64 Dropped() const { return m_total; }

private:
    QString m_owner;
    RepeatedLines m_lines;
    qint64 m_total = 0;
};
