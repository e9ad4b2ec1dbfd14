#include "qorcore/link/process/ZKMachineQuickSock.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/process/PacketDispatch.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/process/ZKMachineBase.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"

namespace {
using ZKDispatch = PacketDispatch<ZKMachineBase>;

// First match wins.
#define ROW(T, H) PACKET_ROW(ZKMachineBase, T, H)
const ZKDispatch::Row kRequestRows[] = {
    ROW(ZKRequestMeasurement, OnZKRequestMeasurement),
    ROW(ZKRequestFrame, OnZKRequestFrame),
};
#undef ROW
} // namespace

ZKMachineQuickSock::ZKMachineQuickSock(ZKMachineBase* owner)
    : QuickSock(1), m_owner(owner),
      m_failureLines(QStringLiteral("... %1 more calibration requests failed and were dropped"),
                     [](const QString& text) { qCWarning(lcQorLink).noquote() << text; })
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
        // One faulty handler costs its own request only; the rest of the batch is still served.
        CallHandler(
            lcQorLink, "A calibration request", [&] { ZKDispatch::Dispatch(kRequestRows, *m_owner, *item); },
            &m_failureLines);
        item.reset();
    }
    m_failureLines.BatchDone();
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
