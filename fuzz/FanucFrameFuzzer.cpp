// Feeds arbitrary bytes to the FANUC link component's reader as the stream a controller sends: the first byte sets
// the largest piece the socket hands over at once, the rest is the stream. Beyond "no crash, no leak": the reader
// never holds a whole frame's worth once drained, every frame it gives has a length its kind allows, and a
// record it accepts keeps its numbers bit for bit when written again.
#include "FuzzSupport.h"

#include "components/halvrin/HalvrinWire.h"

#include <algorithm>

namespace Wire = Halvrin::Wire;

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    Halvrin::QorFanucMsg msg;
    msg.MsgType = 28;
    msg.CalId = 5;
    msg.ToolId = 1;
    msg.MsgCount = 12;
    msg.IntVal1 = 3;
    for (int i = 0; i < 6; ++i) {
        msg.PosData[i] = 100.0f * float(i + 1);
        msg.JointData[i] = -15.0f * float(i);
    }
    msg.ErrorStr = QStringLiteral("Servo off");
    const QByteArray record = Wire::EncodeRecord(msg);
    const QByteArray alarm = Wire::EncodeAlarm(QStringLiteral("SRVO-001 Operator panel E-stop"));
    seeds.Add(QStringLiteral("record"), QByteArray(1, '\x40') + record);
    seeds.Add(QStringLiteral("alarm"), QByteArray(1, '\x07') + alarm);
    seeds.Add(QStringLiteral("stream"), QByteArray(1, '\x01') + record + alarm + record);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    Wire::FrameReader reader;
    for (std::size_t at = 0; at < length; at += piece) {
        reader.Append(stream + at, std::min(piece, length - at));
        for (;;) {
            Wire::Frame frame;
            QString error;
            const auto result = reader.Take(frame, error);
            if (result == Wire::FrameReader::Result::Malformed) {
                if (error.isEmpty())
                    fuzz::Fail("a refusal without a reason");
                return 0;
            }
            if (result == Wire::FrameReader::Result::NeedMore)
                break;
            if (frame.kind == Wire::kAlarmFrame) {
                if (frame.payload.size() > Wire::kMaxAlarmBytes)
                    fuzz::Fail("an alarm longer than the wire allows");
                (void)Wire::DecodeAlarm(frame.payload);
                continue;
            }
            if (frame.kind != Wire::kRecordFrame || frame.payload.size() != Wire::kRecordBytes)
                fuzz::Fail("a frame of a kind or length the wire does not have");
            Halvrin::QorFanucMsg msg;
            if (!Wire::DecodeRecord(frame.payload, msg, error))
                continue;
            const QByteArray again = Wire::EncodeRecord(msg).mid(Wire::kHeaderBytes);
            const int numbers = Wire::kRecordBytes - Wire::kErrorStrBytes;
            if (again.left(numbers) != frame.payload.left(numbers))
                fuzz::Fail("a record's numbers changed on the way through");
        }
        // Drained, the reader holds less than the largest frame: what arrived beyond it was taken or refused.
        if (reader.Pending() >= qsizetype(Wire::kHeaderBytes + Wire::kMaxAlarmBytes))
            fuzz::Fail("the reader holds a whole frame's worth or more");
    }
    return 0;
}
