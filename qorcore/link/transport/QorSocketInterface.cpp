/*
 * Runs one packet connection at a time, made by Connect or accepted through the listener, and
 * passes received objects to ProcessPacketItem. PostBatch queues a batch under m_queueLock and
 * posts one window message; OnSocketData takes one batch for each message and processes it outside
 * the lock. When the queue reaches its batch or byte limit, PostBatch returns false and the socket
 * pauses, until a later OnSocketData finds room and resumes it. m_socket uses a deferred deleter,
 * so a socket can be released from within its own callbacks.
 */
#include "qorcore/link/transport/QorSocketInterface.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/QorSocket.h"
#include "qorcore/link/transport/QorSocketListener.h"
#include "qorcore/link/transport/SocketError.h"

#include "qorcore/foundation/QorFormat.h"

#include <QTcpSocket>

IMPLEMENT_SERIAL(QorSocketInterface, CObject, 0)

namespace {
// A socket is dropped from inside its own notifications, so it is deleted once control is back in the loop.
void deleteSocketLater(QorSocket* socket)
{
    if (socket)
        socket->deleteLater();
}
} // namespace

QorSocketInterface::QorSocketInterface()
    : m_listener(std::make_unique<QorSocketListener>(this)), m_socket(nullptr, &deleteSocketLater),
      m_settings(LinkSettings::Defaults()),
      m_itemFailureLines(QStringLiteral("... %1 more received objects failed and were dropped"),
                         [](const QString& text) { qCWarning(lcQorLink).noquote() << text; })
{}

QorSocketInterface::~QorSocketInterface()
{
    // Not inside a notification here: the socket goes at once and must not call back.
    std::unique_ptr<QorSocket> socket(m_socket.release());
    socket.reset();
    m_listener.reset();
}

int QorSocketInterface::Initialize()
{
    // Repeated calls keep the existing window, which lets Connect, PostBatch and the accept path
    // call this without checking first.
    if (!m_window)
        m_window = std::make_unique<MessageWindow>(QStringLiteral("QorSocketInterface_Wnd"),
                                                   [this](unsigned message, quint64, qint64) {
                                                       if (message == WM_QOR_SOCKET_DATA)
                                                           OnSocketData();
                                                   });
    return 1;
}

int QorSocketInterface::Initialize(std::unique_ptr<QorSocketListener> listener, quint16 port)
{
    if (!Initialize())
        return 0;
    return ListenForPackets(std::move(listener), port);
}

int QorSocketInterface::ListenForPackets(std::unique_ptr<QorSocketListener> listener, quint16 port)
{
    // The old listener goes before the new one binds, so the same port can be used again. It also
    // means that a failed call leaves no listener at all.
    m_listener.reset();
    if (!listener)
        return 0;
    listener->SetOwner(this);
    listener->setListenBacklogSize(1);
    if (!listener->listen(m_settings.bindAddress, port)) {
        qCWarning(lcQorLink).noquote() << "Could not listen on port" << port << ":" << listener->errorString();
        return 0;
    }
    m_listener = std::move(listener);
    return 1;
}

int QorSocketInterface::Connect(const QString& host, quint16 port, QString& error)
{
    if (m_socket) {
        error = QStringLiteral("QorSocketInterface::Connect Socket Connection Already Exists.\n");
        return 0;
    }
    Initialize();
    auto socket = std::make_unique<QorSocket>(this);
    int wsaError = 0;
    // On failure the local pointer deletes the socket immediately and m_socket stays empty, so
    // Connect can be called again.
    if (!socket->Connect(host, port, m_settings.connectTimeoutMs, &wsaError)) {
        error = QorFormat(QStringLiteral("QorSocketInterface::Connect Socket Connection Error = %d\n"), wsaError)
                + SocketError::Text(wsaError);
        return 0;
    }
    m_socket.reset(socket.release());
    return 1;
}

int QorSocketInterface::Disconnect()
{
    // The connection is dropped here, not only closed: a closed connection that still counted as connected
    // would make every later send fail while IsConnected said yes.
    if (m_socket)
        m_socket->Close();
    // Close normally empties m_socket already, through OnSocketClosed; this covers a socket that
    // was closed earlier and so does not notify again. Deferred deletion keeps the object alive
    // until Close has returned.
    m_socket.reset();
    return 1;
}

int QorSocketInterface::SendCommand(const CObject* object)
{
    if (!m_socket)
        return 0;
    return m_socket->SendPacket(object);
}

// An override returns true to have the object destroyed right after the call. With false it may
// have moved the object out of the reference; one left in place is destroyed with the batch when
// ProcessPacket ends.
bool QorSocketInterface::ProcessPacketItem(std::unique_ptr<CObject>&)
{
    return true;
}

void QorSocketInterface::ProcessPacket(PacketBatch batch)
{
    for (auto& item : batch) {
        // Stays true if the handler throws before the assignment, so a failed object is released
        // at once like a handled one.
        if (!item)
            continue;
        // One faulty handler costs its own object only; the rest of the batch is still served.
        bool done = true;
        CallHandler(
            lcQorLink, "A received object", [&] { done = ProcessPacketItem(item); }, &m_itemFailureLines);
        if (done)
            item.reset();
    }
    m_itemFailureLines.BatchDone();
}

void QorSocketInterface::ProcessPendingAccept()
{
    if (!m_listener)
        return;
    // Empties the whole pending queue in one pass. If three admitted callers wait and no
    // connection exists, the first is attached and the other two are aborted.
    while (QTcpSocket* pending = m_listener->nextPendingConnection()) {
        if (m_socket || !m_settings.IsPeerAllowed(pending->peerAddress())) {
            // One connection at a time, and only from an admitted peer: the caller is turned away at once
            // rather than left waiting in the queue.
            qCInfo(lcQorLink).noquote() << "Turned away a connection from" << pending->peerAddress().toString();
            pending->abort();
            pending->deleteLater();
            continue;
        }
        Initialize();
        auto socket = std::make_unique<QorSocket>(this);
        // Attaching changes the socket's parent from the listener to the QorSocket, so the
        // connection survives when the listener is replaced.
        socket->Attach(pending);
        m_socket.reset(socket.release());
    }
}

void QorSocketInterface::OnSocketClosed(QorSocket* socket)
{
    // The comparison keeps a notification from a socket that is no longer current from dropping
    // its successor.
    if (socket == m_socket.get())
        m_socket.reset();
}

bool QorSocketInterface::QueueFull() const
{
    // The caller must hold m_queueLock. Both limits are tested after a batch is added, so with a
    // limit of 3 the third batch is still queued and only then reported as full; a single large
    // batch can likewise take the bytes past their limit.
    return qint64(m_queue.size()) >= qint64(m_settings.maxQueuedBatches) || m_queuedBytes >= m_settings.maxQueuedBytes;
}

bool QorSocketInterface::PostBatch(PacketBatch batch, qint64 bytes)
{
    bool room = true;
    if (!batch.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_queue.push_back({ std::move(batch), bytes });
            m_queuedBytes += bytes;
            room = !QueueFull();
        }
        Initialize();
        // Posted after the lock is released, one message for each queued batch, which matches
        // OnSocketData taking one at a time.
        m_window->PostMessage(WM_QOR_SOCKET_DATA);
    }
    return room;
}

qint64 QorSocketInterface::GetQueuedBatches() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return qint64(m_queue.size());
}

qint64 QorSocketInterface::GetQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queuedBytes;
}

void QorSocketInterface::OnSocketData()
{
    PacketBatch batch;
    bool room = false;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_queue.empty())
            return;
        batch = std::move(m_queue.front().batch);
        // The same byte count that PostBatch added is subtracted, and it must be read before
        // pop_front destroys the entry.
        m_queuedBytes -= m_queue.front().bytes;
        m_queue.pop_front();
        room = !QueueFull();
    }
    // The connection may have closed while batches were waiting; they are still delivered, and
    // only the resume is skipped.
    if (room && m_socket)
        m_socket->ResumeReading();
    // The lock is already free here, so a handler can call GetQueuedBatches or GetQueuedBytes
    // without deadlocking on the non-recursive mutex.
    CallHandler(lcQorLink, "A received batch", [&] { ProcessPacket(std::move(batch)); });
}

void QorSocketInterface::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Only a version byte is stored, not the connection, queue or settings. Loading reads that
        // byte back so the archive stays aligned for whatever follows.
        ar << quint8(0);
    } else {
        quint8 version = 0;
        ar >> version;
    }
}
