#include "qorcore/link/transport/PacketBatchReader.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include <atomic>
#include <limits>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
// Qt's own buffer of a socket holds at most this much; the rest waits in the system until the reader takes it,
// so a paused reader holds no more than this and a peer cannot fill memory behind the reader's back.
constexpr qint64 kReadChunk = 64 * 1024;

// Bytes reserved for unfinished batches by every reader of the process: what the buffers have allocated, not what
// they have filled, since a growing buffer is up to twice the size of its contents.
std::atomic<qint64> processHeldBytes{ 0 };
} // namespace

PacketBatchReader::PacketBatchReader(QTcpSocket* socket, Mode mode, const LinkSettings& settings,
                                     std::vector<const CRuntimeClass*> accepted, QObject* parent)
    : QObject(parent), m_socket(socket), m_mode(mode), m_settings(settings), m_accepted(std::move(accepted))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kReadChunk);
    m_peer = QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_settings.readTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this,
            GuardedSlot(this, &PacketBatchReader::OnTimeout, "Batch reader: time-out"));
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this,
            GuardedSlot(this, &PacketBatchReader::OnPaceTimeout, "Batch reader: receive rate"));
    connect(m_socket, &QTcpSocket::readyRead, this,
            GuardedSlot(this, &PacketBatchReader::OnReadyRead, "Batch reader: data"));
    connect(m_socket, &QTcpSocket::disconnected, this,
            GuardedSlot(this, &PacketBatchReader::OnDisconnected, "Batch reader: the peer's close"));
}

PacketBatchReader::~PacketBatchReader()
{
    m_done = true;
    Hold(0);
    if (m_socket)
        m_socket->disconnect(this);
}

qint64 PacketBatchReader::HeldBytes()
{
    return processHeldBytes.load();
}

void PacketBatchReader::Reset(QTcpSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd >= 0) {
        const linger now{ 1, 0 };
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    socket.abort();
}

void PacketBatchReader::Start()
{
    // A one-batch connection must deliver its whole batch within the time-out, from the moment it is accepted.
    // Callers that connect and say nothing hold a reader each; they get a much shorter time to start.
    if (m_mode == Mode::OneBatch) {
        m_timeout.start();
        m_pace.start(m_settings.firstByteTimeoutMs);
    } else {
        UpdateTimeout(false);
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        m_peerClosed = true;
    Continue();
}

void PacketBatchReader::Close()
{
    m_done = true;
    m_timeout.stop();
    m_pace.stop();
    m_buffer = QByteArray();
    Hold(0);
    if (m_socket)
        m_socket->abort();
}

qint64 PacketBatchReader::Progress() const
{
    if (m_done || !m_socket)
        return -1;
    qint64 progress = m_received + m_socket->bytesAvailable();
    // Bytes the event loop has not reported yet count as sent.
    const qintptr fd = m_socket->socketDescriptor();
    int waiting = 0;
    if (fd >= 0 && ::ioctl(int(fd), FIONREAD, &waiting) == 0 && waiting > 0)
        progress += waiting;
    return progress;
}

void PacketBatchReader::Evict(const QString& why)
{
    if (!m_done)
        Fail(why, true);
}

void PacketBatchReader::Pause()
{
    if (m_mode != Mode::Stream || m_done)
        return;
    m_paused = true;
    // Waiting for our own handler is not the peer's delay.
    m_timeout.stop();
}

void PacketBatchReader::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_done || m_paused)
                return;
            // Batches that arrived before the pause come first, then the socket is read again.
            if (TryDecode(false) && !m_paused)
                Continue();
        },
        Qt::QueuedConnection);
}

void PacketBatchReader::OnReadyRead()
{
    Continue();
}

void PacketBatchReader::OnDisconnected()
{
    if (m_done)
        return;
    m_peerClosed = true;
    Continue();
}

void PacketBatchReader::OnTimeout()
{
    if (!m_done)
        Fail(QStringLiteral("no complete batch within %1 ms").arg(m_settings.readTimeoutMs));
}

void PacketBatchReader::OnPaceTimeout()
{
    if (m_done)
        return;
    const qint64 progress = Progress();
    if (progress <= 0) {
        // The reset tells a sender that connected but had not written yet that its batch was not read.
        Fail(QStringLiteral("no byte within %1 ms").arg(m_settings.firstByteTimeoutMs), true);
        return;
    }
    // Bytes that arrived just now start the clock when the loop has not read them yet.
    if (!m_sinceFirstByte.isValid())
        m_sinceFirstByte.start();
    // The deadline is checked when it comes rather than at every chunk: what arrived meanwhile moves it on.
    const qint64 rate = qMax<qint64>(1, m_settings.minReceiveRate);
    const qint64 allowed = m_settings.firstByteTimeoutMs + progress * 1000 / rate;
    const qint64 elapsed = m_sinceFirstByte.elapsed();
    if (elapsed < allowed) {
        m_pace.start(int(qMin<qint64>(allowed - elapsed, std::numeric_limits<int>::max())));
        return;
    }
    // A reset, as for the silent caller: a sender this slow keeps its batch for a retry.
    Fail(QStringLiteral("%1 bytes in %2 ms, slower than %3 bytes a second").arg(progress).arg(elapsed).arg(rate),
         true);
}

void PacketBatchReader::Continue()
{
    if (m_done || !m_socket || m_decoding || m_paused)
        return;
    if (m_refused) {
        // The rest of a refused batch is read and thrown away, so that its sender sees an orderly close.
        while (m_socket->bytesAvailable() > 0)
            m_received += m_socket->read(kReadChunk).size();
        if (m_peerClosed)
            Finish(false);
        return;
    }
    while (m_socket->bytesAvailable() > 0) {
        if (!Take())
            return;
        // Complete batches are taken out before the size of what is left decides anything.
        const bool oversize = m_buffer.size() > m_settings.maxBatchBytes;
        if ((oversize || m_buffer.size() >= m_nextAttempt) && !TryDecode(false))
            return;
        if (m_paused)
            return;
        if (m_buffer.size() > m_settings.maxBatchBytes) {
            Refuse(QStringLiteral("batch larger than %1 bytes").arg(m_settings.maxBatchBytes));
            return;
        }
    }
    if (!m_peerClosed)
        return;
    // The peer has closed: what is buffered is all there will be.
    if (!TryDecode(true) || m_paused)
        return;
    if (m_mode == Mode::OneBatch)
        Fail(QStringLiteral("connection closed before a batch arrived"));
    else
        Finish(true);
}

bool PacketBatchReader::Take()
{
    const QByteArray chunk = m_socket->read(kReadChunk);
    if (chunk.isEmpty())
        return true;
    if (!m_sinceFirstByte.isValid())
        m_sinceFirstByte.start();
    m_received += chunk.size();
    if (!Reserve(m_buffer.size() + chunk.size())) {
        Fail(QStringLiteral("the unfinished batches of all connections would reserve more than %1 bytes")
                 .arg(m_settings.maxHeldBytes),
             true);
        return false;
    }
    // The buffer has room: the chunk is copied into it, never adopted with a capacity of its own.
    m_buffer.append(chunk);
    return true;
}

bool PacketBatchReader::Reserve(qint64 bytes)
{
    const qint64 capacity = m_buffer.capacity();
    if (bytes <= capacity)
        return true;
    // The buffer doubles, so a large batch is copied only a few times on its way in, up to the largest batch and
    // one chunk (a batch is refused once it is larger). Doubling never reaches beyond the budget: the buffer then
    // grows as far as the budget allows, provided that covers what it needs.
    const qint64 ceiling = m_settings.maxBatchBytes + kReadChunk;
    const qint64 doubled = qMax(bytes, qMin(2 * capacity, ceiling));
    const qint64 room = m_settings.maxHeldBytes - processHeldBytes.load() + m_held;
    const qint64 grant = qMax(bytes, qMin(doubled, room));
    if (!Hold(grant) && (grant == bytes || !Hold(bytes)))
        return false;
    m_buffer.reserve(m_held);
    return true;
}

bool PacketBatchReader::Hold(qint64 bytes)
{
    const qint64 more = bytes - m_held;
    if (more <= 0) {
        processHeldBytes.fetch_sub(-more);
        m_held = bytes;
        return true;
    }
    qint64 current = processHeldBytes.load();
    do {
        if (current + more > m_settings.maxHeldBytes)
            return false;
    } while (!processHeldBytes.compare_exchange_weak(current, current + more));
    m_held = bytes;
    return true;
}

bool PacketBatchReader::TryDecode(bool final)
{
    QPointer<PacketBatchReader> self(this);
    // A handler that runs the event loop must not have this reader decode the same bytes again meanwhile.
    struct DecodingScope
    {
        QPointer<PacketBatchReader> reader;
        ~DecodingScope()
        {
            if (reader)
                reader->m_decoding = false;
        }
    } scope{ self };
    m_decoding = true;

    qint64 offset = 0;
    bool delivered = false;
    bool complete = true;
    while (offset < m_buffer.size() && !m_paused) {
        // A view of the bytes still to decode: nothing is copied, and only this function changes the buffer.
        const QByteArray rest = QByteArray::fromRawData(m_buffer.constData() + offset, m_buffer.size() - offset);
        PacketBatch batch;
        qint64 consumed = 0;
        QString error;
        const auto result =
            PacketBatchCodec::Decode(rest, m_accepted, batch, consumed, error, m_settings.maxBatchBytes);
        if (result == PacketBatchCodec::Result::NeedMore) {
            complete = false;
            break;
        }
        if (result == PacketBatchCodec::Result::Malformed) {
            Refuse(error);
            return false;
        }
        offset += consumed;
        if (m_mode == Mode::OneBatch) {
            // One connection, one batch: close before dispatching, so a handler that waits cannot hold the
            // sender, which counts the batch as sent once it sees this close.
            m_done = true;
            m_timeout.stop();
            m_buffer = QByteArray();
            Hold(0);
            if (m_socket)
                m_socket->disconnectFromHost();
            if (m_onBatch)
                m_onBatch(std::move(batch), consumed);
            if (self)
                Finish(true);
            return false;
        }
        // An empty batch carries nothing; a flood of them must cost nothing either.
        if (batch.empty())
            continue;
        delivered = true;
        m_deliveredOne = true;
        if (m_onBatch)
            m_onBatch(std::move(batch), consumed);
        if (!self || m_done)
            return false;
    }

    // Keep only the unfinished tail, in a buffer of its own size.
    if (offset > 0) {
        m_buffer = offset >= m_buffer.size() ? QByteArray() : m_buffer.mid(offset);
        Hold(m_buffer.capacity());
    }
    if (!complete && final && !m_paused) {
        Fail(QStringLiteral("connection closed inside a batch (%1 bytes)").arg(m_buffer.size()));
        return false;
    }
    // Decode again once the buffer has doubled (or the peer closed), so large batches cost linear time.
    m_nextAttempt = m_buffer.isEmpty() ? 0 : qMax<qint64>(m_buffer.size() * 2, m_buffer.size() + 1);
    UpdateTimeout(delivered);
    return true;
}

void PacketBatchReader::UpdateTimeout(bool delivered)
{
    if (m_mode == Mode::OneBatch || m_done)
        return;
    // A stream is timed while a batch is under way, and before its first batch when one is due. Only a batch that
    // carries something counts as progress.
    const bool awaiting = !m_paused && (!m_buffer.isEmpty() || (m_firstBatchDue && !m_deliveredOne));
    if (!awaiting)
        m_timeout.stop();
    else if (delivered || !m_timeout.isActive())
        m_timeout.start();
}

bool PacketBatchReader::AdmitLine() const
{
    return !m_dropLines || m_dropLines->Admit();
}

void PacketBatchReader::Refuse(const QString& why)
{
    if (m_mode == Mode::Stream) {
        Fail(why);
        return;
    }
    if (AdmitLine())
        qCWarning(lcQorLink).noquote() << "Refused a batch from" << m_peer << ":" << why;
    m_refused = true;
    m_buffer = QByteArray();
    Hold(0);
    // The read time-out still bounds how long the rest may take.
    QMetaObject::invokeMethod(this, &PacketBatchReader::Continue, Qt::QueuedConnection);
}

void PacketBatchReader::Fail(const QString& why, bool reset)
{
    m_done = true; // the abort below reports the disconnection synchronously
    if (AdmitLine())
        qCWarning(lcQorLink).noquote() << "Dropped a batch from" << m_peer << ":" << why;
    m_buffer = QByteArray();
    Hold(0);
    if (m_socket) {
        if (reset)
            Reset(*m_socket);
        else
            m_socket->abort();
    }
    Finish(false);
}

void PacketBatchReader::Finish(bool ok)
{
    m_done = true;
    m_timeout.stop();
    m_pace.stop();
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    FinishedHandler handler = std::move(m_onFinished);
    m_onFinished = nullptr;
    m_onBatch = nullptr;
    deleteLater();
    if (handler)
        handler(ok);
}
