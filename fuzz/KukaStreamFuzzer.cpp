// Feeds arbitrary bytes to the KUKA link component's reader as the stream a controller sends: the decoder cuts it
// into frames, and each frame raises its event on a component whose handlers only count. The first input byte sets
// the largest piece the connection hands over at once; the rest is the stream.
//
// What the reader promises: the frames and the point where a malformed header stops the stream do not depend on
// how the bytes were cut into pieces; every frame it hands over has exactly the payload length of its kind; every
// request frame raises exactly one event, and nothing else raises any.
#include "FuzzSupport.h"

#include "components/pormund/KukaCore.h"
#include "components/pormund/KukaLink.h"
#include "components/pormund/KukaWire.h"

#include <algorithm>
#include <vector>

namespace {

using namespace KukaWire;

struct Decoded
{
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> frames;
    bool failed = false;
};

Decoded Decode(const std::uint8_t* data, std::size_t size, std::size_t piece)
{
    Decoded out;
    Decoder decoder;
    for (std::size_t at = 0; at < size && !out.failed; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        out.failed = !decoder.Feed(data + at, n, [&](const Frame& frame) {
            if (PayloadSize(frame.kind) != frame.size)
                fuzz::Fail("a frame's payload length is not its kind's");
            out.frames.emplace_back(
                frame.kind, std::vector<std::uint8_t>(frame.payload.begin(), frame.payload.begin() + frame.size));
            return true;
        });
    }
    return out;
}

// Every event counts once into the same counter.
void CountEvents(KukaCoreInterface::KukaCore& core, int& raised)
{
    core.PositionUpdateCallback += [&](auto...) { ++raised; };
    core.JointsUpdateCallback += [&](auto...) { ++raised; };
    core.FullPositionUpdateCallback += [&](auto...) { ++raised; };
    core.ConnectionStatusCallback += [&](auto...) { ++raised; };
    core.ForwardKinematicsCallback += [&](auto...) { ++raised; };
    core.InverseKinematicsCallback += [&](auto...) { ++raised; };
    core.JointRangeInfoCallback += [&](auto...) { ++raised; };
    core.ErrorConditionCallback += [&](auto...) { ++raised; };
    core.DefaultActionCallback += [&] { ++raised; };
    core.OpenCalibrationCallback += [&](auto...) { ++raised; };
    core.ClearCalibrationCallback += [&](auto...) { ++raised; };
    core.SolveCalibrationCallback += [&](auto...) { ++raised; };
    core.CloseCalibrationCallback += [&](auto...) { ++raised; };
    core.SelectCalibrationCallback += [&](auto...) { ++raised; };
    core.AddToolDataCallback += [&](auto...) { ++raised; };
    core.AddCalibrationPointCallback += [&](auto...) { ++raised; };
    core.RefineTargetPointCallback += [&](auto...) { ++raised; };
    core.CheckTargetPointCallback += [&](auto...) { ++raised; };
    core.GetToolFrameCallback += [&](auto...) { ++raised; };
    core.GetBaseFrameCallback += [&](auto...) { ++raised; };
    core.GetRefinedTcpFrameCallback += [&](auto...) { ++raised; };
    core.SetRefinedFlangeFrameCallback += [&](auto...) { ++raised; };
    core.GetDeflectionDataCallback += [&](auto...) { ++raised; };
}

QByteArray Wire(const Writer& w)
{
    const std::vector<std::uint8_t> bytes = w.Bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Writer Doubles(Writer w, int count)
{
    for (int i = 0; i < count; ++i)
        w.F64(10.0 * (i + 1));
    return w;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // A calibration as the simulated controller sends it: its position, open, tool, a point, a check, the solve,
    // the frames, a refined target, close.
    QByteArray session;
    session += Wire(Doubles(Writer(PositionUpdate), 6).I32(0).I32(0).Flag(true));
    session += Wire(Writer(OpenCalibration).I32(5));
    session += Wire(Doubles(Writer(AddToolData).I32(5).I32(1), 13));
    session += Wire(Doubles(Writer(AddCalibrationPoint).I32(5).I32(1).I32(1), 12).I32(0));
    session += Wire(Doubles(Writer(CheckTargetPoint).I32(5).I32(1).I32(0), 12).I32(0));
    session += Wire(Doubles(Writer(SolveCalibration).I32(5).I32(0x211), 6));
    session += Wire(Writer(GetBaseFrame).I32(5));
    session += Wire(Writer(GetToolFrame).I32(5).I32(1));
    session += Wire(Doubles(Writer(GetRefinedTcpFrame).I32(5).I32(1), 6));
    session += Wire(Doubles(Writer(SetRefinedFlangeFrame).I32(5).I32(1), 6));
    session += Wire(Doubles(Writer(GetDeflectionData).I32(5).I32(1), 6));
    session += Wire(Doubles(Writer(RefineTargetPoint).I32(5).I32(1), 12));
    session += Wire(Writer(CloseCalibration).I32(5).I32(1));
    seeds.Add(QStringLiteral("session"), QByteArray(1, '\xff') + session);
    seeds.Add(QStringLiteral("session-bytewise"), QByteArray(1, '\x00') + session);

    QByteArray updates;
    updates += Wire(Doubles(Writer(JointsUpdate), 6).Flag(false));
    updates += Wire(Doubles(Writer(FullPositionUpdate), 12).I32(1).I32(2).Flag(true));
    updates += Wire(Doubles(Writer(ForwardKinematics), 6).I32(1).I32(2));
    updates += Wire(Doubles(Writer(InverseKinematics), 6));
    updates += Wire(Doubles(Writer(JointRangeInfo), 14));
    updates += Wire(Writer(ErrorCondition).I32(-7));
    updates += Wire(Writer(DefaultAction));
    seeds.Add(QStringLiteral("updates"), QByteArray(1, '\x07') + updates);

    // An acknowledgement is not what a controller sends; a header with a length beyond every frame.
    seeds.Add(QStringLiteral("wrong-direction"), QByteArray(1, '\x10') + Wire(Writer(kAck | OpenCalibration).I32(0)));
    seeds.Add(QStringLiteral("huge-length"), QByteArray(1, '\x10') + QByteArray::fromHex("0900ffff05000000"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + data[0];
    const Decoded whole = Decode(data + 1, size - 1, size);
    const Decoded pieces = Decode(data + 1, size - 1, piece);
    if (whole.failed != pieces.failed || whole.frames != pieces.frames)
        fuzz::Fail("the frames depend on how the stream was cut into pieces");

    KukaCoreInterface::KukaCore core;
    int raised = 0;
    CountEvents(core, raised);
    for (const auto& [kind, payload] : pieces.frames) {
        Frame frame;
        frame.kind = kind;
        frame.size = std::uint16_t(payload.size());
        std::copy(payload.begin(), payload.end(), frame.payload.begin());
        const int before = raised;
        const bool served = KukaCoreInterface::RaiseRequestEvent(core, frame);
        if (served != IsFromController(kind))
            fuzz::Fail("a frame was served that is no request, or a request was not");
        if (raised - before != (served ? 1 : 0))
            fuzz::Fail("a request raised other than exactly one event");
    }
    return 0;
}
