/*
 * Sends and receives single text datagrams over one UDP socket. A send encodes the text, makes
 * sure of a socket, sets its broadcast permission, works out the targets and writes the same
 * datagram to each; a receive makes sure of a socket, waits, reads one datagram and decodes it.
 * Both go through InitSocket, so a send after a receive leaves from the port the receive bound.
 * The waiting receive runs its thread's events, whose handlers may call back into the same object.
 */
#include "qorcore/link/transport/UDPWrapper.h"

#include "qorcore/link/transport/SocketError.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUdpSocket>
#include <cerrno>

IMPLEMENT_SERIAL(UDPWrapper, CObject, 0)

namespace {
constexpr int kWaitStepMs = 200;
// The longest UTF-8 text: the datagram less its zero byte.
constexpr int kMaxTextBytes = UDPWrapper::kMaxDatagramBytes - 1;

QString joined(const QString& what, const QString& system)
{
    return QorFormat(QStringLiteral("%s, %s"), QorLang[what], system);
}
} // namespace

UDPWrapper::UDPWrapper(int perAdapterBroadcast) : m_perAdapter(perAdapterBroadcast) {}

// A copy starts without a socket and with default settings, not the other's, so SetSettings has to
// be called on it again.
UDPWrapper::UDPWrapper(const UDPWrapper& other) : CObject(other), m_perAdapter(other.m_perAdapter) {}

UDPWrapper& UDPWrapper::operator=(const UDPWrapper& other)
{
    m_perAdapter = other.m_perAdapter;
    return *this;
}

UDPWrapper::~UDPWrapper()
{
    DisposeSocket();
}

quint16 UDPWrapper::GetBoundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

int UDPWrapper::InitSocket(quint32 port, QString& error)
{
    error.clear();
    if (m_socket && (port == 0 || port == m_socket->localPort()))
        return 1;
    // The old socket goes before the new bind, so a failed bind, or a port out of range, leaves
    // the object without a socket.
    DisposeSocket();
    // Checked before the narrowing to 16 bits, where 65537 would turn into port 1.
    if (port > 0xFFFF) {
        error = joined(QStringLiteral("unable to create the socket"), SocketError::Text(SocketError::WSAEINVAL));
        return 0;
    }
    auto socket = std::make_unique<QUdpSocket>();
    // Not shared: a second binder of the port must fail instead of silently taking some of its datagrams.
    if (!socket->bind(m_settings.link.bindAddress, quint16(port), QAbstractSocket::DontShareAddress)) {
        error = joined(QStringLiteral("unable to create the socket"), socket->errorString());
        return 0;
    }
    m_socket = std::move(socket);
    return 1;
}

void UDPWrapper::DisposeSocket()
{
    if (!m_socket)
        return;
    m_socket->close();
    m_socket.reset();
}

void UDPWrapper::GetBroadcastAddresses(QStringList& addresses)
{
    addresses = UdpDatagram::AdapterBroadcastAddresses();
}

bool UDPWrapper::EncodeText(const QString& text, QByteArray& datagram, QString& error)
{
    datagram.clear();
    // A null text is refused, but an empty one is valid and goes out as a single zero byte.
    if (text.isNull()) {
        error = QorLang[QStringLiteral("invalid argument")];
        return false;
    }
    const auto tooLong = [&error](int limit, const QString& unit) {
        error = QorFormat(QStringLiteral("%s %d %s"), QorLang[QStringLiteral("message exceeds allowable length of")],
                          limit, QorLang[unit]);
        return false;
    };
    if (text.size() > kMaxTextCharacters)
        return tooLong(kMaxTextCharacters, QStringLiteral("characters"));
    QByteArray utf8;
    if (!StringHelper::StringConvertUCS2toUTF8(text, utf8)) {
        error = QorLang[QStringLiteral("invalid argument")];
        return false;
    }
    // With 1021 bytes left for text, 340 characters of three bytes (1020) pass and 341 (1023) are
    // refused, though both are within 511 characters.
    if (utf8.size() > kMaxTextBytes)
        return tooLong(kMaxTextBytes, QStringLiteral("bytes"));
    datagram = utf8;
    datagram.append('\0');
    return true;
}

bool UDPWrapper::DecodeText(const QByteArray& datagram, QString& text)
{
    const qsizetype end = datagram.indexOf('\0');
    const QByteArray bytes = end < 0 ? datagram : datagram.left(end);
    return StringHelper::StringConvertUTF8toUCS2(bytes.constData(), text) != 0;
}

int UDPWrapper::Send(const QString& host, quint32 port, const QString& text, QString& error)
{
    QByteArray datagram;
    if (!EncodeText(text, datagram, error))
        return 0;
    if (port == 0 || port > 0xFFFF) {
        error = joined(QStringLiteral("unable to send message"), SocketError::Text(SocketError::WSAEADDRNOTAVAIL));
        return 0;
    }
    if (!InitSocket(0, error))
        return 0;
    const QString target = host.trimmed();
    const bool broadcast = target.isEmpty();
    // Set on every send because the socket is kept: a send to one computer after a broadcast takes
    // the permission away again.
    if (!UdpDatagram::SetBroadcast(*m_socket, broadcast)) {
        error = joined(QStringLiteral("unable to send message"), SocketError::Text(SocketError::FromErrno(errno)));
        return 0;
    }
    QList<QHostAddress> targets;
    if (broadcast) {
        targets = UdpDatagram::BroadcastTargets(m_settings, m_perAdapter != 0);
    } else {
        const QHostAddress address = UdpDatagram::Resolve(target);
        if (!address.isNull())
            targets << address;
    }
    if (targets.isEmpty()) {
        error = joined(QStringLiteral("unable to send message"), SocketError::Text(SocketError::WSAHOST_NOT_FOUND));
        return 0;
    }
    for (const QHostAddress& address : targets) {
        // The first failure ends the send, but earlier targets have already been written to: with
        // three adapters and a failure on the second, the result is 0 although the first datagram
        // went out.
        if (m_socket->writeDatagram(datagram, address, quint16(port)) != datagram.size()) {
            error = joined(QStringLiteral("unable to send message"), m_socket->errorString());
            return 0;
        }
    }
    return 1;
}

int UDPWrapper::Receive(quint32 port, QString& text, QString& error)
{
    return ReceiveUntil(port, text, 0, error);
}

int UDPWrapper::Receive(quint32 port, QString& text, int timeoutMs, QString& error)
{
    return ReceiveUntil(port, text, timeoutMs, error);
}

int UDPWrapper::ReceiveUntil(quint32 port, QString& text, int timeoutMs, QString& error)
{
    error.clear();
    text.clear();
    // Reset before anything can fail, so that GetLastSenderInfo gives an empty address and port 0
    // after a failed wait, not the previous sender.
    m_lastSender.clear();
    m_lastPort = 0;
    if (!InitSocket(port, error))
        return 0;
    const QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    while (!m_socket->hasPendingDatagrams()) {
        if (deadline.hasExpired()) {
            error = QorLang[QStringLiteral("Timed out waiting for UDP packet")];
            return 0;
        }
        // The last step is cut to the time left: a time-out of 500 waits at most 200, 200 and 100,
        // less the time spent in event handlers.
        const int step = deadline.isForever() ? kWaitStepMs : int(qMin<qint64>(kWaitStepMs, deadline.remainingTime()));
        m_socket->waitForReadyRead(step);
        // A step that ran out is normal, so the wait's result is ignored and only a socket that is
        // no longer bound ends the receive here.
        if (m_socket->state() != QAbstractSocket::BoundState) {
            error = joined(QStringLiteral("unable to receive message"), m_socket->errorString());
            return 0;
        }
        // The caller's thread goes on handling its events while it waits. Its events may dispose of the socket.
        QCoreApplication::processEvents();
        if (!m_socket) {
            error = joined(QStringLiteral("unable to receive message"), SocketError::Text(SocketError::WSAENOTCONN));
            return 0;
        }
    }
    QByteArray datagram;
    QHostAddress sender;
    quint16 senderPort = 0;
    // A datagram of 1022 bytes is accepted, one of 1023 is oversize and ends this receive with a
    // failure instead of a wait for the next.
    switch (UdpDatagram::ReadNext(*m_socket, kMaxDatagramBytes, datagram, sender, senderPort)) {
    case UdpDatagram::Read::Oversize:
        error = joined(QStringLiteral("unable to receive message"), SocketError::Text(SocketError::WSAEMSGSIZE));
        return 0;
    case UdpDatagram::Read::None:
        error = joined(QStringLiteral("unable to receive message"), m_socket->errorString());
        return 0;
    case UdpDatagram::Read::Datagram: break;
    }
    // Stored before decoding, so the sender is known even when its text is not valid UTF-8.
    m_lastSender = sender.toString();
    m_lastPort = senderPort;
    if (!DecodeText(datagram, text)) {
        error = QorLang[QStringLiteral("Unable to convert received string from UTF-8")];
        return 0;
    }
    return 1;
}

void UDPWrapper::GetLastSenderInfo(QString& address, quint32& port) const
{
    address = m_lastSender;
    port = m_lastPort;
}

void UDPWrapper::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(1) << qint32(m_perAdapter);
    } else {
        quint8 version = 0;
        ar >> version;
        // Version 0 leaves the flag as it is; higher versions read the flag first, so a new field
        // has to follow it.
        if (version >= 1) {
            qint32 flag = 0;
            ar >> flag;
            m_perAdapter = flag;
        }
    }
}
