#include "qorcore/link/process/KVMBQuickSock.h"

#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/process/KVMachineBase.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/QuickHeader.h"

KVMBQuickSock::KVMBQuickSock(KVMachineBase* owner) : QuickSock(1), m_owner(owner)
{
    // The host sends machine messages and completion results, behind a header. A
    // batch naming any other class is not from a host talking to a machine and is
    // dropped whole, before anything in it moves the machine.
    SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(MPResult),
        RUNTIME_CLASS(KVMBDriveMachineToActuatorValues), RUNTIME_CLASS(KVMBDriveMachineToFrame),
        RUNTIME_CLASS(KVMBDriveMachineToNamedPosition), RUNTIME_CLASS(KVMBDriveMachineThroughPath),
        RUNTIME_CLASS(KVMBMachineTransformAndWorkingFrame), RUNTIME_CLASS(KVMBSetMachineParameter),
        RUNTIME_CLASS(KVMBGetStatusNow), RUNTIME_CLASS(KVMBMachineParameter), RUNTIME_CLASS(KVMBMachineStatusUpdate),
        RUNTIME_CLASS(KVMBDriveMachineCompleted), RUNTIME_CLASS(TVQKRobotJointUpdate) });
}

void KVMBQuickSock::ProcessPacket(PacketBatch batch)
{
    for (auto& item : batch) {
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        CObject& o = *item;
        if (o.IsKindOf(RUNTIME_CLASS(KVMBDriveMachineToActuatorValues)))
            m_owner->OnKVMBDriveMachineToActuatorValues(static_cast<KVMBDriveMachineToActuatorValues&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBDriveMachineToFrame)))
            m_owner->OnKVMBDriveMachineToFrame(static_cast<KVMBDriveMachineToFrame&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBDriveMachineToNamedPosition)))
            m_owner->OnKVMBDriveMachineToNamedPosition(static_cast<KVMBDriveMachineToNamedPosition&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(MPResult)))
            m_owner->OnMPResult(static_cast<MPResult&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBMachineTransformAndWorkingFrame)))
            m_owner->OnKVMBMachineTransformAndWorkingFrame(static_cast<KVMBMachineTransformAndWorkingFrame&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBSetMachineParameter)))
            m_owner->OnKVMBSetMachineParameter(static_cast<KVMBSetMachineParameter&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBGetStatusNow)))
            m_owner->OnKVMBGetStatusNow();
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBDriveMachineThroughPath)))
            m_owner->OnKVMBDriveMachineThroughPath(static_cast<KVMBDriveMachineThroughPath&>(o));
        else if (o.IsKindOf(RUNTIME_CLASS(KVMBMachineParameter)))
            m_owner->OnKVMBGetMachineParameter(static_cast<KVMBMachineParameter&>(o));
        item.reset();
    }
}
