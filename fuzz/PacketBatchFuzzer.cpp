// Feeds arbitrary bytes to the packet link's batch decoder the way a stream connection does: batches are decoded
// one after another from the bytes received, with every registered class accepted (the link's default). Beyond
// "no crash, no leak", the decoder promises what the connection reader relies on:
// - a complete batch consumed some of the bytes, and no more than were there;
// - the same bytes cut short by one are incomplete (NeedMore), never malformed and never a shorter batch, or a
//   batch arriving in two pieces would be dropped or misread;
// - what was decoded encodes and decodes again to the same bytes (a receiver can pass a batch on unchanged).
#include "FuzzSupport.h"
#include "LinkSeeds.h"

#include "qorcore/link/messages/KVIPFlags.h"
#include "qorcore/link/messages/KVIPHardwareConnected.h"
#include "qorcore/link/messages/KVIPInfo.h"
#include "qorcore/link/messages/KVIPInitiateJumpFromInstrument.h"
#include "qorcore/link/messages/KVIPInstBaseAndWorking.h"
#include "qorcore/link/messages/KVIPInstConfigurationControl.h"
#include "qorcore/link/messages/KVIPInstReportItem.h"
#include "qorcore/link/messages/KVIPJumpKVInstrument.h"
#include "qorcore/link/messages/KVIPOpCheck.h"
#include "qorcore/link/messages/KVIPSetInstTransform.h"
#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIPUserInteractionMode.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/messages/KVIPWindowCommand.h"
#include "qorcore/link/messages/KVIPWindowPos.h"
#include "qorcore/link/messages/KVIPWindowState.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/QuickSockMessage.h"
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKMessageBase.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/math/CubicCurveSegment.h"
#include "qorcore/math/LinearCurveSegment.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"
#include "qorcore/ui/LogWrapper.h"

#include <memory>
#include <vector>

namespace {

std::vector<const CObject*> pointers(const PacketBatch& batch)
{
    std::vector<const CObject*> out;
    for (const auto& object : batch)
        out.push_back(object.get());
    return out;
}

// One batch decoded from the start of bytes, checked; false when the stream ends here (incomplete or malformed).
bool decodeOne(const QByteArray& bytes, qint64& consumed)
{
    PacketBatch batch;
    QString error;
    if (PacketBatchCodec::Decode(bytes, {}, batch, consumed, error) != PacketBatchCodec::Result::Complete)
        return false;
    if (consumed <= 0 || consumed > bytes.size())
        fuzz::Fail("a complete batch consumed no bytes or more than there were");

    PacketBatch cut;
    qint64 cutConsumed = 0;
    if (PacketBatchCodec::Decode(bytes.left(consumed - 1), {}, cut, cutConsumed, error)
        != PacketBatchCodec::Result::NeedMore)
        fuzz::Fail("a complete batch cut short by one byte was not taken as incomplete");

    QByteArray encoded;
    try {
        encoded = PacketBatchCodec::Encode(pointers(batch));
    } catch (const CException&) {
        fuzz::Fail("a decoded batch could not be encoded");
    }
    PacketBatch again;
    qint64 againConsumed = 0;
    if (PacketBatchCodec::Decode(encoded, {}, again, againConsumed, error) != PacketBatchCodec::Result::Complete
        || againConsumed != encoded.size() || again.size() != batch.size())
        fuzz::Fail("a decoded batch, encoded again, does not decode");
    if (PacketBatchCodec::Encode(pointers(again)) != encoded)
        fuzz::Fail("a decoded batch does not encode to the same bytes twice");
    return true;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // One batch of each message class as it is made.
    std::vector<std::unique_ptr<CObject>> messages;
    for (const CRuntimeClass* cls : { RUNTIME_CLASS(KVIPFlags),
                                      RUNTIME_CLASS(KVIPHardwareConnected),
                                      RUNTIME_CLASS(KVIPInfo),
                                      RUNTIME_CLASS(KVIPInitiateJumpFromInstrument),
                                      RUNTIME_CLASS(KVIPInstBaseAndWorking),
                                      RUNTIME_CLASS(KVIPInstConfigurationControl),
                                      RUNTIME_CLASS(KVIPInstReportItem),
                                      RUNTIME_CLASS(KVIPJumpKVInstrument),
                                      RUNTIME_CLASS(KVIPOpCheck),
                                      RUNTIME_CLASS(KVIPSetInstTransform),
                                      RUNTIME_CLASS(KVIPSignOn),
                                      RUNTIME_CLASS(KVIPUserInteractionMode),
                                      RUNTIME_CLASS(KVIPUserName),
                                      RUNTIME_CLASS(KVIPWindowCommand),
                                      RUNTIME_CLASS(KVIPWindowPos),
                                      RUNTIME_CLASS(KVIPWindowState),
                                      RUNTIME_CLASS(MPResult),
                                      RUNTIME_CLASS(QuickHeader),
                                      RUNTIME_CLASS(QuickSockMessage),
                                      RUNTIME_CLASS(SockAddress),
                                      RUNTIME_CLASS(ZKMeasurementResult),
                                      RUNTIME_CLASS(ZKMessageBase),
                                      RUNTIME_CLASS(ZKRequestFrame),
                                      RUNTIME_CLASS(ZKRequestMeasurement),
                                      RUNTIME_CLASS(Transform),
                                      RUNTIME_CLASS(Vector),
                                      RUNTIME_CLASS(CurveSegment),
                                      RUNTIME_CLASS(LinearCurveSegment),
                                      RUNTIME_CLASS(CubicCurveSegment) }) {
        messages.emplace_back(cls->CreateObject());
        seeds.Add(QString::fromLatin1(cls->m_lpszClassName), PacketBatchCodec::Encode({ messages.back().get() }));
    }

    // A log whose entry keeps its details compressed, so the reader's inflating is reached.
    LogWrapper log;
    CStringArray details;
    details.Add(QStringLiteral("first line of the details"));
    details.Add(QStringLiteral("second line"));
    log.AddEntry(QStringLiteral("summary"), details, LogEntry::HIGH);
    seeds.Add(QStringLiteral("log"), PacketBatchCodec::Encode({ &log }));

    // A log-on batch, and one with a repeated object (a back reference) and a null element.
    QuickHeader header(SockAddress(QStringLiteral("127.0.0.1"), 5000));
    KVIPUserName name(QStringLiteral("KV"));
    seeds.Add(QStringLiteral("log-on"), PacketBatchCodec::Encode({ &header, &name }));
    Vector point(1.0, -2.5, 1e300);
    seeds.Add(QStringLiteral("repeated"), PacketBatchCodec::Encode({ &point, &name, &point, nullptr }));

    // Two batches back to back, as a stream connection receives them.
    seeds.Add(QStringLiteral("two-batches"),
              PacketBatchCodec::Encode({ &header }) + PacketBatchCodec::Encode({ &name, &point }));

    // The message families' own seeds.
    for (const LinkSeeds::Writer& write : LinkSeeds::Writers())
        write(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray buffer = fuzz::Bytes(data, size);
    qint64 consumed = 0;
    while (!buffer.isEmpty() && decodeOne(buffer, consumed))
        buffer.remove(0, consumed);
    return 0;
}
