// Feeds arbitrary datagrams to every reader of UDP input and of the speech server. The first byte chooses the
// reader: 0 the message server's client rows (text, then tag and items), 1 discovery datagrams, 2 what a
// discovery master passes to its slaves, 3 the speech server's batches. Beyond "no crash, no leak": an accepted
// client message has a type, an accepted discovery datagram holds one packet, and a complete speech batch never
// claims more bytes than it was given.
#include "FuzzSupport.h"

#include "qorcore/link/services/BroadcastTools.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/messages/SpeechPackets.h"
#include "qorcore/link/services/UDPMessageServer.h"
#include "qorcore/link/transport/UDPWrapper.h"

namespace {

QByteArray select(char reader, const QByteArray& bytes)
{
    return QByteArray(1, reader) + bytes;
}

QByteArray clientRow(const QString& row)
{
    QByteArray datagram;
    QString error;
    UDPWrapper::EncodeText(row, datagram, error);
    return datagram;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    seeds.Add(QStringLiteral("client-ping"), select(0, clientRow(QStringLiteral("QorUDP-C-54321,PING"))));
    seeds.Add(QStringLiteral("client-quoted"),
              select(0, clientRow(QStringLiteral("QorUDP-C-54321,MOVE,\"1,5\",\"say \"\"hi\"\"\",\u00e9"))));
    seeds.Add(QStringLiteral("server-heartbeat"),
              select(0, clientRow(UDPMessageServer::ServerRow(CStringArray{ QStringLiteral("HEARTBEAT") }))));
    seeds.Add(QStringLiteral("discovery-request"), select(1, CBTTransmitter::Encode(CIDRequest(7, 2))));
    CIDResponse answer;
    answer.m_type = 7;
    answer.m_name = QStringLiteral("Scanner");
    answer.m_port = 6008;
    answer.m_computer = QStringLiteral("pc");
    answer.m_extra = QStringLiteral("extra");
    seeds.Add(QStringLiteral("discovery-response"), select(1, CBTTransmitter::Encode(answer)));
    seeds.Add(QStringLiteral("forwarded"),
              select(2, CBTReceiver::Forwarded(CBTPacketHdr(QStringLiteral("127.0.0.1"), 1500), answer)));
    const CSpeechPacket_TTS speech(QStringLiteral("Calibration complete"));
    seeds.Add(QStringLiteral("speech"), select(3, PacketBatchCodec::Encode({ &speech, &speech })));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        QString text;
        UDPWrapper::DecodeText(bytes, text);
        CStringArray items;
        if (UDPMessageServer::ParseClientMessage(bytes, items) && items.GetSize() < 1)
            fuzz::Fail("a client message without a type was accepted");
        break;
    }
    case 1: {
        QString why;
        const std::unique_ptr<CBTPacket> packet = CBTReceiver::ReadDatagram(bytes, why);
        if (packet && !packet->IsKindOf(RUNTIME_CLASS(CBTPacket)))
            fuzz::Fail("a discovery datagram gave something other than a packet");
        break;
    }
    case 2: {
        CBTPacketHdr header;
        std::unique_ptr<CBTPacket> packet;
        QString why;
        if (CBTReceiver::ReadForwarded(bytes, header, packet, why) && !packet)
            fuzz::Fail("a forwarded packet was accepted without its packet");
        break;
    }
    default: {
        QStringList texts;
        qint64 consumed = 0;
        QString why;
        if (CSpeechPacket::ReadBatch(bytes, texts, consumed, why) == 1 && consumed > bytes.size())
            fuzz::Fail("a speech batch claimed more bytes than it was given");
        break;
    }
    }
    return 0;
}
