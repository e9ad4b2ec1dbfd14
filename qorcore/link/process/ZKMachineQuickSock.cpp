#include "qorcore/link/process/ZKMachineQuickSock.h"

#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/process/ZKMachineBase.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"

ZKMachineQuickSock::ZKMachineQuickSock(ZKMachineBase* owner) : QuickSock(1), m_owner(owner)
{
    // The calibration application sends calibration-link messages, perhaps behind a header; a batch naming any
    // other class is not from it and is dropped whole. A derived host that awaits more may widen the list.
    SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(ZKMessageBase) });
}

void ZKMachineQuickSock::ProcessPacket(PacketBatch batch)
{
    ProcessObArray(batch);
}

void ZKMachineQuickSock::ProcessObArray(PacketBatch& batch)
{
    for (auto& item : batch) {
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        if (item->IsKindOf(RUNTIME_CLASS(ZKRequestMeasurement)))
            m_owner->OnZKRequestMeasurement(static_cast<ZKRequestMeasurement&>(*item));
        else if (item->IsKindOf(RUNTIME_CLASS(ZKRequestFrame)))
            m_owner->OnZKRequestFrame(static_cast<ZKRequestFrame&>(*item));
        item.reset();
    }
}

int ZKMachineQuickSock::SendPacket(const CObject* object)
{
    if (!m_owner->IsConnectedToZK())
        return 0;
    return QuickSock::SendPacket(object);
}

void ZKMachineQuickSock::OnTimer(unsigned id)
{
    if (id == kFlushTimerId && !m_owner->IsConnectedToZK()) {
        TimerWrapper::OnTimer(id);
        if (GetBufferedCount() > 0)
            SetFlushTimer();
        return;
    }
    QuickSock::OnTimer(id);
}
