/*
 * Streams spoken texts and gathers them from a received object array. ReadBatch lets the codec
 * decode the array, then collects each TTS element's text in batch order; base packets add no
 * bytes.
 */
#include "qorcore/link/messages/SpeechPackets.h"

#include "qorcore/link/transport/PacketBatchCodec.h"

IMPLEMENT_SERIAL(CSpeechPacket, CObject, 1)
IMPLEMENT_SERIAL(CSpeechPacket_TTS, CSpeechPacket, 1)

void CSpeechPacket::Serialize(CArchive&) {}

int CSpeechPacket::ReadBatch(const QByteArray& bytes, QStringList& texts, qint64& consumed, QString& why)
{
    // Emptied before decoding, so an incomplete or malformed batch leaves no texts from an earlier
    // call.
    texts.clear();
    PacketBatch batch;
    switch (PacketBatchCodec::Decode(bytes, { RUNTIME_CLASS(CSpeechPacket) }, batch, consumed, why)) {
    case PacketBatchCodec::Result::NeedMore: return 0;
    case PacketBatchCodec::Result::Malformed: return -1;
    case PacketBatchCodec::Result::Complete: break;
    }
    // Plain CSpeechPacket elements are accepted but yield no text.
    for (const auto& object : batch)
        if (object->IsKindOf(RUNTIME_CLASS(CSpeechPacket_TTS)))
            texts << static_cast<const CSpeechPacket_TTS&>(*object).m_text;
    return 1;
}

void CSpeechPacket_TTS::Serialize(CArchive& ar)
{
    CSpeechPacket::Serialize(ar);
    if (ar.IsStoring())
        ar << m_text;
    else
        ar >> m_text;
}
