#include "tarvix/ZKInstrument.h"

#include "qorcore/foundation/QorProfile.h"
#include "tarvix/RobInterface.h"
#include "tarvix/RobInterfaceServices.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKCalibration.h"

#include "brontal/ManipulatorCalibration.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/link/transport/GetMyIP.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/SocketError.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestFrame.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"

#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>

IMPLEMENT_DYNAMIC(ZKInstrument, CObject)

namespace {

// One draw of the runtime's generator mapped onto [-0.05, +0.05]: the simulated measurement noise. The formula
// expects draws of 0..32767; this runtime's generator goes far higher, so only the low 15 bits are taken.
double Noise()
{
    const int r = std::rand() & 0x7FFF;
    return (0.5 - double(r) * (1.0 / 32767.0)) * 0.1;
}

void DiscardSocket(QTcpSocket* socket)
{
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

// The same peer, whether it arrived as IPv4 or in its IPv4-mapped IPv6 form.
bool SamePeer(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

ZKInstrument::ListenSettings ZKInstrument::ReadListenSettings()
{
    ListenSettings s;
    const std::unique_ptr<QSettings> profile =
        QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
    QSettings& settings = *profile;
    const QString address = settings.value(QStringLiteral("IP Address")).toString().trimmed();
    QHostAddress bind;
    if (!address.isEmpty() && bind.setAddress(address))
        s.address = bind;
    bool ok = false;
    const int port = settings.value(QStringLiteral("Instrument Port")).toInt(&ok);
    if (ok && port >= 0 && port <= 0xFFFF)
        s.port = quint16(port);
    const QString peers = settings.value(QStringLiteral("Instrument Allowed Peers")).toString();
    for (const QString& peer : peers.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!peer.trimmed().isEmpty())
            s.allowedPeers << peer.trimmed();
    return s;
}

ZKInstrument::ZKInstrument(RobInterface* ri, ZKCalDataMap& calDataMap, CriticalSectionWrapper& cs,
                           RobInterfaceServices& services)
    : m_services(services), m_calDataMap(calDataMap), m_robInterface(ri), m_quickSock(this, services.Log()),
      m_calLock(cs), m_logOnLines(QStringLiteral("ZKInstrument: ... %1 more host log-ons"),
                                  [&services](const QString& text) { services.Log().InfoF(text); }),
      m_strayResultLines(QStringLiteral("ZKInstrument: ... %1 more measurement results that answer no pending "
                                        "request; ignored"),
                         [&services](const QString& text) { services.Log().WarningF(text); }),
      m_refusedLines(QStringLiteral("ZKInstrument: ... %1 more connections refused"),
                     [&services](const QString& text) { services.Log().WarningF(text); }),
      m_threadAnchor(std::make_unique<QObject>()), m_otherThreads(*m_threadAnchor)
{
    // Once the program is ending the link's loop may never turn again: a request from another thread gives up.
    m_otherThreads.SetStopCondition([&services] { return services.IsQuitting(); });
}

void ZKInstrument::Trace(const char* text) const
{
    if (IsDevFlagSet(QStringLiteral("DEBUG_VERBOSE")))
        m_services.Log().InfoF(QString::fromLatin1(text));
}

ZKInstrument::~ZKInstrument()
{
    // A request from another thread waiting for this one ends unsent; one still queued is dropped with the anchor.
    m_otherThreads.Close();
    // Not inside one of the sockets' own events here: the Qt objects can go at once.
    if (m_heartbeat) {
        m_heartbeat->disconnect();
        m_heartbeat->abort();
        delete m_heartbeat.data();
    }
    if (m_listener)
        m_listener->disconnect();
}

// ---- listening and accepting ----

bool ZKInstrument::ActivateVirtualLink(QStringList& instInfo)
{
    const ListenSettings settings = m_listenSettings ? *m_listenSettings : ReadListenSettings();
    m_allowedPeers = settings.allowedPeers;
    LinkSettings link = m_quickSock.GetLinkSettings();
    link.allowedPeers = settings.allowedPeers;
    m_quickSock.SetLinkSettings(link);

    if (m_listener) {
        m_listener->disconnect();
        m_listener->close();
    }
    m_listener = std::make_unique<QTcpServer>();
    m_listener->setListenBacklogSize(5);
    if (!m_listener->listen(settings.address, settings.port)) {
        const QAbstractSocket::SocketError error = m_listener->serverError();
        const int number = SocketError::FromQt(error);
        SocketError::SetLast(number);
        // A failure to bind the address is told as a socket that could not be made; any other as a failure to
        // listen.
        const bool created = error != QAbstractSocket::AddressInUseError
                             && error != QAbstractSocket::SocketAddressNotAvailableError
                             && error != QAbstractSocket::SocketAccessError;
        QString text = QorLang[QStringLiteral("Socket initialization failed.\nError code = ")];
        StringHelper::AppendString(text, number);
        text += created ? QorLang[QStringLiteral("\nFailed to activate listening")]
                        : QorLang[QStringLiteral("\nFailed to create")];
        m_services.Log().Warning(QStringLiteral("ZKInstrument: could not listen on %s:%d: %s"),
                                 settings.address.toString(), int(settings.port), m_listener->errorString());
        m_listener.reset();
        QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK | Prompt::MB_ICONERROR);
        return false;
    }
    QObject::connect(m_listener.get(), &QTcpServer::newConnection, m_listener.get(),
                     [this] { Guarded("ZKInstrument: accepting the host", [this] { ProcessPendingAccept(); }); });

    const QHostAddress bound = m_listener->serverAddress();
    const bool anyAddress = bound == QHostAddress(QHostAddress::AnyIPv4) || bound == QHostAddress(QHostAddress::Any);
    const QString shown = anyAddress ? GetMyIP() : bound.toString();
    instInfo.clear();
    instInfo << QorFormat(QStringLiteral("Listening at %s:%d"), shown, int(m_listener->serverPort()));
    return true;
}

quint16 ZKInstrument::ListeningPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

bool ZKInstrument::IsAdmitted(const QHostAddress& peer) const
{
    if (m_allowedPeers.isEmpty())
        return true;
    for (const QString& allowed : m_allowedPeers) {
        QHostAddress a;
        if (a.setAddress(allowed) && SamePeer(a, peer))
            return true;
    }
    return false;
}

void ZKInstrument::ProcessPendingAccept()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (!socket)
            break;
        const QHostAddress peer = socket->peerAddress();
        // A stranger must not be able to take the heartbeat and lock the host out, nor inject results.
        if (!IsAdmitted(peer)) {
            if (m_refusedLines.Admit())
                m_services.Log().Warning(
                    QStringLiteral("ZKInstrument: connection from %s refused (not an allowed peer)"), peer.toString());
            DiscardSocket(socket);
            continue;
        }
        // A host that restarts closes its old heartbeat just before it connects anew; the close may still wait in
        // the event queue behind this accept, and the new heartbeat must not be taken for a batch.
        if (IsConnected() && !IsHeartbeatAlive())
            OnConnectionClosed();
        if (!IsConnected()) {
            AcceptHeartbeat(socket);
            continue;
        }
        // Batches come from the host that holds the heartbeat, nobody else.
        if (!SamePeer(peer, m_heartbeatPeer)) {
            if (m_refusedLines.Admit())
                m_services.Log().Warning(
                    QStringLiteral("ZKInstrument: batch connection from %s refused (the host logged on from %s)"),
                    peer.toString(), m_heartbeatPeer.toString());
            DiscardSocket(socket);
            continue;
        }
        m_quickSock.ReadAcceptedSocket(socket);
    }
}

void ZKInstrument::Guarded(const char* what, const std::function<void()>& work)
{
    RobInterfaceServices& services = m_services;
    const HandlerFailureLog log([&services](const QString& line) { services.Log().ErrorF(line); });
    CallHandler(log, what, work);
}

void ZKInstrument::AcceptHeartbeat(QTcpSocket* socket)
{
    DropHeartbeat();
    socket->setParent(nullptr);
    m_heartbeat = socket;
    m_heartbeatPeer = socket->peerAddress();
    QuickSock::SetOptions(*socket);
    // Nothing is expected on the heartbeat; whatever a peer sends there is read and dropped so it cannot pile up.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        if (socket == m_heartbeat.data())
            Guarded("ZKInstrument: the host's close", [this] { OnConnectionClosed(); });
    });

    const QHostAddress bound = m_listener->serverAddress();
    const bool anyAddress = bound == QHostAddress(QHostAddress::AnyIPv4) || bound == QHostAddress(QHostAddress::Any);
    m_quickSock.SetListeningAddress(SockAddress(anyAddress ? GetMyIP() : bound.toString(), m_listener->serverPort()));
    // Until the host's first batch names its address, requests have nowhere to go: they stay pending and go out
    // at its log-on, rather than to where an earlier host listened.
    SetHostAddress(SockAddress());
    m_quickSock.SetFirstBatch(true);
    m_connected = 1;
    m_services.Log().Info(QStringLiteral("ZKInstrument: measuring host connected from %s"), m_heartbeatPeer.toString());
}

bool ZKInstrument::IsHeartbeatAlive() const
{
    if (!m_heartbeat || m_heartbeat->state() != QAbstractSocket::ConnectedState)
        return false;
    const qintptr fd = m_heartbeat->socketDescriptor();
    if (fd < 0)
        return false;
    // Nothing is ever read from the heartbeat, so a peek shows only its end: 0 bytes after an orderly close, an
    // error after a reset; "would block" while the host is there.
    char byte = 0;
    const ssize_t n = ::recv(int(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return false;
    return n > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void ZKInstrument::DropHeartbeat()
{
    m_connected = 0;
    if (QTcpSocket* old = m_heartbeat.data())
        DiscardSocket(old);
    m_heartbeat = nullptr;
    m_heartbeatPeer.clear();
    SetHostAddress(SockAddress());
}

void ZKInstrument::OnConnectionClosed()
{
    DropHeartbeat();
    m_services.Log().Info(QStringLiteral("ZKInstrument: measuring host disconnected"));
    if (m_robInterface)
        m_robInterface->OnConnectionClosed();
}

// ---- sending ----

bool ZKInstrument::SendPacket(const CObject* object)
{
    if (!IsConnected())
        return false;
    return m_quickSock.SendPacket(object) == 1;
}

bool ZKInstrument::OnLinkThread(const QString& request, const std::function<void()>& work)
{
    // A caller released because the link is being destroyed returns through here after the link is gone: nothing
    // of it is used after the wait.
    RobInterfaceServices& services = m_services;
    const HandlerFailureLog log([&services](const QString& line) { services.Log().ErrorF(line); });
    const OwnerThreadGate::Outcome outcome =
        m_otherThreads.Run(QStringLiteral("ZKInstrument: sending %1").arg(request), log, work);
    if (outcome == OwnerThreadGate::Outcome::Done)
        return true;
    // A failure on the link's thread was logged there.
    if (outcome != OwnerThreadGate::Outcome::Failed)
        services.Log().Warning(QStringLiteral("ZKInstrument: %s not sent: %s"), request,
                               OwnerThreadGate::OutcomeText(outcome));
    return false;
}

bool ZKInstrument::RequestMeasurement(const ZKRequestMeasurement& request)
{
    bool sent = false;
    const QString name = QorFormat(QStringLiteral("measurement request (calibration %d, tool %d, pose %d)"),
                                   request.m_calibrationId, request.m_toolId, request.m_poseIndex);
    return OnLinkThread(name, [&] { sent = RequestMeasurementHere(request); }) && sent;
}

bool ZKInstrument::RequestMeasurementHere(const ZKRequestMeasurement& request)
{
    Trace("ZKInstrument::RequestMeasurement -> start");
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pendingRequest = request;
        m_requestPending = true;
    }
    if (IsDevFlagSet(QStringLiteral("ZK_SIM"))) {
        ZKMeasurementResult result(request);
        OnZKMeasurementResult(result);
        Trace("ZKInstrument::RequestMeasurement -> done (simulation)");
        return true;
    }
    const bool sent = SendPacket(&request);
    Trace("ZKInstrument::RequestMeasurement -> done (live)");
    return sent;
}

bool ZKInstrument::RequestFrame(const ZKRequestFrame& request)
{
    bool sent = false;
    return OnLinkThread(QStringLiteral("frame request"), [&] { sent = SendPacket(&request); }) && sent;
}

void ZKInstrument::ClearMeasurementRequest()
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_requestPending = false;
}

bool ZKInstrument::IsRequestPending() const
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_requestPending;
}

SockAddress ZKInstrument::GetHostAddress() const
{
    std::lock_guard<std::mutex> lock(m_hostLock);
    return m_hostAddress;
}

void ZKInstrument::SetHostAddress(const SockAddress& address)
{
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        m_hostAddress = address;
    }
    m_quickSock.SetDestinationAddress(address);
}

// ---- received objects ----

void ZKInstrument::OnKVIPUserName(const KVIPUserName& logOn)
{
    Trace("ZKInstrument::OnKVIPUserName -> start");
    if (m_logOnLines.Admit())
        m_services.Log().Info(QStringLiteral("ZKInstrument: host logged on as \"%s\""), logOn.GetName());
    // A host that (re)connects after the request was made receives it now: once per log-on.
    std::optional<ZKRequestMeasurement> pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (m_requestPending)
            pending = m_pendingRequest;
    }
    if (pending)
        SendPacket(&*pending);
    Trace("ZKInstrument::OnKVIPUserName -> done");
}

void ZKInstrument::OnQuickHeader(const QuickHeader&)
{
    Trace("ZKInstrument::OnQuickHeader -> start");
    Trace("ZKInstrument::OnQuickHeader -> done");
}

void ZKInstrument::OnBatchDone()
{
    m_logOnLines.BatchDone();
    m_strayResultLines.BatchDone();
}

void ZKInstrument::SimulateMeasurement(ZKMeasurementResult& result)
{
    const Transform& requested = result.m_request.m_requestedFrame;
    result.m_pointName = QorFormat(QStringLiteral("Point_%d"), result.m_request.m_poseIndex);
    Vector point = requested.GetTranslation();
    // The draws are made in a fixed order: x, y, z of the point, then Rx, Ry, Rz of the frame.
    const double dx = Noise();
    const double dy = Noise();
    const double dz = Noise();
    point = Vector(point.x + dx, point.y + dy, point.z + dz);
    result.m_measuredPoint = point;
    Vector rotation = requested.GetRotation();
    const double rx = Noise();
    const double ry = Noise();
    const double rz = Noise();
    rotation = Vector(rotation.x + rx, rotation.y + ry, rotation.z + rz);
    Transform frame;
    frame.SetRotation(rotation);
    result.m_measuredFrame = frame;
    result.m_frameFlag = true;
    result.m_valid = true;
}

void ZKInstrument::OnZKMeasurementResult(ZKMeasurementResult& result)
{
    Trace("ZKInstrument::OnZKMeasurementResult -> start");
    if (IsDevFlagSet(QStringLiteral("ZK_SIM"))) {
        Trace("ZKInstrument::OnZKMeasurementResult -> simulate");
        SimulateMeasurement(result);
    }
    const ZKRequestMeasurement& answered = result.m_request;
    // Only the answer to the request being awaited counts: a late answer to a cleared request, or a result
    // nobody asked for, must not become a pose of whatever calibration is active now.
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        const bool matches = m_requestPending && answered.m_calibrationId == m_pendingRequest.m_calibrationId
                             && answered.m_toolId == m_pendingRequest.m_toolId
                             && answered.m_poseIndex == m_pendingRequest.m_poseIndex;
        if (!matches) {
            if (m_strayResultLines.Admit())
                m_services.Log().Warning(QStringLiteral("ZKInstrument: measurement result \"%s\" (calibration %d, "
                                                        "tool %d, pose %d) answers no pending request; ignored"),
                                         result.m_pointName, answered.m_calibrationId, answered.m_toolId,
                                         answered.m_poseIndex);
            Trace("ZKInstrument::OnZKMeasurementResult -> done");
            return;
        }
        m_requestPending = false;
    }

    bool added = false;
    Trace("ZKInstrument::OnZKMeasurementResult -> lock");
    {
        CriticalSectionLock lock(m_calLock);
        ZKCalibration& cal = m_calDataMap.ActiveCal();
        // The request was made for the calibration that was active then; another one must not receive its pose.
        if (int(cal.m_calibrationId) == answered.m_calibrationId) {
            Trace("ZKInstrument::OnZKMeasurementResult -> add pose");
            added = cal.AddCalibrationPose(result);
        } else {
            m_services.Log().Warning(QStringLiteral("ZKInstrument: measurement result \"%s\" is for calibration %d, "
                                                    "which is no longer active; not added"),
                                     result.m_pointName, answered.m_calibrationId);
        }
        Trace("ZKInstrument::OnZKMeasurementResult -> unlock");
    }
    m_services.PostToMainWindow(ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE, added ? 1 : 0, 0);
    Trace("ZKInstrument::OnZKMeasurementResult -> done");
}
