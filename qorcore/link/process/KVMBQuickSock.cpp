#include "qorcore/link/process/KVMBQuickSock.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/process/PacketDispatch.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/process/KVMachineBase.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/QuickHeader.h"

namespace {
using MachineDispatch = PacketDispatch<KVMachineBase>;

// First match wins.
#define ROW(T, H) PACKET_ROW(KVMachineBase, T, H)
const MachineDispatch::Row kMachineRows[] = {
    ROW(KVMBDriveMachineToActuatorValues, OnKVMBDriveMachineToActuatorValues),
    ROW(KVMBDriveMachineToFrame, OnKVMBDriveMachineToFrame),
    ROW(KVMBDriveMachineToNamedPosition, OnKVMBDriveMachineToNamedPosition),
    ROW(MPResult, OnMPResult),
    ROW(KVMBMachineTransformAndWorkingFrame, OnKVMBMachineTransformAndWorkingFrame),
    ROW(KVMBSetMachineParameter, OnKVMBSetMachineParameter),
    ROW(KVMBGetStatusNow, OnKVMBGetStatusNow),
    ROW(KVMBDriveMachineThroughPath, OnKVMBDriveMachineThroughPath),
    ROW(KVMBMachineParameter, OnKVMBGetMachineParameter),
};
#undef ROW
} // namespace

KVMBQuickSock::KVMBQuickSock(KVMachineBase* owner)
    : QuickSock(1), m_owner(owner),
      m_failureLines(QStringLiteral("... %1 more machine commands failed and were dropped"),
                     [](const QString& text) { qCWarning(lcQorLink).noquote() << text; })
{
    // The host sends machine messages and completion results, behind a header. A
    // batch naming any other class is not from a host talking to a machine and is
    // dropped whole, before anything in it moves the machine.
    SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(MPResult),
                         RUNTIME_CLASS(KVMBDriveMachineToActuatorValues), RUNTIME_CLASS(KVMBDriveMachineToFrame),
                         RUNTIME_CLASS(KVMBDriveMachineToNamedPosition), RUNTIME_CLASS(KVMBDriveMachineThroughPath),
                         RUNTIME_CLASS(KVMBMachineTransformAndWorkingFrame), RUNTIME_CLASS(KVMBSetMachineParameter),
                         RUNTIME_CLASS(KVMBGetStatusNow), RUNTIME_CLASS(KVMBMachineParameter),
                         RUNTIME_CLASS(KVMBMachineStatusUpdate), RUNTIME_CLASS(KVMBDriveMachineCompleted),
                         RUNTIME_CLASS(TVQKRobotJointUpdate) });
}

void KVMBQuickSock::ProcessPacket(PacketBatch batch)
{
    for (auto& item : batch) {
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        // One faulty handler costs its own command only; the rest of the batch is still served.
        CallHandler(
            lcQorLink, "A machine command", [&] { MachineDispatch::Dispatch(kMachineRows, *m_owner, *item); },
            &m_failureLines);
        item.reset();
    }
    m_failureLines.BatchDone();
}
