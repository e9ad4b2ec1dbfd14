/*
 * Incoming batches enter at ProcessPacket, which may take the host's address from the first one
 * and then hands every batch to ProcessObArray. There each object goes either to a caller waiting
 * for it or, through a table of class rows, to a handler of the owning link. Outgoing objects pass
 * a single gate, the owner's connected flag. The owner pointer is used without a null check, so an
 * owner must exist whenever a batch or a send comes through.
 */
#include "tarvix/ZKQuickSock.h"

#include "tarvix/ZKInstrument.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/process/PacketDispatch.h"

IMPLEMENT_DYNAMIC(ZKQuickSock, QuickSock)

namespace {
using HostDispatch = PacketDispatch<ZKInstrument>;

// First match wins.
#define ROW(T, H) PACKET_ROW(ZKInstrument, T, H)
// A new message needs a row here and its class in the constructor's accepted list; with the row
// alone, its batch is dropped before dispatch.
const HostDispatch::Row kHostRows[] = {
    ROW(KVIPUserName, OnKVIPUserName),
    ROW(QuickHeader, OnQuickHeader),
    ROW(ZKMeasurementResult, OnZKMeasurementResult),
};
#undef ROW
} // namespace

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
    // The exchange tests and clears the flag in one atomic step. The flag is spent even if this
    // batch yields no header, and later batches then leave the address alone until
    // SetFirstBatch(true).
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
    const HandlerFailureLog log([this](const QString& line) { m_log.ErrorF(line); });
    for (auto& item : batch) {
        if (!item || SomeoneIsWaitingForThisPacket(item))
            continue;
        // Called from the event loop: a failing handler costs its own object and the batch goes on.
        const auto what = [&] {
            return QStringLiteral("ZKQuickSock: handling a received %1")
                .arg(QString::fromLatin1(item->GetRuntimeClass()->m_lpszClassName));
        };
        CallHandler(
            log, what, [&] { HostDispatch::Dispatch(kHostRows, *m_owner, *item); }, &m_failureLines);
        // Released only now because the failure text above reads the class name from the object.
        // Handlers get a reference, so they must copy what they want to keep.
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
