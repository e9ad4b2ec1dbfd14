#include "qorcore/link/process/KVMachinePortal.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/process/PacketDispatch.h"
#include "qorcore/link/transport/GetMyIP.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/messages/PortalMessages.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSockListen.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include "platform/Prompts.h"

#include <QHostAddress>
#include <QHostInfo>

IMPLEMENT_DYNAMIC(KVMachinePortal, QuickSock)

namespace {
void showMessage(const QString& text, unsigned icon)
{
    QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK | icon);
}

using PortalDispatch = PacketDispatch<KVMachinePortal>;

// First match wins.
#define ROW(T, H) PACKET_ROW(KVMachinePortal, T, H)
const PortalDispatch::Row kPortalRows[] = {
    ROW(KVPPMachineCommand, ProcessMachineCommand),
    ROW(MPResult, OnMPResult),
    ROW(KVPPEstablishClient, ProcessKVConn),
};
#undef ROW
} // namespace

KVMachinePortal::KVMachinePortal()
    : QuickSock(1), m_failureLines(QStringLiteral("... %1 more portal commands failed and were dropped"),
                                   [](const QString& text) { qCWarning(lcQorLink).noquote() << text; })
{
    SetDestination(QString(), kPortalPort);
    // A portal talks portal: anything else in a batch drops the batch before it
    // reaches a handler.
    SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(KVPPMachineCommand), RUNTIME_CLASS(MPResult),
                         RUNTIME_CLASS(KVPPEstablishClient) });
}

bool KVMachinePortal::ConnectToKV(const QString& host, const QString& portalName)
{
    SetDestination(host, m_portalPort);
    // The portal has no heartbeat to tell who the host is; the host's addresses
    // are the only senders taken, unless the settings name the peers already. A
    // name that stands for no address admits nobody.
    const QList<QHostAddress> hostAddresses = QHostInfo::fromName(host).addresses();
    LinkSettings settings = GetLinkSettings();
    if (settings.allowedPeers.isEmpty()) {
        for (const QHostAddress& address : hostAddresses)
            settings.allowedPeers << address.toString();
        if (settings.allowedPeers.isEmpty())
            settings.allowedPeers << host;
        SetLinkSettings(settings);
    }
    SetListeningPort(0);
    if (!ListenForPackets(std::make_unique<QuickSockListen>())) {
        showMessage(QorLang[QStringLiteral("Unable to listen for KV packets.")], Prompt::MB_ICONWARNING);
        return false;
    }
    // The host is told to answer to this machine's end of the route towards it, the address its answers then
    // come from as well.
    for (const QHostAddress& address : hostAddresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            AnswerAt(GetMyIPTowards(address));
            break;
        }
    }
    if (!SendNameToKV(portalName)) {
        showMessage(QorLang[QStringLiteral("Could not send portal name to KV.")], Prompt::MB_ICONWARNING);
        return false;
    }
    return true;
}

bool KVMachinePortal::SendNameToKV(const QString& name)
{
    KVPPEstablishClient client;
    client.m_clientName = name;
    return SendPacketWithHeader(&client) == 1;
}

bool KVMachinePortal::SendFrameToKV(const Transform& frame)
{
    KVPPMachineCommand report;
    report.m_frame = frame;
    return SendPacketWithHeader(&report) == 1;
}

void KVMachinePortal::SendMPResult(int status)
{
    if (!m_resultPending)
        return;
    m_result.m_status = status;
    m_resultPending = 0;
    SendPacket(&m_result);
}

void KVMachinePortal::OnMPResult(const MPResult& result)
{
    m_result = result;
    m_resultPending = 1;
}

void KVMachinePortal::ProcessPacket(PacketBatch batch)
{
    // Headers are only skipped: the portal always answers to the address it
    // connected to.
    for (auto& item : batch) {
        if (!item || item->IsKindOf(RUNTIME_CLASS(QuickHeader)) || SomeoneIsWaitingForThisPacket(item))
            continue;
        // One faulty handler costs its own command only; the rest of the batch is still served.
        CallHandler(
            lcQorLink, "A portal command", [&] { PortalDispatch::Dispatch(kPortalRows, *this, *item); },
            &m_failureLines);
        item.reset();
    }
    m_failureLines.BatchDone();
}

void KVMachinePortal::ProcessKVConn(const KVPPEstablishClient&) {}

void KVMachinePortal::ProcessMachineCommand(const KVPPMachineCommand& command)
{
    if (command.m_namedPosition) {
        showMessage(QorFormat(QorLang[QStringLiteral("Received command to drive to named position '%s'")],
                              command.m_positionName),
                    Prompt::MB_ICONINFORMATION);
    } else if (command.m_driveToFrame) {
        const Vector t = command.m_frame.GetTranslation();
        const Vector r = command.m_frame.GetRotation();
        showMessage(QorFormat(QStringLiteral("Received command to drive to frame:\nx=%f, "
                                             "y=%f, z=%f\nrx=%f, ry=%f, rz=%f"),
                              t.x, t.y, t.z, r.x, r.y, r.z),
                    Prompt::MB_ICONINFORMATION);
    }
    if (command.m_reportFrame)
        SendFrameToKV(command.m_frame);
    SendMPResult(MPResult::Success);
}
