/*
 * Links a machine process to the calibration application through a heartbeat connection and a
 * packet socket. ConnectToZK brings up the heartbeat, then the packet listener, then sends the
 * log-on; a failure on the way goes through DisconnectFromZK, which swaps in a fresh heartbeat and
 * clears the connected flag. SendPacketToZK sends only while that flag is set. When the current
 * heartbeat closes, the base drops the link the same way but does not quit the application, as a
 * failed log-on does.
 */
#include "qorcore/link/process/ZKMachineBase.h"

#include "qorcore/link/transport/HeartbeatConnect.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/transport/SocketError.h"
#include "qorcore/link/process/ZKMachineHeartbeatSocket.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include "platform/Prompts.h"

#include <QCoreApplication>

IMPLEMENT_DYNAMIC(ZKMachineBase, CObject)

namespace {
void ShowMachineMessage(const QString& text)
{
    QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK);
}
} // namespace

ZKMachineBase::ZKMachineBase()
    : m_quickSock(this),
      m_heartbeat(new ZKMachineHeartbeatSocket(this), &LinkHeartbeat::DeleteLater<ZKMachineHeartbeatSocket>)
{}

ZKMachineBase::~ZKMachineBase()
{
    // Not inside a notification here: delete at once.
    std::unique_ptr<ZKMachineHeartbeatSocket> heartbeat(m_heartbeat.release());
    // Signals are cut before the delete, so a close during it cannot call back into this
    // half-destroyed object.
    if (heartbeat)
        heartbeat->disconnect();
}

void ZKMachineBase::StatusMsg(const QString& text, int)
{
    ShowMachineMessage(text);
}

// The pointer already holds the new socket when the old one goes to the deferred deleter, so this
// may run inside the old socket's own close notification, and a late close from it fails the test
// in HeartbeatClosed.
void ZKMachineBase::ReplaceHeartbeat()
{
    m_heartbeat.reset(new ZKMachineHeartbeatSocket(this));
}

bool ZKMachineBase::ConnectToZK()
{
    m_connected = 0;
    // Making the socket object cannot fail; every error shows when connecting.
    if (m_heartbeat->state() != QAbstractSocket::UnconnectedState)
        ReplaceHeartbeat();
    ZKMachineHeartbeatSocket& hb = *m_heartbeat;
    const QString host = m_zkAddress.GetComputer();
    const quint32 port = m_zkAddress.GetPort();
    int error = 0;
    if (!ConnectHeartbeat(hb, host, port, m_connectTimeoutMs, error)) {
        // The text is built first because hb refers to the socket that DisconnectFromZK replaces.
        const QString msg = HeartbeatConnectionErrorText(hb, error, host, port);
        ShowMachineMessage(msg);
        DisconnectFromZK();
        return false;
    }

    m_quickSock.SetDestinationAddress(m_zkAddress);
    m_connected = 1;
    if (ActivateZKMachineQuickSock())
        return true;

    ShowMachineMessage(QorLang[QStringLiteral("Could not connect socket to Calibration Application.")]);
    // Leave no half-open link behind: the heartbeat would otherwise stay up with nobody logged on.
    DisconnectFromZK();
    // Queued, because a direct quit before the event loop runs would have no effect.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return false;
}

bool ZKMachineBase::ActivateZKMachineQuickSock()
{
    // Listening starts before the log-on, so that an answer to it finds a listener.
    m_quickSock.SetListeningPort(0);
    if (!m_quickSock.ListenForPackets(std::make_unique<QuickSockListen>())) {
        StatusMsg(QorLang[QStringLiteral("Unable to listen For QuickSock connections.")], 0);
        return false;
    }
    KVIPUserName logOn(QStringLiteral("KV"));
    if (m_quickSock.SendPacketWithHeader(&logOn) != 1) {
        StatusMsg(QorLang[QStringLiteral("Could not send batch packet initialization.")], 1);
        return false;
    }
    return true;
}

bool ZKMachineBase::DisconnectFromZK()
{
    ReplaceHeartbeat();
    m_connected = 0;
    return true;
}

bool ZKMachineBase::SendPacketToZK(const CObject* object)
{
    return m_connected && m_quickSock.SendPacket(object) == 1;
}

// Simulates a perfect measurement by echoing the requested frame: pose index 3 comes back as point
// "calPose3", at the frame's translation. While disconnected the result is dropped.
void ZKMachineBase::OnZKRequestMeasurement(const ZKRequestMeasurement& request)
{
    ZKMeasurementResult result(request);
    result.m_pointName = QorFormat(QStringLiteral("calPose%d"), request.m_poseIndex);
    result.m_valid = true;
    result.m_frameFlag = true;
    result.m_measuredFrame = request.m_requestedFrame;
    result.m_measuredPoint = request.m_requestedFrame.GetTranslation();
    SendPacketToZK(&result);
}

void ZKMachineBase::OnZKRequestFrame(const ZKRequestFrame&) {}

void ZKMachineBase::OnHeartbeatStopped()
{
    DisconnectFromZK();
}

void ZKMachineBase::HeartbeatClosed(ZKMachineHeartbeatSocket* socket)
{
    // A close reported by a heartbeat that has since been replaced is old news.
    if (socket == m_heartbeat.get())
        OnHeartbeatStopped();
}
