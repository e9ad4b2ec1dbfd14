#include "tarvix/ZKQuickSock.h"

#include "tarvix/TarvixApp.h"
#include "tarvix/ZKInstrument.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/process/PacketDispatch.h"

IMPLEMENT_DYNAMIC(ZKQuickSock, QuickSock)

namespace {
void QuickSockTrace(const char* text)
{
    if (IsDevFlagSet(QStringLiteral("DEBUG_VERBOSE")))
        theApp().m_log.InfoF(QString::fromLatin1(text));
}

using HostDispatch = PacketDispatch<ZKInstrument>;

// First match wins.
#define ROW(T, H) PACKET_ROW(ZKInstrument, T, H)
const HostDispatch::Row kHostRows[] = {
    ROW(KVIPUserName, OnKVIPUserName),
    ROW(QuickHeader, OnQuickHeader),
    ROW(ZKMeasurementResult, OnZKMeasurementResult),
};
#undef ROW
} // namespace

ZKQuickSock::ZKQuickSock(ZKInstrument* owner)
    : QuickSock(0), m_owner(owner),
      m_failureLines(QStringLiteral("ZKQuickSock: ... %1 more received objects whose handling failed"),
                     [](const QString& text) { theApp().m_log.ErrorF(text); })
{
    // The host sends its log-on, headers and measurement results; a batch naming any other class is not from it
    // and is dropped whole before anything in it is made.
    SetAcceptedClasses({ RUNTIME_CLASS(KVIPUserName), RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(ZKMeasurementResult) });
}

void ZKQuickSock::ProcessPacket(PacketBatch batch)
{
    QuickSockTrace("ZKQuickSock::ProcessPacket -> start");
    if (m_firstBatch.exchange(false)) {
        if (QuickHeader* header = ProcessPacketHeader(batch))
            m_owner->SetHostAddress(header->GetAddress());
    }
    ProcessObArray(batch);
    batch.clear();
    QuickSockTrace("ZKQuickSock::ProcessPacket -> end");
}

void ZKQuickSock::ProcessObArray(PacketBatch& batch)
{
    QuickSockTrace("ZKQuickSock::ProcessObArray -> start");
    const HandlerFailureLog log([](const QString& line) { theApp().m_log.ErrorF(line); });
    for (auto& item : batch) {
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        // Called from the event loop: a failing handler costs its own object and the batch goes on.
        const auto what = [&] {
            return QStringLiteral("ZKQuickSock: handling a received %1")
                .arg(QString::fromLatin1(item->GetRuntimeClass()->m_lpszClassName));
        };
        CallHandler(log, what, [&] { HostDispatch::Dispatch(kHostRows, *m_owner, *item); }, &m_failureLines);
        item.reset();
    }
    m_failureLines.BatchDone();
    m_owner->OnBatchDone();
    QuickSockTrace("ZKQuickSock::ProcessObArray -> end");
}

int ZKQuickSock::SendPacket(const CObject* object)
{
    if (!m_owner->IsConnected())
        return 0;
    return QuickSock::SendPacket(object);
}
