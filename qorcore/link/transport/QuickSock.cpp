#include "qorcore/link/transport/QuickSock.h"

#include "qorcore/link/transport/BatchSender.h"
#include "qorcore/link/transport/GetMyIP.h"
#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/PacketBatchReader.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSockListen.h"

#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcQorLink, "qor.link")

IMPLEMENT_DYNAMIC(QuickSock, CObject)

QuickSock::QuickSock(int bufferPackets)
    : m_bufferPackets(bufferPackets), m_settings(LinkSettings::Defaults()),
      m_itemFailureLines(QStringLiteral("... %1 more received objects failed and were dropped"),
                         [](const QString& text) { qCWarning(lcQorLink).noquote() << text; }),
      m_connectionLines(QStringLiteral("... %1 more connections were refused or their batches dropped"),
                        [](const QString& text) { qCWarning(lcQorLink).noquote() << text; })
{
    m_connectTimeoutMs = m_settings.connectTimeoutMs;
    m_owner = std::make_unique<QObject>();
}

void QuickSock::SetLinkSettings(const LinkSettings& settings)
{
    m_settings = settings;
    m_connectTimeoutMs = settings.connectTimeoutMs;
}

QuickSock::~QuickSock()
{
    // A wait in progress (the object destroyed from an event its loop served) ends with none rather than wait
    // for a listener that is gone.
    CancelWaits();
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_workersLock);
        workers.swap(m_workers);
    }
    for (Worker& w : workers)
        if (w.thread.joinable())
            w.thread.join();
    m_owner.reset();
    m_listener.reset();
}

// ---- addresses ----

void QuickSock::Initialize()
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    m_listening.SetComputer(GetMyIP());
}

void QuickSock::SetDestination(const QString& computer, quint32 port)
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    m_destination.Set(computer, port);
}

void QuickSock::SetDestinationAddress(const SockAddress& address)
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    m_destination = address;
}

SockAddress QuickSock::GetDestinationAddress() const
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    return m_destination;
}

void QuickSock::SetListeningAddress(const SockAddress& address)
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    m_listening = address;
}

void QuickSock::SetListeningPort(quint32 port)
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    m_listening.SetPort(port);
}

SockAddress QuickSock::GetListeningAddress() const
{
    std::lock_guard<std::mutex> lock(m_addressLock);
    return m_listening;
}

void QuickSock::SetOptions(QAbstractSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// ---- sending ----

std::vector<const CObject*> QuickSock::ToVector(const CObArray& objects)
{
    std::vector<const CObject*> out;
    out.reserve(size_t(objects.GetSize()));
    for (qint64 i = 0; i < objects.GetSize(); ++i)
        out.push_back(objects.GetAt(i));
    return out;
}

int QuickSock::SendPacket(const CObject* object)
{
    return SendPackets(std::vector<const CObject*>{ object });
}

int QuickSock::SendPacket(const SockAddress& destination, const CObject* object)
{
    SetDestinationAddress(destination);
    return SendPacket(object);
}

int QuickSock::SendPackets(const CObArray& objects)
{
    return SendPackets(ToVector(objects));
}

int QuickSock::SendPackets(const std::vector<const CObject*>& objects)
{
    return SendPacketsTo(objects, GetDestinationAddress());
}

int QuickSock::SendPacketsTo(const std::vector<const CObject*>& objects, const SockAddress& destination)
{
    if (!m_isolateSend)
        return SendPacketsWorker(objects, destination) ? 1 : 0;

    // The worker sends its own copies, so the caller may delete its objects at once.
    std::shared_ptr<PacketBatch> copies;
    try {
        copies = std::make_shared<PacketBatch>(PacketBatchCodec::Copy(objects));
    } catch (const CException& e) {
        qCWarning(lcQorLink) << "Could not copy a batch for sending:" << e.what();
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_workersLock);
    // Threads that have ended are joined here, so a long run of isolated sends keeps no dead threads.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_workers.push_back({ std::thread([this, copies, destination, done] {
                              CCrashHandler::SetThreadExceptionHandlers();
                              std::vector<const CObject*> view;
                              for (const auto& o : *copies)
                                  view.push_back(o.get());
                              SendPacketsWorker(view, destination);
                              done->store(true);
                          }),
                          done });
    return 1;
}

int QuickSock::SendWithHeader(const std::vector<const CObject*>& objects, const SockAddress& destination)
{
    QuickHeader header(GetListeningAddress());
    std::vector<const CObject*> all;
    all.reserve(objects.size() + 1);
    all.push_back(&header);
    all.insert(all.end(), objects.begin(), objects.end());
    return SendPacketsTo(all, destination);
}

int QuickSock::SendPacketWithHeader(const CObject* object)
{
    return SendWithHeader({ object }, GetDestinationAddress());
}

int QuickSock::SendPacketWithHeader(const SockAddress& destination, const CObject* object)
{
    SetDestinationAddress(destination);
    return SendPacketWithHeader(object);
}

int QuickSock::SendPacketsWithHeader(const CObArray& objects)
{
    return SendWithHeader(ToVector(objects), GetDestinationAddress());
}

int QuickSock::SendPacketsWithHeader(const SockAddress& destination, const CObArray& objects)
{
    SetDestinationAddress(destination);
    return SendPacketsWithHeader(objects);
}

int QuickSock::SendPacketsWithHeaderTo(const SockAddress& destination, const std::vector<const CObject*>& objects)
{
    return SendWithHeader(objects, destination);
}

bool QuickSock::SendPacketsWorker(const std::vector<const CObject*>& objects)
{
    return SendPacketsWorker(objects, GetDestinationAddress());
}

bool QuickSock::SendPacketsWorker(const std::vector<const CObject*>& objects, const SockAddress& destination)
{
    if (!m_bufferPackets)
        return SendPacketsCore(objects, destination) == 1;

    // Buffered objects meant for the same peer travel first, in the order they were given. They are taken out of
    // the buffer for the attempt, so a flush running meanwhile on another thread cannot send them twice.
    PacketRetryBuffer::Entries taken = m_retry.TakeFor(destination);
    std::vector<const CObject*> all = PacketRetryBuffer::Objects(taken);
    all.insert(all.end(), objects.begin(), objects.end());

    if (SendPacketsCore(all, destination) == 1)
        return true;

    // Keep everything: the old objects go back in front, copies of the new ones after them.
    PacketBatch copies;
    bool copied = true;
    try {
        copies = PacketBatchCodec::Copy(objects);
    } catch (const CException& e) {
        copied = false;
        qCWarning(lcQorLink) << "Could not buffer a batch:" << e.what();
    }
    PacketRetryBuffer::Entry added;
    if (copied)
        added = { destination, std::move(copies) };
    m_retry.PutBack(std::move(taken), std::move(added));
    SetFlushTimer();
    return false;
}

int QuickSock::SendPacketsCore(const std::vector<const CObject*>& objects, const SockAddress& destination)
{
    QByteArray bytes;
    try {
        bytes = PacketBatchCodec::Encode(objects);
    } catch (const CException& e) {
        qCWarning(lcQorLink) << "Could not encode a batch:" << e.what();
        return 0;
    }
    int error = 0;
    if (!BatchSender::SendOnce(destination.GetComputer(), destination.GetPort(), bytes, m_connectTimeoutMs, &error))
        return 0;
    return 1;
}

int QuickSock::SendData(QTcpSocket& socket, const std::vector<const CObject*>& objects, int timeoutMs)
{
    QByteArray bytes;
    try {
        bytes = PacketBatchCodec::Encode(objects);
    } catch (const CException& e) {
        qCWarning(lcQorLink) << "Could not encode a batch:" << e.what();
        return 0;
    }
    return BatchSender::Write(socket, bytes, timeoutMs) ? 1 : 0;
}

// ---- the packet buffer ----

qint64 QuickSock::GetBufferedCount() const
{
    return m_retry.Count();
}

void QuickSock::SetFlushTimer()
{
    // The timer belongs to the owning thread, whose loop runs the retries, even when the failed send ran on
    // another thread.
    if (QThread::currentThread() == m_owner->thread())
        SetTimer(kFlushTimerId, unsigned(m_flushPeriodMs));
    else
        QMetaObject::invokeMethod(
            m_owner.get(), [this] { SetTimer(kFlushTimerId, unsigned(m_flushPeriodMs)); }, Qt::QueuedConnection);
}

void QuickSock::OnTimer(unsigned id)
{
    // Each tick is one attempt: the base stops the timer, and a failed attempt arms it again.
    TimerWrapper::OnTimer(id);
    if (id == kFlushTimerId)
        CallHandler(lcQorLink, "A retry of the packet buffer", [this] { FlushPacketBuffer(); });
}

int QuickSock::FlushPacketBuffer()
{
    PacketRetryBuffer::Entries taken = m_retry.TakeAll();
    if (taken.empty())
        return 1;

    // One batch per destination, in the order the objects were given.
    PacketRetryBuffer::Entries failed;
    for (PacketRetryBuffer::Entries& group : PacketRetryBuffer::GroupByDestination(std::move(taken))) {
        if (SendPacketsCore(PacketRetryBuffer::Objects(group), group.front().destination) != 1)
            failed.insert(failed.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    }
    if (failed.empty())
        return 1;

    const qint64 remaining = m_retry.PutBack(std::move(failed));
    SetFlushTimer();
    if (!m_silent)
        QorError(QorFormat(QStringLiteral("Unable to flush packet buffer.  %d packets remain."), remaining));
    return 0;
}

// ---- receiving ----

int QuickSock::ListenForPackets(std::unique_ptr<QuickSockListen> listener)
{
    m_listener.reset();
    if (!listener)
        return 0;
    listener->setListenBacklogSize(QuickSockListen::SystemBacklog());
    const quint32 port = GetListeningAddress().GetPort();
    if (port > 0xFFFF || !listener->listen(m_settings.bindAddress, quint16(port))) {
        qCWarning(lcQorLink).noquote() << "Could not listen on port" << port << ":" << listener->errorString();
        return 0;
    }
    listener->SetOwner(this);
    // The address peers are told to answer to: the bound address when one was configured, else this machine's.
    const QHostAddress bound = listener->serverAddress();
    const QString text =
        (bound.isNull() || bound == QHostAddress(QHostAddress::AnyIPv4) || bound == QHostAddress(QHostAddress::Any))
            ? GetMyIP()
            : bound.toString();
    SetListeningAddress(SockAddress(text, listener->serverPort()));
    m_listener = std::move(listener);
    return 1;
}

void QuickSock::AnswerAt(const QHostAddress& local)
{
    if (!m_listener)
        return;
    const QHostAddress bound = m_listener->serverAddress();
    if (bound != QHostAddress(QHostAddress::AnyIPv4) && bound != QHostAddress(QHostAddress::Any))
        return;
    bool isV4 = false;
    const quint32 v4 = local.toIPv4Address(&isV4);
    if (!isV4)
        return;
    std::lock_guard<std::mutex> lock(m_addressLock);
    m_listening.SetComputer(QHostAddress(v4).toString());
}

int QuickSock::ReadAcceptedSocket(QTcpSocket* socket)
{
    if (!socket)
        return 0;
    if (!m_settings.IsPeerAllowed(socket->peerAddress())) {
        if (m_connectionLines.Admit())
            qCWarning(lcQorLink).noquote() << "Refused a connection from" << socket->peerAddress().toString()
                                           << "(not an allowed peer)";
        socket->abort();
        socket->deleteLater();
        return 0;
    }
    if (int(m_readers.size()) >= m_settings.maxReadersPerListener) {
        // Each reader may hold a batch in memory: a crowd of callers must not multiply that. Callers that hold
        // a place while sending little or nothing must not keep senders out either, so the reader that has made the
        // least progress (the oldest of equals) makes room. It is closed with a reset, which tells a sender that its
        // batch was not read, so it keeps it for a retry. Only when every reader has its batch already and is
        // handing it out is the newcomer turned away.
        const auto least = LeastProgress();
        if (least == m_readers.end()) {
            if (m_connectionLines.Admit())
                qCWarning(lcQorLink).noquote()
                    << "Refused a connection from" << socket->peerAddress().toString()
                    << QStringLiteral("(%1 batches are being read already)").arg(m_readers.size());
            PacketBatchReader::Reset(*socket);
            socket->deleteLater();
            return 0;
        }
        PacketBatchReader* evicted = *least;
        m_readers.erase(least);
        evicted->Evict(QStringLiteral("the least progress of %1 connections, closed to make room for %2")
                           .arg(m_settings.maxReadersPerListener)
                           .arg(socket->peerAddress().toString()));
    }
    SetOptions(*socket);
    auto* reader =
        new PacketBatchReader(socket, PacketBatchReader::Mode::OneBatch, m_settings, m_accepted, m_owner.get());
    reader->SetDropLines(&m_connectionLines);
    m_readers.push_back(reader);
    QObject::connect(reader, &QObject::destroyed, m_owner.get(), [this, reader] {
        const auto it = std::find(m_readers.begin(), m_readers.end(), reader);
        if (it != m_readers.end())
            m_readers.erase(it);
    });
    reader->SetBatchHandler([this](PacketBatch batch, qint64) {
        CallHandler(lcQorLink, "A received batch", [&] { ProcessPacket(std::move(batch)); });
    });
    reader->Start();
    return 1;
}

std::vector<PacketBatchReader*>::iterator QuickSock::LeastProgress()
{
    auto least = m_readers.end();
    qint64 leastProgress = 0;
    for (auto it = m_readers.begin(); it != m_readers.end(); ++it) {
        const qint64 progress = (*it)->Progress();
        if (progress >= 0 && (least == m_readers.end() || progress < leastProgress)) {
            least = it;
            leastProgress = progress;
        }
    }
    return least;
}

QuickHeader* QuickSock::ProcessPacketHeader(const PacketBatch& batch)
{
    for (const auto& object : batch)
        if (object && object->IsKindOf(RUNTIME_CLASS(QuickHeader)))
            return static_cast<QuickHeader*>(object.get());
    return nullptr;
}

void QuickSock::ProcessPacket(PacketBatch batch)
{
    const QuickHeader* header = ProcessPacketHeader(batch);
    for (auto& item : batch) {
        if (!item || item->IsKindOf(RUNTIME_CLASS(QuickHeader)))
            continue; // every header goes with the batch
        // One faulty handler costs its own object only; the rest of the batch is still served.
        bool done = true;
        CallHandler(
            lcQorLink, "A received object", [&] { done = ProcessPacketItem(item, header); }, &m_itemFailureLines);
        if (done)
            item.reset();
    }
    m_itemFailureLines.BatchDone();
}

bool QuickSock::ProcessPacketItem(std::unique_ptr<CObject>&, const QuickHeader*)
{
    return true;
}

// ---- waiting for a reply ----

std::unique_ptr<CObject> QuickSock::WaitForQuickSockPacket(const CRuntimeClass* cls, double timeoutSeconds,
                                                           int showProgress)
{
    std::unique_ptr<QorProgress> progress;
    if (showProgress)
        progress = std::make_unique<QorProgress>(QStringLiteral("Waiting for response..."), 0, 0);
    // Each wait has its own record, so a wait nested inside a handler of another wait leaves the outer one intact.
    // The record leaves the list however the wait ends, an exception included: a record left behind would
    // receive the next object of its class into a stack frame that no longer exists.
    // Nothing of the object is touched once the wait has started: the object may be destroyed while it runs.
    Waiter waiter;
    waiter.cls = cls;
    m_waiters->push_back(&waiter);
    struct Registration
    {
        std::shared_ptr<std::vector<Waiter*>> waiters;
        Waiter* waiter;
        ~Registration()
        {
            auto it = std::find(waiters->begin(), waiters->end(), waiter);
            if (it != waiters->end())
                waiters->erase(it);
        }
    } registration{ m_waiters, &waiter };
    QElapsedTimer elapsed;
    elapsed.start();
    // Our own wake-ups end each slice with kSliceDone; any other result means the application asked its loops
    // to exit, and a wait that went on would keep the process from ending.
    constexpr int kSliceDone = 1;
    while (!StopNow.load()) {
        QEventLoop loop;
        waiter.loop = &loop;
        QTimer::singleShot(10, &loop, [&loop] { loop.exit(kSliceDone); });
        int result = kSliceDone;
        if (waiter.waiting)
            result = loop.exec();
        waiter.loop = nullptr;
        if (!waiter.waiting || result != kSliceDone)
            break;
        if (timeoutSeconds > 0 && double(elapsed.elapsed()) / 1000.0 > timeoutSeconds)
            break;
    }
    progress.reset();
    return std::move(waiter.received);
}

void QuickSock::CancelWaits()
{
    for (Waiter* waiter : *m_waiters) {
        waiter->waiting = false;
        if (waiter->loop)
            waiter->loop->exit(1);
    }
}

int QuickSock::SomeoneIsWaitingForThisPacket(std::unique_ptr<CObject>& object)
{
    if (!object)
        return 0;
    for (auto it = m_waiters->rbegin(); it != m_waiters->rend(); ++it) {
        Waiter* w = *it;
        if (w->waiting && object->IsKindOf(w->cls)) {
            w->received = std::move(object);
            w->waiting = false;
            if (w->loop)
                w->loop->exit(1);
            return 1;
        }
    }
    return 0;
}
