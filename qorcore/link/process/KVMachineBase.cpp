#include "qorcore/link/process/KVMachineBase.h"

#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/HeartbeatConnect.h"
#include "qorcore/link/process/KVMBHeartbeat.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/transport/SocketError.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>

IMPLEMENT_DYNAMIC(KVMachineBase, CObject)

namespace {
void ShowMeridexMessage(const QString& text)
{
    QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK);
}

// How a motion wait's loop ended. A loop that the application's quit ends returns something else, which counts as
// cancelled too.
namespace MotionWaitEnd {
enum : int { Cancelled = 0, Completed = 1, Failed = 2, TimedOut = 3 };
}
} // namespace

KVMachineBase::KVMachineBase()
    : m_quickSock(this), m_heartbeat(new KVMBHeartbeat(this), &LinkHeartbeat::DeleteLater<KVMBHeartbeat>)
{}

KVMachineBase::~KVMachineBase()
{
    CancelWaits();
    // Not inside a notification here: delete at once.
    std::unique_ptr<KVMBHeartbeat> heartbeat(m_heartbeat.release());
    if (heartbeat)
        heartbeat->disconnect();
}

bool KVMachineBase::Logon()
{
    for (;;) {
        if (m_cmdLine.m_addressGiven) {
            // The command line's address is tried once; after that the user is asked.
            m_cmdLine.m_addressGiven = 0;
            m_hostAddress = SockAddress(m_cmdLine.m_hostAddress, quint32(m_cmdLine.m_hostPort));
        } else if (!PopLogonDialog()) {
            break;
        }
        if (ConnectToKV()) {
            // A machine without its hardware still serves the host, in simulation.
            ConnectToHardware();
            if (ActivateMachineQuickSock())
                return true;
            ShowMeridexMessage(QorLang[QStringLiteral("Could not connect socket to Meridex.")]);
            // Leave no heartbeat up with nobody logged on behind it.
            DisconnectFromKV();
            break;
        }
        ShowMeridexMessage(QorLang[QStringLiteral("Could not connect to Meridex.")]);
    }
    EndProcess();
    return false;
}

bool KVMachineBase::PopLogonDialog()
{
    return false;
}

bool KVMachineBase::ConnectToHardware()
{
    m_simulation = true;
    return false;
}

bool KVMachineBase::DisconnectFromHardware()
{
    return true;
}

void KVMachineBase::StatusMsg(const QString& text, int)
{
    ShowMeridexMessage(text);
}

void KVMachineBase::OnKVMBDriveMachineToActuatorValues(const KVMBDriveMachineToActuatorValues&) {}
void KVMachineBase::OnKVMBDriveMachineToFrame(const KVMBDriveMachineToFrame&) {}
void KVMachineBase::OnKVMBDriveMachineToNamedPosition(const KVMBDriveMachineToNamedPosition&) {}
void KVMachineBase::OnKVMBDriveMachineThroughPath(const KVMBDriveMachineThroughPath&) {}

bool KVMachineBase::OnSetMachineParameter(const KVMBSetMachineParameter&)
{
    return false;
}

bool KVMachineBase::OnGetStatusNow(KVMBMachineStatusUpdate&)
{
    return false;
}

bool KVMachineBase::OnGetMachineParam(KVMBMachineParameter&)
{
    return false;
}

void KVMachineBase::OnHeartbeatStopped()
{
    m_connected = false;
    m_heartbeat->abort();
    EndProcess();
}

void KVMachineBase::HeartbeatClosed(KVMBHeartbeat* socket)
{
    // A close reported by a heartbeat that has since been replaced is old news.
    if (socket == m_heartbeat.get())
        OnHeartbeatStopped();
}

void KVMachineBase::ReplaceHeartbeat()
{
    m_heartbeat.reset(new KVMBHeartbeat(this));
}

bool KVMachineBase::ConnectToKV()
{
    m_connected = false;
    // Making a socket object cannot fail here; errors show when connecting.
    if (m_heartbeat->state() != QAbstractSocket::UnconnectedState)
        ReplaceHeartbeat();
    KVMBHeartbeat& hb = *m_heartbeat;
    const QString host = m_hostAddress.GetComputer();
    const quint32 port = m_hostAddress.GetPort();
    int error = 0;
    if (!ConnectHeartbeat(hb, host, port, m_connectTimeoutMs, error)) {
        // The system's text follows the number directly: the host's users know this
        // message in this form.
        ShowMeridexMessage(QorFormat(QStringLiteral("Meridex Socket Connection Error = %d"), error)
                           + SocketError::Text(error));
        DisconnectFromKV();
        return false;
    }

    // Commands may move the machine: read packets from the host alone, unless the
    // settings name the peers.
    LinkSettings settings = m_quickSock.GetLinkSettings();
    if (settings.allowedPeers.isEmpty() || m_peerFromHost) {
        settings.allowedPeers = QStringList{ hb.peerAddress().toString() };
        m_quickSock.SetLinkSettings(settings);
        m_peerFromHost = true;
    }
    m_quickSock.SetDestinationAddress(m_hostAddress);
    m_connected = true;
    return true;
}

bool KVMachineBase::DisconnectFromKV()
{
    ReplaceHeartbeat();
    m_connected = false;
    return true;
}

bool KVMachineBase::ActivateMachineQuickSock()
{
    m_quickSock.SetListeningPort(0);
    if (!m_quickSock.ListenForPackets(std::make_unique<QuickSockListen>())) {
        StatusMsg(QorLang[QStringLiteral("Unable to Listen For QuickSock Connections.")], 0);
        return false;
    }
    // The host is told to answer to the heartbeat's own end: an address it reaches, and one its connections to
    // it come from the heartbeat's peer, the one sender read. This machine's first address could be neither.
    if (m_connected)
        m_quickSock.AnswerAt(m_heartbeat->localAddress());
    m_quickSock.SetDestinationAddress(m_hostAddress);
    KVIPUserName logOn(QStringLiteral("Machine"));
    if (m_quickSock.SendPacketWithHeader(&logOn) != 1) {
        StatusMsg(QorLang[QStringLiteral("Could not send batch packet initialization.")], 1);
        return false;
    }
    return true;
}

bool KVMachineBase::SendPacketToKV(const CObject* object)
{
    return m_connected && m_quickSock.SendPacket(object) == 1;
}

void KVMachineBase::OnMPResult(const MPResult& result)
{
    m_result = result;
    m_resultPending = 1;
}

void KVMachineBase::ProcessCompleted(int status)
{
    if (!m_resultPending)
        return;
    m_result.m_status = status;
    m_resultPending = 0;
    SendPacketToKV(&m_result);
}

bool KVMachineBase::SignalMotionCompleted(const KVMBMachineStatusUpdate& reached)
{
    KVMBDriveMachineCompleted completed(reached);
    completed.m_success = 1;
    return SendPacketToKV(&completed);
}

bool KVMachineBase::SignalMotionFailed()
{
    const KVMBDriveMachineCompleted failed = KVMBDriveMachineCompleted::Failed();
    return SendPacketToKV(&failed);
}

void KVMachineBase::OnKVMBMachineTransformAndWorkingFrame(const KVMBMachineTransformAndWorkingFrame& packet)
{
    m_frames = packet;
}

Transform KVMachineBase::MapFrameFromMachineToWorld(const Transform& frame) const
{
    return m_frames.m_machineTransform * frame;
}

Transform KVMachineBase::MapFrameFromWorldToMachine(const Transform& frame) const
{
    Transform worldToMachine;
    m_frames.m_machineTransform.Invert(&worldToMachine);
    return worldToMachine * frame;
}

void KVMachineBase::OnKVMBSetMachineParameter(const KVMBSetMachineParameter& request)
{
    ProcessCompleted(OnSetMachineParameter(request) ? MPResult::Success : MPResult::Failure);
}

void KVMachineBase::OnKVMBGetStatusNow()
{
    // The answers to queries go out even while the heartbeat is down: the packet
    // socket keeps what it cannot deliver.
    KVMBGetStatusNow answer;
    answer.m_result = OnGetStatusNow(answer.m_state) ? 1 : 0;
    m_quickSock.SendPacket(&answer);
}

void KVMachineBase::OnKVMBGetMachineParameter(KVMBMachineParameter& parameter)
{
    OnGetMachineParam(parameter);
    m_quickSock.SendPacket(&parameter);
}

std::unique_ptr<CObject> KVMachineBase::WaitForHost(const CRuntimeClass* cls, double timeoutSeconds)
{
    if (IsEnding())
        return nullptr;
    return m_quickSock.WaitForQuickSockPacket(cls, timeoutSeconds);
}

void KVMachineBase::BeginMotion()
{
    m_motionRunning = true;
    m_motionCompleted = false;
}

void KVMachineBase::EndMotion(bool completed)
{
    m_motionRunning = false;
    m_motionCompleted = completed;
    for (QEventLoop* loop : *m_motionWaits)
        loop->exit(completed ? MotionWaitEnd::Completed : MotionWaitEnd::Failed);
}

bool KVMachineBase::WaitForMotion(double timeoutSeconds)
{
    if (IsEnding())
        return false;
    if (!m_motionRunning)
        return m_motionCompleted;
    const std::shared_ptr<std::vector<QEventLoop*>> waits = m_motionWaits;
    QEventLoop loop;
    if (timeoutSeconds > 0) {
        const int ms = int(std::min(timeoutSeconds * 1000.0, double(INT_MAX)));
        QTimer::singleShot(ms, &loop, [&loop] { loop.exit(MotionWaitEnd::TimedOut); });
    }
    waits->push_back(&loop);
    const int end = loop.exec();
    waits->erase(std::find(waits->begin(), waits->end(), &loop));
    // Nothing of the object is read after the loop: its destruction may have ended the wait.
    return end == MotionWaitEnd::Completed;
}

void KVMachineBase::CancelWaits()
{
    m_quickSock.CancelWaits();
    for (QEventLoop* loop : *m_motionWaits)
        loop->exit(MotionWaitEnd::Cancelled);
}

void KVMachineBase::EndProcess()
{
    m_ending = true;
    // With the host gone no answer and no report will come that a wait could be for.
    CancelWaits();
    PostQuit();
}

void KVMachineBase::PostQuit()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
