#pragma once
// One end of the packet link. Sending writes a batch of objects over a new TCP connection to the destination and
// succeeds once the receiver has read it; receiving listens on a port, reads one batch from each accepted
// connection and hands the objects to the virtual handlers. With buffering on, batches that could not be sent are
// kept as copies (each with the destination it was meant for) and retried by a flush timer until they go through.
//
// All socket work runs on the thread that made the QuickSock (its event loop delivers accepts, reads and timer
// ticks). Sends block the calling thread without dispatching events and may come from any thread. Because a send
// waits for the receiver, a receiver served by the sending thread's own loop cannot take it before the time-out:
// such a send (a reply from inside a handler to an end on the same thread) is made isolated.
#include "qorcore/link/transport/LinkSettings.h"
#include "qorcore/link/transport/PacketBatch.h"
#include "qorcore/link/transport/PacketRetryBuffer.h"
#include "qorcore/link/transport/SockAddress.h"

#include "platform/Arrays.h"
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/foundation/TimerWrapper.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAbstractSocket;
class QHostAddress;
class QEventLoop;
class QTcpSocket;
class PacketBatchReader;
class QuickHeader;
class QuickSockListen;

class QuickSock : public CObject, public TimerWrapper
{
    DECLARE_DYNAMIC(QuickSock)
public:
    static constexpr unsigned kFlushTimerId = 2000;
    static constexpr int kFlushPeriodMs = 3000;

    explicit QuickSock(int bufferPackets = 0);
    ~QuickSock() override;
    QuickSock(const QuickSock&) = delete;
    QuickSock& operator=(const QuickSock&) = delete;

    // Handles one received object (never a header). A handler that keeps the object moves it out of item and
    // returns false; true lets the caller delete it. The base keeps nothing.
    virtual bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header);
    // Sets the listening address text to this machine's address.
    virtual void Initialize();
    // Reads one batch from an accepted connection, which the QuickSock takes over, and dispatches it through
    // ProcessPacket once complete; an exception that escapes ProcessPacket is logged and drops the rest of the batch.
    // When as many connections as allowed are being read already, the one that has made the least progress (the
    // fewest bytes, the oldest of equals) is closed to make room. Returns 1 when reading started, 0 when the peer
    // is not admitted or every connection being read has its batch already (the connection is closed at once).
    // Lines about refused connections and dropped batches are summarised once a crowd of callers repeats them.
    virtual int ReadAcceptedSocket(QTcpSocket* socket);
    // Accepted connections being read now.
    int GetReaderCount() const { return int(m_readers.size()); }
    // Dispatches a batch: every element but the headers goes to ProcessPacketItem with the batch's header. An object
    // whose handler throws is logged (a few lines a batch, then a count) and dropped; the rest are still served.
    virtual void ProcessPacket(PacketBatch batch);
    // The first QuickHeader of the batch, or null.
    virtual QuickHeader* ProcessPacketHeader(const PacketBatch& batch);
    // Timer ticks (each timer stops at its tick); id kFlushTimerId retries the packet buffer.
    void OnTimer(unsigned id) override;

    // Addresses.
    void SetDestination(const QString& computer, quint32 port);
    void SetDestinationAddress(const SockAddress& address);
    SockAddress GetDestinationAddress() const;
    void SetListeningAddress(const SockAddress& address);
    void SetListeningPort(quint32 port);
    SockAddress GetListeningAddress() const;

    void SetBufferPackets(int on) { m_bufferPackets = on; }
    int GetBufferPackets() const { return m_bufferPackets; }
    void SetSilentMode(int silent) { m_silent = silent; }
    // Sends run on a thread of their own and return at once (1); what fails is kept only with buffering on.
    void SetIsolateSendInThread(bool isolate) { m_isolateSend = isolate; }
    // Low delay on, as every link socket has. (Address reuse is the listeners' default here.)
    static void SetOptions(QAbstractSocket& socket);

    // Bind address, peer allow-list, read time-out and batch size cap of this end.
    // Set on the owning thread, before sends start elsewhere.
    void SetLinkSettings(const LinkSettings& settings);
    const LinkSettings& GetLinkSettings() const { return m_settings; }
    // Classes a received batch may hold (each element must be of one of them or derived from one); an empty
    // list admits every registered class.
    void SetAcceptedClasses(std::vector<const CRuntimeClass*> classes) { m_accepted = std::move(classes); }

    // Sending: 1 on success, 0 on failure. The caller keeps what it passes.
    int SendPacket(const CObject* object);
    int SendPacket(const SockAddress& destination, const CObject* object);
    int SendPackets(const CObArray& objects);
    int SendPackets(const std::vector<const CObject*>& objects);
    // The same with a QuickHeader carrying this end's listening address as the first element.
    int SendPacketWithHeader(const CObject* object);
    int SendPacketWithHeader(const SockAddress& destination, const CObject* object);
    int SendPacketsWithHeader(const CObArray& objects);
    int SendPacketsWithHeader(const SockAddress& destination, const CObArray& objects);
    // The same to a destination given for this send alone: the socket's destination stays as it was, so that
    // several threads sending through one socket each reach their own peer.
    int SendPacketsWithHeaderTo(const SockAddress& destination, const std::vector<const CObject*>& objects);
    // Sends with the buffering rule: buffered objects for the same destination go first in the same batch; on
    // failure copies of the new objects are buffered and the flush timer is armed.
    bool SendPacketsWorker(const std::vector<const CObject*>& objects);
    // Writes one batch over a connected socket; 1 on success.
    static int SendData(QTcpSocket& socket, const std::vector<const CObject*>& objects, int timeoutMs = 5000);

    // Starts listening on the listening port (0: any free port) at the configured bind address; the QuickSock
    // owns the listener from then on. Returns 1 on success, 0 (and no listener) on failure.
    int ListenForPackets(std::unique_ptr<QuickSockListen> listener);
    QuickSockListen* GetListener() const { return m_listener.get(); }
    // With the listener on every address, peers are told to answer to this machine's first address, which a peer
    // may not reach, or reach from an address other than the one it is known by. A process that knows its own end
    // of the way to its peer names that address instead (IPv4 only; otherwise nothing changes).
    void AnswerAt(const QHostAddress& local);

    // Waits, dispatching events, until an object of the class (or derived) arrives, the time-out in seconds passes
    // (0: no time-out), StopNow is set, the waits are cancelled or the QuickSock is destroyed. Returns the object,
    // or null.
    std::unique_ptr<CObject> WaitForQuickSockPacket(const CRuntimeClass* cls, double timeoutSeconds,
                                                    int showProgress = 0);
    // Gives the object to a running wait for its class: returns 1 and takes it, else 0.
    int SomeoneIsWaitingForThisPacket(std::unique_ptr<CObject>& object);
    // Ends every wait in progress with none, as when the process is ending and no answer may hold it up.
    void CancelWaits();
    // Number of waits in progress (a wait nested in a handler of another counts too).
    int GetWaitCount() const { return int(m_waiters->size()); }

    // Retries the buffered batches now; 1 when the buffer is empty afterwards.
    int FlushPacketBuffer();
    // Number of buffered objects.
    qint64 GetBufferedCount() const;
    void SetFlushTimer();
    // Retry period of the flush timer (3000 ms unless changed).
    void SetFlushPeriod(int ms) { m_flushPeriodMs = ms; }

private:
    struct Waiter
    {
        const CRuntimeClass* cls = nullptr;
        bool waiting = true;
        std::unique_ptr<CObject> received;
        QEventLoop* loop = nullptr;
    };

    int SendPacketsCore(const std::vector<const CObject*>& objects, const SockAddress& destination);
    bool SendPacketsWorker(const std::vector<const CObject*>& objects, const SockAddress& destination);
    int SendPacketsTo(const std::vector<const CObject*>& objects, const SockAddress& destination);
    int SendWithHeader(const std::vector<const CObject*>& objects, const SockAddress& destination);
    static std::vector<const CObject*> ToVector(const CObArray& objects);
    // The reader still reading that has received the fewest bytes, the oldest of equals; end() when none is.
    std::vector<PacketBatchReader*>::iterator LeastProgress();

    SockAddress m_destination;
    SockAddress m_listening;
    mutable std::mutex m_addressLock;
    std::unique_ptr<QuickSockListen> m_listener;
    PacketRetryBuffer m_retry;
    // Read by the sends that run on worker threads.
    std::atomic<int> m_bufferPackets;
    std::atomic<int> m_silent{ 1 };
    std::atomic<bool> m_isolateSend{ false };
    std::atomic<int> m_flushPeriodMs{ kFlushPeriodMs };
    std::atomic<int> m_connectTimeoutMs;
    // Lives on the owning thread: parent of the batch readers in progress, and where the flush timer is armed.
    std::unique_ptr<QObject> m_owner;
    // Shared with the waits in progress: a wait that its QuickSock's destruction ended still leaves the list after
    // the object is gone.
    std::shared_ptr<std::vector<Waiter*>> m_waiters = std::make_shared<std::vector<Waiter*>>();
    // Batches being read from accepted connections, oldest first (owning thread only).
    std::vector<PacketBatchReader*> m_readers;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_workersLock;
    std::vector<Worker> m_workers;
    LinkSettings m_settings;
    std::vector<const CRuntimeClass*> m_accepted;
    RepeatedLines m_itemFailureLines;
    // Shared by the readers, which go with m_owner in the destructor's body, before any member.
    RepeatedLines m_connectionLines;
};
