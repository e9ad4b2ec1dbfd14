#pragma once
// Tarvix's end of the calibration link to the measuring host. Tarvix is the server: the first connection an
// admitted host opens stays open as the heartbeat (nothing is read from it; its closing means the host is gone),
// and every later connection from that host carries one packet batch. Measurement and frame requests go out
// through the packet socket; measurement results come back and become calibration poses of the active
// calibration, and the main window hears of each through MANIPULATOR_MEASUREMENT_DONE.
//
// Sockets, batch reading and pose addition run on the thread that made the link (the user-interface thread).
// Requests may come from any thread (the FANUC and KUKA drivers call from their components' threads): such a
// request is carried out on the link's thread while its caller waits, and the wait ends without sending when the
// link goes, the program ends, or the robot interface closes the link to other threads while it joins a driver.
// The pending request is guarded by its own lock and the connected flag is atomic.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "tarvix/ZKQuickSock.h"

#include "platform/CObject.h"
#include "platform/OwnerThreadGate.h"

#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CriticalSectionWrapper;
class KVIPUserName;
class QTcpServer;
class QTcpSocket;
class QuickHeader;
class RobInterface;
class RobInterfaceServices;
class ZKCalDataMap;
class ZKMeasurementResult;
class ZKRequestFrame;

class ZKInstrument : public CObject
{
    DECLARE_DYNAMIC(ZKInstrument)
public:
    static constexpr quint16 kDefaultPort = 63000;

    // Where the link listens and whom it admits: QSettings "Quorvane"/"Tarvix", section "Network Connections":
    // "IP Address" (empty: every local IPv4 address), "Instrument Port" (63000), "Instrument Allowed Peers"
    // (comma-separated addresses; empty admits every peer).
    struct ListenSettings
    {
        QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = kDefaultPort;
        QStringList allowedPeers;
    };
    static ListenSettings ReadListenSettings();

    // ri may be null (the link then reports heartbeat loss to nobody); the map, the lock and the services outlive
    // this object.
    ZKInstrument(RobInterface* ri, ZKCalDataMap& calDataMap, CriticalSectionWrapper& cs,
                 RobInterfaceServices& services);
    ~ZKInstrument() override;
    ZKInstrument(const ZKInstrument&) = delete;
    ZKInstrument& operator=(const ZKInstrument&) = delete;

    // Replaces the settings read at ActivateVirtualLink (tests and embedding programs).
    void SetListenSettings(const ListenSettings& settings) { m_listenSettings = settings; }

    // Starts listening; on success instInfo holds only "Listening at <address>:<port>". On failure a message box
    // gives the socket error and false is returned. A second call listens anew.
    bool ActivateVirtualLink(QStringList& instInfo);
    quint16 ListeningPort() const;
    bool IsConnected() const { return m_connected.load() != 0; }
    // False (nothing sent) while the heartbeat is down; else whether the batch went out.
    bool SendPacket(const CObject* object);
    // Keeps a copy as the pending request, then sends it (or, with "ZK_SIM", answers it at once). False when it
    // could not be sent now; it is then sent when the host next logs on. From another thread, false also when the
    // wait for the link's thread was ended: then nothing was done (not even the pending copy), and a line says so.
    bool RequestMeasurement(const ZKRequestMeasurement& request);
    bool RequestFrame(const ZKRequestFrame& request);
    // Ends the waits of requests from other threads and refuses new ones until reopened (nests). A thread the
    // caller is about to join may be one that waits for this one.
    void CloseToOtherThreads() { m_otherThreads.Close(); }
    void ReopenToOtherThreads() { m_otherThreads.Reopen(); }
    // Requests of other threads waiting for the link's thread now.
    int OtherThreadsWaiting() const { return m_otherThreads.WaitingCallers(); }
    // The pending request is no longer awaited (its copy stays).
    void ClearMeasurementRequest();
    bool IsRequestPending() const;
    SockAddress GetHostAddress() const;
    const ZKQuickSock& GetQuickSock() const { return m_quickSock; }

    // Events of the link (called by its sockets; public for the packet socket).
    void ProcessPendingAccept();
    void OnConnectionClosed();
    void OnKVIPUserName(const KVIPUserName& logOn);
    void OnQuickHeader(const QuickHeader& header);
    void OnZKMeasurementResult(ZKMeasurementResult& result);
    // A received batch has been dispatched: the lines its objects left out of the log are counted there.
    void OnBatchDone();
    // The first batch after a heartbeat tells where the host listens.
    void SetHostAddress(const SockAddress& address);

private:
    // The same, on the link's thread.
    bool RequestMeasurementHere(const ZKRequestMeasurement& request);
    // Runs the work on the link's thread; false (with a line naming the request) when it did not run.
    bool OnLinkThread(const QString& request, const std::function<void()>& work);
    // Runs a socket event's work from the event loop under the guard; a failure is logged and costs that event.
    void Guarded(const char* what, const std::function<void()>& work);
    void AcceptHeartbeat(QTcpSocket* socket);
    void DropHeartbeat();
    bool IsHeartbeatAlive() const;
    bool IsAdmitted(const QHostAddress& peer) const;
    static void SimulateMeasurement(ZKMeasurementResult& result);
    // A line in the log with the "DEBUG_VERBOSE" developer switch.
    void Trace(const char* text) const;

    RobInterfaceServices& m_services; // not owned
    ZKCalDataMap& m_calDataMap;       // not owned
    RobInterface* m_robInterface;     // not owned
    std::unique_ptr<QTcpServer> m_listener;
    QPointer<QTcpSocket> m_heartbeat; // owned; deleted late, as it may close inside its own events
    QHostAddress m_heartbeatPeer;
    std::atomic<int> m_connected{ 0 };
    ZKQuickSock m_quickSock;
    mutable std::mutex m_hostLock;
    SockAddress m_hostAddress;
    CriticalSectionWrapper& m_calLock; // not owned
    mutable std::mutex m_pendingLock;
    ZKRequestMeasurement m_pendingRequest;
    bool m_requestPending = false;
    std::optional<ListenSettings> m_listenSettings;
    QStringList m_allowedPeers;
    // Lines a host or a stranger can cause in bulk: log-ons, results that answer no request, refused connections.
    RepeatedLines m_logOnLines;
    RepeatedLines m_strayResultLines;
    RepeatedLines m_refusedLines;
    // Lives on the link's thread: the requests of other threads are queued to it, and go with it.
    std::unique_ptr<QObject> m_threadAnchor;
    OwnerThreadGate m_otherThreads;
};
