#pragma once
// Something of this program that viewers on other machines may watch: it hands out pictures of itself (GetImage)
// and sends them over a packet socket of its own, one picture per viewer at a time. A viewer acknowledges each
// picture and is then queued for the next, which a timer (or the program, with timer updates off) sends.
//
// Everything runs on the thread that made the viewable, except the sends of an update: those run on a worker
// thread, so that compressing and sending pictures to slow viewers never holds the user interface. A viewer that
// stops acknowledging is simply never queued again; one that has gone costs one failed send and is dropped.
#include "qorcore/link/transport/LinkSettings.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/SockAddress.h"

#include "qorcore/foundation/TimerWrapper.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CImagePacker;
class QuickHeader;
class RemoteViewable;
class ScreenShotRequest;

// The packet socket of one viewable: passes screenshot requests and acknowledgements to it.
class RemoteViewableSocket : public QuickSock
{
public:
    explicit RemoteViewableSocket(RemoteViewable& viewable);
    bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header) override;

private:
    RemoteViewable& m_viewable;
};

class RemoteViewable : public CObject, public TimerWrapper
{
    DECLARE_DYNAMIC(RemoteViewable)
public:
    static constexpr unsigned kUpdateTimerId = 4321;
    // The first picture after a quiet spell follows the acknowledgement almost at once; while viewers keep
    // waiting, pictures follow at the update period.
    static constexpr int kFirstUpdateDelayMs = 25;
    static constexpr int kUpdatePeriodMs = 1000;
    // Viewers waiting for a picture. The addresses come from peers, so the queue has a bound.
    static constexpr size_t kMaxPendingViewers = 64;

    RemoteViewable();
    ~RemoteViewable() override;
    RemoteViewable(const RemoteViewable&) = delete;
    RemoteViewable& operator=(const RemoteViewable&) = delete;

    // -1 until the server numbers the viewable.
    virtual void SetId(int id) { m_id = id; }
    virtual int GetId() const { return m_id; }
    virtual void SetPrefixText(const QString& text) { m_prefix = text; }
    virtual void SetName(const QString& name) { m_name = name; }
    // "prefix : name" with a prefix, else the name.
    virtual QString GetName() const;
    // Listens for viewers' acknowledgements (port 0: any free port); 1 when listening, also when it was already.
    virtual int SetupListener(quint32 port);
    // Sends a picture to the sender at once (1), or queues the sender when there is none yet (0).
    virtual int HandleScreenShotRequest(const QuickHeader& header, const ScreenShotRequest& request);
    // Queues the sender for the next picture; 1, or 0 when the queue is full.
    virtual int HandleScreenShotACK(const QuickHeader& header);
    // Starts a viewer: sends it where to acknowledge and a first picture. Returns the send's result, or 0 when
    // there is no picture yet (the viewer then waits in the queue) or no listener.
    virtual int EstablishCommunication(const SockAddress& viewer);
    // Tells a viewer its watch has ended and forgets it; returns the send's result.
    virtual int EndCommunication(const SockAddress& viewer);
    // With timer updates off the program calls this after the picture changed.
    virtual void SignalRemoteUpdate();
    virtual void SetRemoteTimerUpdates(int on);
    // A new picture of the viewable, or none when it cannot be had now.
    virtual std::unique_ptr<CImagePacker> GetImage() = 0;

    void OnTimer(unsigned timerId) override;

    // Before listening: bind address, allow-list and time-outs of the viewable's socket.
    void SetLinkSettings(const LinkSettings& settings);
    void SetUpdatePeriod(int ms) { m_updatePeriodMs = ms; }
    SockAddress GetListeningAddress() const;
    // Removes a viewer from the queue (its watch ended); true when it was there.
    bool ForgetViewer(const SockAddress& viewer);
    size_t GetPendingCount() const { return m_pending.size(); }
    bool IsSending() const { return m_sending.load(); }
    bool IsTimerRunning() const { return m_timerRunning; }

protected:
    // Queues the viewer unless it is queued already, and arms the timer when timer updates are on. 0 when the
    // queue is full.
    int ClientReadyForUpdate(const SockAddress& viewer);
    // Sends the present picture to every queued viewer on the worker thread; 1 when an update started.
    int UpdatePendingRemoteViewers();

private:
    int SendPicture(const SockAddress& viewer, CImagePacker& image, const CObject* before);

    int m_id = -1;
    QString m_name;
    QString m_prefix;
    std::unique_ptr<RemoteViewableSocket> m_socket;
    std::vector<SockAddress> m_pending;
    int m_timerUpdates = 1;
    bool m_timerRunning = false;
    int m_updatePeriodMs = kUpdatePeriodMs;
    // Set from the start of an update until its worker has sent its last picture.
    std::atomic<bool> m_sending{ false };
    std::thread m_worker;
};
