#include "tarvix/ZKQuickSock.h"

#include "tarvix/ZKInstrument.h"

#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"

IMPLEMENT_DYNAMIC(ZKQuickSock, QuickSock)

ZKQuickSock::ZKQuickSock(ZKInstrument* owner, Qorcore::Log& log)
    : QuickSock(0), m_owner(owner), m_log(log),
      m_failureLines(QStringLiteral("ZKQuickSock: ... %1 more received objects whose handling failed"),
                     [&log](const QString& text) { log.ErrorF(text); })
{
    // The host sends its log-on, headers and measurement results; a batch naming any other class is not from it
    // and is dropped whole before anything in it is made.
    SetAcceptedClasses({ RUNTIME_CLASS(KVIPUserName), RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(ZKMeasurementResult) });
}

void ZKQuickSock::ProcessPacket(PacketBatch batch)
{
    Trace("ZKQuickSock::ProcessPacket -> start");
    if (m_firstBatch.exchange(false)) {
        if (QuickHeader* header = ProcessPacketHeader(batch))
            m_owner->SetHostAddress(header->GetAddress());
    }
    ProcessObArray(batch);
    batch.clear();
    Trace("ZKQuickSock::ProcessPacket -> end");
}

void ZKQuickSock::ProcessObArray(PacketBatch& batch)
{
    Trace("ZKQuickSock::ProcessObArray -> start");
    for (auto& item : batch) {
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        try {
            if (item->IsKindOf(RUNTIME_CLASS(KVIPUserName)))
                m_owner->OnKVIPUserName(static_cast<const KVIPUserName&>(*item));
            else if (item->IsKindOf(RUNTIME_CLASS(QuickHeader)))
                m_owner->OnQuickHeader(static_cast<const QuickHeader&>(*item));
            else if (item->IsKindOf(RUNTIME_CLASS(ZKMeasurementResult)))
                m_owner->OnZKMeasurementResult(static_cast<ZKMeasurementResult&>(*item));
        } catch (const std::exception& e) {
            // Called from the event loop: a failing handler is logged and the batch goes on.
            if (m_failureLines.Admit())
                m_log.Error(QStringLiteral("ZKQuickSock: handling a received %s failed: %s"),
                            QString::fromLatin1(item->GetRuntimeClass()->m_lpszClassName),
                            QString::fromLocal8Bit(e.what()));
        }
        item.reset();
    }
    m_failureLines.BatchDone();
    m_owner->OnBatchDone();
    Trace("ZKQuickSock::ProcessObArray -> end");
}

void ZKQuickSock::Trace(const char* text) const
{
    if (IsDevFlagSet(QStringLiteral("DEBUG_VERBOSE")))
        m_log.InfoF(QString::fromLatin1(text));
}

int ZKQuickSock::SendPacket(const CObject* object)
{
    if (!m_owner->IsConnected())
        return 0;
    return QuickSock::SendPacket(object);
}
