/*
 * Sends pictures of one window to its viewers, each paced by its own acknowledgements.
 * EstablishCommunication starts the listener and sends an opening notice with the first picture; a
 * viewer that acknowledges joins m_pending and gets another when a timer tick or
 * SignalRemoteUpdate leads to UpdatePendingRemoteViewers. That method takes one picture and hands
 * it with the whole queue to a worker thread, while m_sending keeps updates from overlapping. The
 * queue has no lock: the worker uses its own list, and the methods that touch m_pending must not
 * run at the same time.
 */
#include "qorcore/link/services/RemoteViewable.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/messages/RemoteWndMessages.h"
#include "qorcore/link/messages/ScreenShotMessages.h"

#include "qorcore/foundation/CCrashHandler.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(RemoteViewable, CObject)

RemoteViewableSocket::RemoteViewableSocket(RemoteViewable& viewable) : QuickSock(0), m_viewable(viewable)
{
    // Viewers send only requests and acknowledgements.
    SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(ScreenShotRequest), RUNTIME_CLASS(ScreenShotACK) });
}

bool RemoteViewableSocket::ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header)
{
    // Without a header there is nobody to answer, so nothing is done.
    if (!header)
        return true;
    if (item->IsKindOf(RUNTIME_CLASS(ScreenShotRequest)))
        m_viewable.HandleScreenShotRequest(*header, static_cast<const ScreenShotRequest&>(*item));
    else if (item->IsKindOf(RUNTIME_CLASS(ScreenShotACK)))
        m_viewable.HandleScreenShotACK(*header);
    return true;
}

RemoteViewable::RemoteViewable() : m_socket(std::make_unique<RemoteViewableSocket>(*this)) {}

RemoteViewable::~RemoteViewable()
{
    // The worker sends through the socket, so it ends before the socket goes.
    if (m_worker.joinable())
        m_worker.join();
    KillTimer(kUpdateTimerId);
    m_socket.reset();
}

QString RemoteViewable::GetName() const
{
    if (m_prefix.isEmpty())
        return m_name;
    return QStringLiteral("%1 : %2").arg(m_prefix, m_name);
}

void RemoteViewable::SetLinkSettings(const LinkSettings& settings)
{
    m_socket->SetLinkSettings(settings);
}

SockAddress RemoteViewable::GetListeningAddress() const
{
    return m_socket->GetListeningAddress();
}

int RemoteViewable::SetupListener(quint32 port)
{
    // A listener that exists is kept with its port, whatever port is asked for now.
    // EstablishCommunication relies on this, as it calls here for each viewer.
    if (m_socket->GetListener())
        return 1;
    m_socket->SetListeningPort(port);
    return m_socket->ListenForPackets(std::make_unique<QuickSockListen>());
}

int RemoteViewable::SendPicture(const SockAddress& viewer, CImagePacker& image, const CObject* before)
{
    ScreenShotImage shot;
    shot.SetContents(image);
    // The batch holds plain pointers to objects that live until the send returns. The notice goes
    // ahead of the picture.
    std::vector<const CObject*> batch;
    if (before)
        batch.push_back(before);
    batch.push_back(&shot);
    return m_socket->SendPacketsWithHeaderTo(viewer, batch);
}

int RemoteViewable::EstablishCommunication(const SockAddress& viewer)
{
    // Listening must start before the address is read below: with port 0 the real number is known
    // only then, and the notice carries it to the viewer.
    if (!SetupListener(0))
        return 0;
    std::unique_ptr<CImagePacker> image = GetImage();
    if (!image) {
        ClientReadyForUpdate(viewer);
        return 0;
    }
    const SockAddress self = GetListeningAddress();
    const RemoteWndConnection opened(self.GetComputer(), int(self.GetPort()), 0);
    return SendPicture(viewer, *image, &opened);
}

int RemoteViewable::EndCommunication(const SockAddress& viewer)
{
    // Taken off the queue first, so later updates pass the viewer by. A worker already running has
    // its own list and may still send it a picture.
    ForgetViewer(viewer);
    const SockAddress self = GetListeningAddress();
    const RemoteWndConnection closed(self.GetComputer(), int(self.GetPort()), 1);
    return m_socket->SendPacketsWithHeaderTo(viewer, { &closed });
}

int RemoteViewable::HandleScreenShotRequest(const QuickHeader& header, const ScreenShotRequest&)
{
    std::unique_ptr<CImagePacker> image = GetImage();
    if (!image) {
        // With no picture available the request is not lost: the viewer waits in the queue as if
        // it had acknowledged.
        ClientReadyForUpdate(header.GetAddress());
        return 0;
    }
    // Sent at once on the calling thread, without passing through the queue.
    SendPicture(header.GetAddress(), *image, nullptr);
    return 1;
}

int RemoteViewable::HandleScreenShotACK(const QuickHeader& header)
{
    // A viewer is queued again only when it reports back, so a slow one gets fewer pictures
    // instead of a growing backlog.
    return ClientReadyForUpdate(header.GetAddress());
}

int RemoteViewable::ClientReadyForUpdate(const SockAddress& viewer)
{
    // Two acknowledgements before the next update bring one picture, since a waiting viewer is not
    // added twice.
    if (std::find(m_pending.begin(), m_pending.end(), viewer) == m_pending.end()) {
        if (m_pending.size() >= kMaxPendingViewers) {
            qCWarning(lcQorLink).noquote() << "Remote viewing: viewer" << viewer.GetComputer() << viewer.GetPort()
                                           << "not queued: too many viewers are waiting";
            return 0;
        }
        m_pending.push_back(viewer);
    }
    // Only an idle timer is started here; once it runs, OnTimer sets it again itself and further
    // viewers leave its pace alone.
    if (m_timerUpdates && !m_timerRunning) {
        SetTimer(kUpdateTimerId, kFirstUpdateDelayMs);
        m_timerRunning = true;
    }
    return 1;
}

bool RemoteViewable::ForgetViewer(const SockAddress& viewer)
{
    auto it = std::find(m_pending.begin(), m_pending.end(), viewer);
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    return true;
}

void RemoteViewable::OnTimer(unsigned timerId)
{
    TimerWrapper::OnTimer(timerId);
    if (timerId != kUpdateTimerId)
        return;
    CallHandler(lcQorLink, "A remote window update", [this] {
        // An empty queue ends the cycle. Clearing the flag lets the next ClientReadyForUpdate
        // start the timer afresh.
        if (m_pending.empty()) {
            m_timerRunning = false;
            return;
        }
        // While the worker is still sending, this tick takes no picture and the viewers stay
        // queued. The timer is set again either way.
        if (!m_sending.load())
            UpdatePendingRemoteViewers();
        SetTimer(kUpdateTimerId, unsigned(m_updatePeriodMs));
    });
}

void RemoteViewable::SignalRemoteUpdate()
{
    // Acts only when timer updates are off. A signal during a send is not remembered; the waiting
    // viewers need a later one.
    if (!m_timerUpdates && !m_sending.load() && !m_pending.empty())
        CallHandler(lcQorLink, "A remote window update", [this] { UpdatePendingRemoteViewers(); });
}

void RemoteViewable::SetRemoteTimerUpdates(int on)
{
    m_timerUpdates = on;
    // Switching on starts nothing here; the timer begins with the next ClientReadyForUpdate.
    if (!on && m_timerRunning) {
        KillTimer(kUpdateTimerId);
        m_timerRunning = false;
    }
}

int RemoteViewable::UpdatePendingRemoteViewers()
{
    if (m_pending.empty())
        return 0;
    // Taken on the calling thread, and shared because the worker needs it after this method has
    // returned.
    std::shared_ptr<CImagePacker> image = GetImage();
    if (!image)
        return 0; // the viewers stay queued for the next try

    // The flag is up before the worker exists, so no tick or signal can start a second update meanwhile; the
    // previous worker has cleared it already and at most finishes returning, so joining it costs nothing.
    m_sending.store(true);
    if (m_worker.joinable())
        m_worker.join();
    std::vector<SockAddress> viewers;
    // The swap empties the queue in one step; viewers come back to it with their next
    // acknowledgement.
    viewers.swap(m_pending);
    // Picture and viewers are captured by value because this method does not wait for the sends.
    // The socket is reached through this, which the join in the destructor keeps valid.
    m_worker = std::thread([this, image, viewers = std::move(viewers)] {
        CCrashHandler::SetThreadExceptionHandlers();
        CallHandler(lcQorLink, "Sending remote window pictures", [&] {
            ScreenShotImage shot;
            shot.SetContents(*image);
            // A viewer that has gone costs one failed send; it is not tried again until it acknowledges.
            for (const SockAddress& viewer : viewers)
                if (!m_socket->SendPacketsWithHeaderTo(viewer, { &shot }))
                    qCInfo(lcQorLink).noquote()
                        << "Remote viewing: no picture reached" << viewer.GetComputer() << viewer.GetPort();
        });
        // Must stay the worker's last step: the next update may start as soon as it is cleared,
        // and its join would otherwise hold up the calling thread.
        m_sending.store(false);
    });
    return 1;
}
