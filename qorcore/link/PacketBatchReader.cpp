/*
 * Gathers socket bytes in one buffer and cuts whole batches off its front for the batch handler.
 * Socket signals and the timer lead to TryDecode or Fail, and reading that ends by itself goes
 * through Finish, which reports the result and queues deletion. m_done is the shared guard: once
 * it is set, late signals are ignored. Set the handlers before Start, because Start may decode and
 * dispatch at once.
 */
#include "qorcore/link/PacketBatchReader.h"

#include "qorcore/link/LinkLog.h"
#include "qorcore/link/PacketBatchCodec.h"

PacketBatchReader::PacketBatchReader(QTcpSocket* socket, Mode mode, const LinkSettings& settings,
                                     std::vector<const CRuntimeClass*> accepted, QObject* parent)
    : QObject(parent), m_socket(socket), m_mode(mode), m_settings(settings), m_accepted(std::move(accepted))
{
    m_socket->setParent(this);
    // Kept as text now because Qt no longer reports the peer address once the socket is
    // disconnected, and Fail still logs it then.
    m_peer = QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_settings.readTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, &PacketBatchReader::OnTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &PacketBatchReader::OnReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &PacketBatchReader::OnDisconnected);
}

PacketBatchReader::~PacketBatchReader()
{
    // The socket is a child and dies in the QObject destructor, after this class's members.
    // Cutting its signals here keeps its closing from calling into a half-destroyed reader.
    m_done = true;
    if (m_socket)
        m_socket->disconnect(this);
}

void PacketBatchReader::Start()
{
    // A one-batch connection must deliver its whole batch within the time-out, from the moment it is accepted.
    if (m_mode == Mode::OneBatch)
        m_timeout.start();
    // Bytes that came in before the constructor connected the signals may raise no further
    // readyRead, so they are fetched here.
    if (m_socket->bytesAvailable() > 0)
        OnReadyRead();
    else if (m_socket->state() != QAbstractSocket::ConnectedState)
        OnDisconnected();
}

void PacketBatchReader::Close()
{
    // Set before the abort, which emits disconnected synchronously; OnDisconnected would otherwise
    // report an end. The reader is not deleted here, so that stays with its parent or holder.
    m_done = true;
    m_timeout.stop();
    if (m_socket)
        m_socket->abort();
}

void PacketBatchReader::OnReadyRead()
{
    if (m_done || !m_socket)
        return;
    const qint64 available = m_socket->bytesAvailable();
    // Tested before reading, so the buffer never grows past the limit; a total exactly at the
    // limit still passes.
    if (m_buffer.size() + available > m_settings.maxBatchBytes) {
        Fail(QStringLiteral("batch larger than %1 bytes").arg(m_settings.maxBatchBytes));
        return;
    }
    m_buffer.append(m_socket->readAll());
    // The clock starts with a batch's first bytes and later bytes do not restart it, so a slow
    // trickle cannot stretch the limit. A stream idle between batches runs no clock.
    if (m_mode == Mode::Stream && !m_buffer.isEmpty() && !m_timeout.isActive())
        m_timeout.start();
    if (m_buffer.size() >= m_nextAttempt)
        TryDecode(false);
}

void PacketBatchReader::OnDisconnected()
{
    if (m_done)
        return;
    if (m_socket && m_socket->bytesAvailable() > 0) {
        if (m_buffer.size() + m_socket->bytesAvailable() > m_settings.maxBatchBytes) {
            Fail(QStringLiteral("batch larger than %1 bytes").arg(m_settings.maxBatchBytes));
            return;
        }
        m_buffer.append(m_socket->readAll());
    }
    // With final set, true means the buffer is empty: an unfinished batch has already failed
    // inside.
    if (!TryDecode(true))
        return;
    // The peer closed between batches (stream), or before sending anything (one batch).
    if (m_mode == Mode::OneBatch)
        Fail(QStringLiteral("connection closed before a batch arrived"));
    else
        Finish(true);
}

void PacketBatchReader::OnTimeout()
{
    if (!m_done)
        Fail(QStringLiteral("no complete batch within %1 ms").arg(m_settings.readTimeoutMs));
}

bool PacketBatchReader::TryDecode(bool final)
{
    // The batch handler may delete this reader, so no member may be touched after it until self
    // has been checked.
    QPointer<PacketBatchReader> self(this);
    while (!m_buffer.isEmpty()) {
        PacketBatch batch;
        qint64 consumed = 0;
        QString error;
        switch (PacketBatchCodec::Decode(m_buffer, m_accepted, batch, consumed, error)) {
        case PacketBatchCodec::Result::NeedMore:
            if (final) {
                Fail(QStringLiteral("connection closed inside a batch (%1 bytes)").arg(m_buffer.size()));
                return false;
            }
            // Decode again once the buffer has doubled (or the peer closed), so large batches cost linear time.
            m_nextAttempt = qMax<qint64>(m_buffer.size() * 2, m_buffer.size() + 1);
            return true;
        case PacketBatchCodec::Result::Malformed:
            Fail(error);
            return false;
        case PacketBatchCodec::Result::Complete:
            break;
        }
        // What follows the consumed bytes is the start of the next batch.
        m_buffer.remove(0, consumed);
        m_nextAttempt = 0;
        m_timeout.stop();
        if (m_mode == Mode::OneBatch) {
            // One connection, one batch: close before dispatching, so a handler that waits cannot hold the peer.
            m_done = true;
            if (m_socket)
                m_socket->disconnectFromHost();
            if (m_onBatch)
                m_onBatch(std::move(batch));
            if (self)
                Finish(true);
            return false;
        }
        if (m_onBatch)
            m_onBatch(std::move(batch));
        // self comes first, since m_done may be read only while the reader exists. m_done is set
        // when the handler called Close.
        if (!self || m_done)
            return false;
        if (!m_buffer.isEmpty())
            m_timeout.start();
    }
    return true;
}

void PacketBatchReader::Fail(const QString& why)
{
    m_done = true; // the abort below reports the disconnection synchronously
    qCWarning(lcQorLink).noquote() << "Dropped a batch from" << m_peer << ":" << why;
    m_buffer.clear();
    if (m_socket)
        m_socket->abort();
    Finish(false);
}

// The handler is moved to a local so that it runs at most once and outlives the reader if it
// deletes it. It is called last, with no member used afterwards.
void PacketBatchReader::Finish(bool ok)
{
    m_done = true;
    m_timeout.stop();
    FinishedHandler handler = std::move(m_onFinished);
    m_onFinished = nullptr;
    m_onBatch = nullptr;
    deleteLater();
    if (handler)
        handler(ok);
}
