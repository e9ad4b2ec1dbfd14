/*
 * Routes the objects of a received batch to the handlers of the owning interface. A packet that no
 * waiting request claims is first announced to the owner, then matched against the main table,
 * then against the remote-control table if it is of that family. What fits neither goes to the
 * owner's non-standard handler. Each packet runs under its own guarded call, and repeated failure
 * lines are condensed.
 */
#include "qorcore/link/process/KVIBQuickSock.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/process/KVInstBase.h"
#include "qorcore/link/process/PacketDispatch.h"
#include "qorcore/link/messages/KVIPCloudViewControl.h"
#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPFlags.h"
#include "qorcore/link/messages/KVIPGeom.h"
#include "qorcore/link/messages/KVIPInfo.h"
#include "qorcore/link/messages/KVIPInstBaseAndWorking.h"
#include "qorcore/link/messages/KVIPInstConfigurationControl.h"
#include "qorcore/link/messages/KVIPJumpKVInstrument.h"
#include "qorcore/link/messages/KVIPLRSelfTest.h"
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/link/messages/KVIPMeasGroup.h"
#include "qorcore/link/messages/KVIPMeasureCommands.h"
#include "qorcore/link/messages/KVIPMeasurement.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/KVIPOpCheck.h"
#include "qorcore/link/messages/KVIPPointGroup.h"
#include "qorcore/link/messages/KVIPProjector.h"
#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIPUserInteractionMode.h"
#include "qorcore/link/messages/KVIPWindowCommand.h"
#include "qorcore/link/messages/KVIPWindowPos.h"
#include "qorcore/link/messages/KVIPWindowState.h"
#include "qorcore/link/messages/KVIRCAction.h"
#include "qorcore/link/messages/KVIRCAttributes.h"
#include "qorcore/link/messages/KVIRCBusy.h"
#include "qorcore/link/messages/KVIRCInitialization.h"
#include "qorcore/link/messages/KVIRCMeasure.h"
#include "qorcore/link/messages/KVIRCNaming.h"
#include "qorcore/link/messages/KVIRCStatus.h"
#include "qorcore/link/messages/KVIRCVisibility.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/messages/PortalMessages.h"
#include "qorcore/link/transport/LinkLog.h"

namespace {
using InstDispatch = PacketDispatch<KVInstBase>;

// First match wins; the order decides which handler a packet derived from two listed classes reaches.
#define ROW(T, H) PACKET_ROW(KVInstBase, T, H)
// A row pairs a packet class with a member of KVInstBase. When adding a class that derives from a
// listed one, put its row above the base's row, or the base's handler takes it. Two rows lead to
// wrappers: sign-on and info packets pass through HandleKVIPSignOn and OnKVIPInfoPrivate, which do
// shared work before calling the handler an interface overrides.
const InstDispatch::Row kPacketRows[] = {
    ROW(KVIPMeasurement, OnKVIPMeasurement),
    ROW(KVIPMeasData, OnKVIPMeasData),
    ROW(KVIPGeom, OnKVIPGeom),
    ROW(KVIPGeomArray, OnKVIPGeomArray),
    ROW(KVIPFlags, OnKVIPFlags),
    ROW(KVIPInstBaseAndWorking, OnKVIPInstBaseAndWorking),
    ROW(KVIPContainerList, OnKVIPContainerList),
    ROW(KVIPCollectionList, OnKVIPCollectionList),
    ROW(KVIPSignOn, HandleKVIPSignOn),
    ROW(KVIPMeasGroup, OnKVIPMeasGroup),
    ROW(KVIPDMSMeasure, OnKVIPDMSMeasure),
    ROW(KVIPGroupTarget, OnKVIPGroupTarget),
    ROW(KVIPInstConfigurationControl, OnKVIPInstConfigurationControl),
    ROW(KVIPMeasRequest, OnKVIPMeasRequest),
    ROW(KVIPWindowPos, OnKVIPWindowPos),
    ROW(KVIPWindowState, OnKVIPWindowState),
    ROW(KVIPWindowCommand, OnKVIPWindowCommand),
    ROW(KVIPScanPerimeter, OnKVIPScanPerimeter),
    ROW(KVIPSetMeasMode, OnKVIPSetMeasMode),
    ROW(MPResult, OnMPResult),
    ROW(KVIPCloudViewControl, OnKVIPCloudViewControl),
    ROW(KVIPOpCheck, OnKVIPOpCheck),
    ROW(KVPPMachineCommand, OnKVPPMachineCommand),
    ROW(KVIPAlignmentProjector, OnKVIPAlignmentProjector),
    ROW(KVIPBeamRecovery, OnKVIPBeamRecovery),
    ROW(KVIPHitMeasureButton, OnKVIPHitMeasureButton),
    ROW(KVIPMeasureSinglePointHere, OnKVIPMeasureSinglePointHere),
    ROW(KVIPMeasureSinglePointThere, OnKVIPMeasureSinglePointThere),
    ROW(KVIPWeatherWrap, OnKVIPWeatherWrap),
    ROW(KVIPTargetingStatus, OnKVIPTargetingStatus),
    ROW(KVIPCribSheet, OnKVIPCribSheet),
    ROW(KVIPProjector, OnKVIPProjector),
    ROW(KVIPProjectorCAL, OnKVIPProjectorCAL),
    ROW(KVIPInfo, OnKVIPInfoPrivate),
    ROW(KVIPContextSensitiveMeasurement, OnKVIPContextSensitiveMeasurement),
    ROW(KVIPPointGroup, OnKVIPPointGroup),
    ROW(KVIPJumpKVInstrument, OnKVIPJumpKVInstrument),
    ROW(KVIPMeasBatchVectors, OnKVIPMeasBatchVectors),
    ROW(KVIPOffsetAzimuthMeasurements, OnKVIPOffsetAzimuthMeasurements),
    ROW(KVIPMeasureSpecifiedGeometry, OnKVIPMeasureSpecifiedGeometry),
    ROW(KVIPConstructMirrorFromPlane, OnKVIPConstructMirrorFromPlane),
    ROW(KVIPLRHardwareConnect, OnKVIPLRHardwareConnect),
    ROW(KVIPLRHardwareDisconnect, OnKVIPLRHardwareDisconnect),
    ROW(KVIPLRVerifyHardwareConnectionRequest, OnKVIPLRVerifyHardwareConnectionRequest),
    ROW(KVIPLRSetRedLaserIntensity, OnKVIPLRSetRedLaserIntensity),
    ROW(KVIPLRSelfTest, OnKVIPLRSelfTest),
    ROW(KVIPLRSelfTestLinearization, OnKVIPLRSelfTestLinearization),
    ROW(KVIPLRSelfTestFlipTest, OnKVIPLRSelfTestFlipTest),
    ROW(KVIPLRSelfTestLOSep, OnKVIPLRSelfTestLOSep),
    ROW(KVIPUserInteractionMode, OnKVIPUserInteractionMode),
};

// The KVIRCPacket row must stay last. It catches remote-control packets without a row of their
// own, and placed higher it would take the packets of the rows below it.
const InstDispatch::Row kRemoteControlRows[] = {
    ROW(KVIRCInitialization, OnKVIRCInitialization),
    ROW(KVIRCStatus, OnKVIRCStatus),
    ROW(KVIRCMeasure, OnKVIRCMeasure),
    ROW(KVIRCAction, OnKVIRCAction),
    ROW(KVIRCVisibility, OnKVIRCVisibility),
    ROW(KVIRCBusy, OnKVIRCBusy),
    ROW(KVIRCAttributes, OnKVIRCAttributes),
    ROW(KVIRCNaming, OnKVIRCNaming),
    ROW(KVIRCPacket, OnKVIRCPacket),
};
#undef ROW
} // namespace

// The owner is held as a plain pointer and must outlive the socket's packet processing. The text's
// %1 takes the number of failures that were not logged singly.
KVIBQuickSock::KVIBQuickSock(KVInstBase* owner)
    : QuickSock(1), m_owner(owner), m_failureLines(QStringLiteral("... %1 more host packets failed and were dropped"),
                                                   [](const QString& text) { qCWarning(lcQorLink).noquote() << text; })
{}

void KVIBQuickSock::ProcessPacket(PacketBatch batch)
{
    for (auto& item : batch) {
        // Null entries are skipped, and a packet claimed by a waiting request reaches neither the
        // owner's notice nor a handler.
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        // The owner hears of the packet before its handler runs, whatever its class, including
        // packets that later turn out to be non-standard.
        m_owner->OnUnawaitedPacket(*item);
        // One faulty handler costs its own packet only; the rest of the batch is still served.
        CallHandler(
            lcQorLink, "A host packet",
            [&] {
                // A match ends the work on this packet; the fallbacks below see only classes the
                // main table does not list.
                if (InstDispatch::Dispatch(kPacketRows, *m_owner, *item))
                    return;
                // The kind is checked before the cast, so the downcast holds. Remote-control
                // packets then go through their own table, the rest to the catch-all.
                if (item->IsKindOf(RUNTIME_CLASS(KVIRCPacket)))
                    OnKVIRCPacket(static_cast<KVIRCPacket&>(*item));
                else
                    m_owner->OnNonStandardPacket(*item);
            },
            &m_failureLines);
        // Gives up the batch's hold on this packet before the next one is served. A handler that
        // needs the contents later must copy them, as KVInstBase::OnMPResult does.
        item.reset();
    }
    batch.clear();
    // Called once the whole batch has been served, so that the failures left unlogged can be
    // summed up in one line instead of one per packet.
    m_failureLines.BatchDone();
}

// The result of the lookup is not needed, because the table's last row accepts any KVIRCPacket.
void KVIBQuickSock::OnKVIRCPacket(KVIRCPacket& packet)
{
    InstDispatch::Dispatch(kRemoteControlRows, *m_owner, packet);
}
