#pragma once
// The frames KukaCore and a KUKA controller exchange (the layout is described where the simulated controller
// declares its session, tools/kukasim/KukaSession.h). Every frame is a four-byte header - the kind (uint16) and
// the payload's length (uint16), little-endian - and a payload whose length the kind fixes; integers are int32,
// numbers IEEE-754 doubles, both little-endian, flags one byte (0 false, anything else true).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace KukaWire {

enum Kind : std::uint16_t {
    // Controller to application: updates and requests.
    PositionUpdate = 0x01,
    JointsUpdate = 0x02,
    FullPositionUpdate = 0x03,
    ForwardKinematics = 0x04,
    InverseKinematics = 0x05,
    JointRangeInfo = 0x06,
    ErrorCondition = 0x07,
    DefaultAction = 0x08,
    OpenCalibration = 0x09,
    ClearCalibration = 0x0A,
    SolveCalibration = 0x0B,
    CloseCalibration = 0x0C,
    SelectCalibration = 0x0D,
    AddToolData = 0x0E,
    AddCalibrationPoint = 0x0F,
    RefineTargetPoint = 0x10,
    CheckTargetPoint = 0x11,
    GetToolFrame = 0x12,
    GetBaseFrame = 0x13,
    GetRefinedTcpFrame = 0x14,
    SetRefinedFlangeFrame = 0x15,
    GetDeflectionData = 0x16,
    // Application to controller: the acknowledgement of request k is kAck | k.
    kAck = 0x80,
    // Application to controller: completions and the end of the program.
    MeasurementComplete = 0xA0,
    SolutionComplete = 0xA1,
    AbortProgram = 0xAF,
};

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kMaxPayload = 128;

// The payload length a kind carries; -1 for a number that is no kind.
int PayloadSize(std::uint16_t kind);
// Whether a kind goes from the controller to the application.
inline bool IsFromController(std::uint16_t kind)
{
    return kind >= PositionUpdate && kind <= GetDeflectionData;
}

// One frame under construction; Bytes() is what goes on the wire.
class Writer
{
public:
    explicit Writer(std::uint16_t kind);
    Writer& I32(std::int32_t v);
    Writer& F64(double v);
    Writer& Flag(bool v);
    // The header with the payload's length, then the payload.
    std::vector<std::uint8_t> Bytes() const;

private:
    std::vector<std::uint8_t> m_bytes;
};

struct Frame
{
    std::uint16_t kind = 0;
    std::uint16_t size = 0;
    std::array<std::uint8_t, kMaxPayload> payload{};
};

// Reads a frame's payload field after field; reading past the end gives zeros and sets Overrun.
class Reader
{
public:
    explicit Reader(const Frame& frame) : m_frame(frame) {}
    std::int32_t I32();
    double F64();
    bool Flag();
    bool Overrun() const { return m_overrun; }

private:
    const std::uint8_t* Take(std::size_t n);

    const Frame& m_frame;
    std::size_t m_offset = 0;
    bool m_overrun = false;
};

// Cuts a byte stream into frames. The frame being read lives in a buffer of fixed size: a header whose kind is
// unknown or whose length is not the kind's makes the stream malformed before any payload byte is taken.
class Decoder
{
public:
    // Takes the bytes and hands each complete frame to onFrame (which returns false to stop reading). False when
    // the stream is malformed (the rest of the bytes is not read; the decoder stays failed until Reset) or
    // onFrame stopped it.
    template <class OnFrame>
    bool Feed(const std::uint8_t* data, std::size_t size, OnFrame&& onFrame)
    {
        for (std::size_t i = 0; i < size;) {
            if (m_failed)
                return false;
            i += Take(data + i, size - i);
            if (m_complete) {
                m_complete = false;
                if (!onFrame(static_cast<const Frame&>(m_frame)))
                    return false;
            }
        }
        return !m_failed;
    }
    void Reset();
    bool Failed() const { return m_failed; }

private:
    // Takes what it can of the frame being read; returns how many bytes it took.
    std::size_t Take(const std::uint8_t* data, std::size_t size);

    std::array<std::uint8_t, kHeaderSize> m_header{};
    std::size_t m_headerCount = 0;
    std::size_t m_payloadCount = 0;
    Frame m_frame;
    bool m_complete = false;
    bool m_failed = false;
};

} // namespace KukaWire
