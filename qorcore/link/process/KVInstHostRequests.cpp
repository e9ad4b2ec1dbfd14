// The requests an instrument interface makes of its host, the measurement hand-shake of a crib sheet, the jump to
// another host and the host's remote control of the interface.
#include "qorcore/link/process/KVInstBase.h"

#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPFlags.h"
#include "qorcore/link/messages/KVIPHardwareConnected.h"
#include "qorcore/link/messages/KVIPInitiateJumpFromInstrument.h"
#include "qorcore/link/messages/KVIPJumpKVInstrument.h"
#include "qorcore/link/messages/KVIPMeasureCommands.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/KVIPWindowCommand.h"
#include "qorcore/link/messages/KVIRCBusy.h"
#include "qorcore/link/messages/KVIRCInitialization.h"
#include "qorcore/link/messages/KVIRCNaming.h"
#include "qorcore/link/messages/KVIRCVisibility.h"
#include "qorcore/link/transport/LinkLog.h"

#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QElapsedTimer>
#include <algorithm>

// True means only that SendPacket returned 1. It does not say that the host has acted on the
// packet; a request that needs to know that must go on to WaitForHost.
bool KVInstBase::SendToHost(const CObject& packet)
{
    return m_link.quickSock.SendPacket(&packet) == 1;
}

// Gives the caller the host's next answer of class cls, or null on time-out or quit. A time-out of
// 0 waits without limit. Answers carry no request number here, so m_owedAnswers remembers a class
// whose request timed out, and the next wait for that class allows for one late answer coming
// first.
std::unique_ptr<CObject> KVInstBase::WaitForHost(const CRuntimeClass* cls, double timeoutSeconds, int showProgress)
{
    // A process that is ending waits for nothing: with no time-out the wait would keep it alive with no host to
    // answer. (An end asked for during the wait cancels it.)
    if (IsQuitRequested())
        return nullptr;
    // Taking the debt before the wait keeps it to one entry a class: if this wait times out too,
    // Add below puts back a single entry, not a second one.
    const bool answerOwed = m_owedAnswers.Take(cls);
    QElapsedTimer elapsed;
    elapsed.start();
    std::unique_ptr<CObject> answer = m_link.quickSock.WaitForQuickSockPacket(cls, timeoutSeconds, showProgress);
    if (answer && answerOwed) {
        // The host answers in order, so the first answer is the earlier request's and this one's follows. A host
        // that never answered the earlier request sends no second: the first is then this request's own and the
        // earlier answer counts as lost, so that one unanswered request slows down only the next one.
        double left = 0;
        // The second wait gets only what is left of the caller's time: with 5 s given and the
        // first answer after 2 s, 3 s remain. The floor of 0.001 matters when the time is used up,
        // since 0 would mean no limit.
        if (timeoutSeconds > 0)
            left = std::max(timeoutSeconds - double(elapsed.elapsed()) / 1000.0, 0.001);
        std::unique_ptr<CObject> next = m_link.quickSock.WaitForQuickSockPacket(cls, left, showProgress);
        if (next)
            return next;
        // After a quit it is not known whether the first answer was late or this request's own, so
        // it is dropped.
        if (IsQuitRequested())
            return nullptr;
        return answer;
    }
    // Only a timed wait leaves a debt. One ended by a quit has no later request to protect.
    if (!answer && timeoutSeconds > 0 && !IsQuitRequested())
        m_owedAnswers.Add(cls);
    return answer;
}

// A late answer that arrives between two requests clears its debt here, so the next WaitForHost
// for that class takes the first answer at once instead of waiting for a second.
void KVInstBase::OnUnawaitedPacket(const CObject& object)
{
    m_owedAnswers.Settle(object);
}

// ---- Requests ----

bool KVInstBase::RequestKVConnectionJump(const QString& address, int port)
{
    // This only asks. The link stays as it is until a packet with m_jump set reaches
    // OnKVIPJumpKVInstrument, which makes the move.
    KVIPJumpKVInstrument packet;
    packet.m_hostAddress = address;
    packet.m_port = port;
    return SendToHost(packet);
}

bool KVInstBase::OnHardwareConnected(const QString& name, const QStringList& items)
{
    KVIPHardwareConnected packet;
    packet.m_name = name;
    for (const QString& item : items)
        packet.m_items.Add(item);
    return SendToHost(packet);
}

bool KVInstBase::SendAutoMeasFailedMsg()
{
    KVIPFlags packet;
    packet.m_flag = 2;
    return SendToHost(packet);
}

bool KVInstBase::RequestContextSensitiveMeasurementNotification(bool notify)
{
    KVIPContextSensitiveMeasurement packet;
    packet.m_notify = notify ? 1 : 0;
    return SendToHost(packet);
}

bool KVInstBase::RequestLastContextSensitiveGeometry(bool flag)
{
    // Shares its packet class with RequestContextSensitiveMeasurementNotification. Setting
    // m_lastGeometryRequest marks this kind, and m_notify keeps its initial value.
    KVIPContextSensitiveMeasurement packet;
    packet.m_lastGeometryRequest = 1;
    packet.m_flag = flag ? 1 : 0;
    return SendToHost(packet);
}

bool KVInstBase::RemoveLastMeasurementInKV(bool flag)
{
    KVIPRemoveMeasurement packet;
    packet.m_flag = flag;
    return SendToHost(packet);
}

bool KVInstBase::InitiateInstrumentJumpFromInterface(quint64 instrumentId, const Transform& frame, bool flag)
{
    KVIPInitiateJumpFromInstrument packet;
    packet.m_instrumentId = instrumentId;
    packet.m_frame = frame;
    packet.m_flag = flag ? 1 : 0;
    return SendToHost(packet);
}

// Blocks without a time limit until the host answers. Both outputs are written only on success, so
// after false the caller still has its old values.
bool KVInstBase::SelectInstrumentInKV(quint64& instrumentId, qint16& instrumentIndex)
{
    KVIPRequestInstrument request;
    if (!SendToHost(request))
        return false;
    auto answer = WaitForHost(RUNTIME_CLASS(KVIPRequestInstrument), 0, 1);
    if (!answer)
        return false;
    const auto& reply = static_cast<const KVIPRequestInstrument&>(*answer);
    if (!reply.m_success)
        return false;
    instrumentId = reply.m_instrumentId;
    instrumentIndex = reply.m_instrumentIndex;
    return true;
}

// Returns 1 when the host answered, which is not the same as a lock granted: the host's verdict
// goes to result, which may be null. text is both input and output, and changes only when m_result
// is not 0.
int KVInstBase::LockContainer(const QString& containerName, QString& text, int* result)
{
    KVIPRequestContainerLock request;
    request.m_containerName = containerName;
    request.m_text = text;
    if (!SendToHost(request))
        return 0;
    auto answer = WaitForHost(RUNTIME_CLASS(KVIPRequestContainerLock), 0, 1);
    if (!answer)
        return 0;
    const auto& reply = static_cast<const KVIPRequestContainerLock&>(*answer);
    if (result)
        *result = reply.m_result;
    // The replacement travels in the container-name field; an older host puts it in the text field.
    if (reply.m_result != 0)
        text = reply.m_containerName.isEmpty() ? reply.m_text : reply.m_containerName;
    return 1;
}

bool KVInstBase::UnLockContainer()
{
    KVIPRequestContainerLock request;
    // The same class carries lock and unlock, told apart by this field. No container name is sent
    // and no answer is awaited.
    request.m_unlock = 1;
    return SendToHost(request);
}

// The caller owns the list. Null means that the send failed or no answer came in time; a time-out
// of 0 waits without limit.
std::unique_ptr<KVIPCollectionList> KVInstBase::GetCollectionList(double timeoutSeconds)
{
    KVIPCollectionList request;
    if (!SendToHost(request))
        return nullptr;
    auto answer = WaitForHost(RUNTIME_CLASS(KVIPCollectionList), timeoutSeconds, 0);
    // The cast relies on WaitForHost returning nothing but the class asked for. A null answer
    // passes through as null.
    return std::unique_ptr<KVIPCollectionList>(static_cast<KVIPCollectionList*>(answer.release()));
}

std::unique_ptr<KVIPContainerList> KVInstBase::GetContainerList(double timeoutSeconds)
{
    KVIPContainerList request;
    if (!SendToHost(request))
        return nullptr;
    auto answer = WaitForHost(RUNTIME_CLASS(KVIPContainerList), timeoutSeconds, 0);
    return std::unique_ptr<KVIPContainerList>(static_cast<KVIPContainerList*>(answer.release()));
}

bool KVInstBase::SendKVIRCPacket(const KVIRCPacket& packet)
{
    return SendToHost(packet);
}

bool KVInstBase::SendWindowCommand(quint32 command, qint32 window)
{
    return SendToHost(KVIPWindowCommand(command, window));
}

// ---- Crib-sheet hand-shake ----

bool KVInstBase::OnMeasurementInitiated(const QString& collection, const QString& group, const QString& target,
                                        const QString& modeName)
{
    // Sending this sheet does not make a measurement pending in m_crib. That happens when a sheet
    // from the host reaches OnKVIPCribSheet.
    KVIPCribSheet sheet;
    sheet.m_target.m_collectionName = collection;
    sheet.m_target.m_groupName = group;
    sheet.m_target.m_targetName = target;
    sheet.m_measMode.m_modeName = modeName;
    return SendToHost(sheet);
}

void KVInstBase::OnKVIPCribSheet(KVIPCribSheet& packet)
{
    // The ids are stored first, so a measurement that ends inside ApplyCribSheet can already
    // report them. A new sheet before the end replaces the ids of the earlier one.
    m_crib.Start(packet.m_firstId, packet.m_secondId);
    ApplyCribSheet(packet);
}

// Only a measurement begun by a host's sheet is reported: a sheet with ids 7 and 3 gives one
// KVIPOnMeasDone with 7 and 3, and a second call sends none. ProcessCompleted runs in either case,
// after the report.
void KVInstBase::OnMeasurementDone(int status)
{
    KVIPOnMeasDone done;
    if (m_crib.Finish(done.m_firstId, done.m_secondId)) {
        done.m_status = status;
        SendToHost(done);
    }
    ProcessCompleted(status);
}

// ---- Connection jump ----

void KVInstBase::OnKVIPJumpKVInstrument(KVIPJumpKVInstrument& packet)
{
    if (!packet.m_jump)
        return;
    // On success the flag stays set after this method returns. The new host's KVIRCInitialization
    // uses it up; the failure paths clear it, so that a later initialization is not taken for the
    // end of a jump.
    m_remote.connectionJump = true;
    // The old link is closed before the address changes, as ConnectToKV is to reach the new host.
    DisconnectFromKV();
    SetHostAddress(packet.m_hostAddress, packet.m_port);
    Delay(0.1, 1);
    if (!ConnectToKV()) {
        m_remote.connectionJump = false;
        return;
    }
    if (!ActivateInstQuickSock()) {
        ShowMessage(QorLang[QStringLiteral("Could not connect socket to Meridex.")]);
        RequestQuit();
        m_remote.connectionJump = false;
        return;
    }
    // The warning beep of a windowed interface has no sound device here; the log keeps the event.
    qCInfo(lcQorLink).noquote() << "The interface moved to the host at" << m_link.hostAddress << m_link.hostPort;
}

// ---- Remote control ----

void KVInstBase::OnKVIRCInitialization(KVIRCInitialization&)
{
    // The capabilities go out before any visibility packet, so a new host knows what the interface
    // can do before it is asked to take over.
    KVIRCInitialization answer;
    int first = 0, second = 0;
    GetInterfaceRemoteControlCapabilities(first, second);
    answer.m_firstCapability = first;
    answer.m_secondCapability = second;
    SendToHost(answer);
    if (m_remote.connectionJump) {
        if (m_remote.kvToolbarVisible)
            OnToolbarActivationButtonPressed();
        m_remote.connectionJump = false;
    }
}

// Sends changes only: from idle, the calls true, true, false send two packets.
void KVInstBase::SetInterfaceBusy(bool busy)
{
    if (busy == m_remote.interfaceBusy)
        return;
    m_remote.interfaceBusy = busy;
    KVIRCBusy packet;
    packet.m_busy = busy;
    SendToHost(packet);
}

// A busy packet from the host is a question; its content is not read.
void KVInstBase::OnKVIRCBusy(KVIRCBusy&)
{
    KVIRCBusy answer;
    answer.m_busy = m_remote.interfaceBusy;
    SendToHost(answer);
}

void KVInstBase::OnCGTargetNameChanged()
{
    if (!m_remote.kvToolbarVisible)
        return;
    KVIRCNaming naming;
    GetInterfaceCollectionGroupTarget(naming.m_collection, naming.m_group, naming.m_target);
    SendToHost(naming);
}

// A packet with m_requestFlag asks for the current names, and m_secondFlag is echoed in the
// answer. Without it, m_secondFlag makes the names a new target, handled as if a KVIPGroupTarget
// had come. With neither flag set nothing happens.
void KVInstBase::OnKVIRCNaming(KVIRCNaming& packet)
{
    if (packet.m_requestFlag) {
        KVIRCNaming answer;
        GetInterfaceCollectionGroupTarget(answer.m_collection, answer.m_group, answer.m_target);
        answer.m_secondFlag = packet.m_secondFlag;
        SendToHost(answer);
    } else if (packet.m_secondFlag) {
        KVIPGroupTarget target;
        target.m_collectionName = packet.m_collection;
        target.m_groupName = packet.m_group;
        target.m_targetName = packet.m_target;
        OnKVIPGroupTarget(target);
    }
}

// The toolbar state is taken from each packet, but the interface's own visibility changes only
// with m_apply: m_apply 0 and m_visible 1 leave the window as it is.
void KVInstBase::OnKVIRCVisibility(KVIRCVisibility& packet)
{
    m_remote.kvToolbarVisible = packet.m_toolbarVisible;
    if (packet.m_apply) {
        ApplyInterfaceVisibility(packet.m_visible != 0);
        m_remote.interfaceVisible = packet.m_visible != 0;
    }
}

void KVInstBase::OnToolbarActivationButtonPressed()
{
    int first = 0, second = 0;
    GetInterfaceRemoteControlCapabilities(first, second);
    // Without the first capability the interface stays in view and the host hears nothing.
    if (first == 0)
        return;
    KVIRCVisibility visibility;
    visibility.m_toolbarVisible = 0;
    visibility.m_apply = 1;
    visibility.m_visible = 1;
    // The interface hides only once the packet is sent; hiding first could leave the user with no
    // controls if the send failed.
    if (SendToHost(visibility)) {
        ApplyInterfaceVisibility(false);
        m_remote.interfaceVisible = false;
    }
}

void KVInstBase::OnInstrumentInterfaceInitDialogCompleted()
{
    if (m_remote.kvToolbarVisible)
        OnToolbarActivationButtonPressed();
}
