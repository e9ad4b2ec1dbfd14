/*
 * Encodes and decodes the frames of the controller link, with one table of payload lengths that
 * the decoder checks each header against. Outgoing, a Writer gathers fields behind a header whose
 * length is filled in last. Incoming, Decoder::Take collects header and payload across however
 * many pieces the stream arrives in, and a Reader then takes the fields out in the order they were
 * written. Decoder state carries over between calls, so Reset must come before the bytes of a new
 * connection.
 */
#include "components/pormund/KukaWire.h"

#include <algorithm>
#include <cstring>

namespace KukaWire {

namespace {

constexpr int kI32 = 4;
constexpr int kF64 = 8;

} // namespace

// The largest result here is 116 bytes (the tool frame acknowledgement, 3 * 4 + 13 * 8). A new
// kind must stay within kMaxPayload, because Decoder::Take copies into the fixed buffer on the
// strength of this value alone.
int PayloadSize(std::uint16_t kind)
{
    switch (kind) {
    case PositionUpdate: return 6 * kF64 + 2 * kI32 + 1;
    case JointsUpdate: return 6 * kF64 + 1;
    case FullPositionUpdate: return 12 * kF64 + 2 * kI32 + 1;
    case ForwardKinematics: return 6 * kF64 + 2 * kI32;
    case InverseKinematics: return 6 * kF64;
    case JointRangeInfo: return 14 * kF64;
    case ErrorCondition: return kI32;
    case DefaultAction: return 0;
    case OpenCalibration:
    case ClearCalibration:
    case SelectCalibration:
    case GetBaseFrame: return kI32;
    case CloseCalibration:
    case GetToolFrame: return 2 * kI32;
    case SolveCalibration: return 2 * kI32 + 6 * kF64;
    case AddToolData: return 2 * kI32 + 13 * kF64;
    case AddCalibrationPoint:
    case CheckTargetPoint: return 3 * kI32 + 12 * kF64 + kI32;
    case RefineTargetPoint: return 2 * kI32 + 12 * kF64;
    case GetRefinedTcpFrame:
    case SetRefinedFlangeFrame:
    case GetDeflectionData: return 2 * kI32 + 6 * kF64;
    // Every acknowledgement starts with the error code.
    case kAck | RefineTargetPoint: return kI32 + 6 * kF64 + kI32;
    case kAck | GetToolFrame: return 3 * kI32 + 13 * kF64;
    case kAck | GetBaseFrame:
    case kAck | SetRefinedFlangeFrame: return 2 * kI32 + 6 * kF64;
    case kAck | GetRefinedTcpFrame:
    case kAck | GetDeflectionData: return 2 * kI32 + 6 * kF64 + kI32;
    case MeasurementComplete: return 1;
    case SolutionComplete: return 1 + 2 * kF64;
    case AbortProgram: return 0;
    // For example 0x8D leaves 0x0D without the kAck bit and gives 4, while 0x85 leaves 0x05, below
    // ErrorCondition, and gives -1.
    default:
        // The acknowledgements that carry the error code alone; updates and joint ranges get none.
        if (kind > kAck && kind <= (kAck | GetDeflectionData) && (kind & ~kAck) >= ErrorCondition)
            return kI32;
        return -1;
    }
}

Writer::Writer(std::uint16_t kind)
{
    m_bytes.reserve(kHeaderSize + kMaxPayload);
    m_bytes.push_back(std::uint8_t(kind & 0xFF));
    m_bytes.push_back(std::uint8_t(kind >> 8));
    m_bytes.push_back(0);
    m_bytes.push_back(0);
}

Writer& Writer::I32(std::int32_t v)
{
    // Shifting the unsigned value gives the two's complement bytes: -1002 is 0xFFFFFC16 and goes
    // out as 16 fc ff ff.
    const auto u = std::uint32_t(v);
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(std::uint8_t(u >> shift));
    return *this;
}

Writer& Writer::F64(double v)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int shift = 0; shift < 64; shift += 8)
        m_bytes.push_back(std::uint8_t(u >> shift));
    return *this;
}

Writer& Writer::Flag(bool v)
{
    m_bytes.push_back(v ? 1 : 0);
    return *this;
}

std::vector<std::uint8_t> Writer::Bytes() const
{
    std::vector<std::uint8_t> bytes = m_bytes;
    // The length counts what was appended and is not compared with PayloadSize, so the caller must
    // append exactly the fields of the kind.
    const std::size_t size = bytes.size() - kHeaderSize;
    bytes[2] = std::uint8_t(size & 0xFF);
    bytes[3] = std::uint8_t(size >> 8);
    return bytes;
}

const std::uint8_t* Reader::Take(std::size_t n)
{
    // An overrun is sticky: after a failed F64 on a four-byte payload, an I32 that would have
    // fitted gives 0 too.
    if (m_overrun || m_offset + n > m_frame.size) {
        m_overrun = true;
        return nullptr;
    }
    const std::uint8_t* p = m_frame.payload.data() + m_offset;
    m_offset += n;
    return p;
}

std::int32_t Reader::I32()
{
    const std::uint8_t* p = Take(4);
    if (!p)
        return 0;
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // not fit a signed int.
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                        | std::uint32_t(p[3]) << 24);
}

double Reader::F64()
{
    const std::uint8_t* p = Take(8);
    if (!p)
        return 0.0;
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = u << 8 | p[i];
    double v = 0.0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

bool Reader::Flag()
{
    const std::uint8_t* p = Take(1);
    return p && *p != 0;
}

void Decoder::Reset()
{
    m_headerCount = 0;
    m_payloadCount = 0;
    m_complete = false;
    m_failed = false;
}

std::size_t Decoder::Take(const std::uint8_t* data, std::size_t size)
{
    std::size_t used = 0;
    if (m_headerCount < kHeaderSize) {
        used = std::min(size, kHeaderSize - m_headerCount);
        std::memcpy(m_header.data() + m_headerCount, data, used);
        m_headerCount += used;
        if (m_headerCount < kHeaderSize)
            return used;
        m_frame.kind = std::uint16_t(m_header[0] | m_header[1] << 8);
        m_frame.size = std::uint16_t(m_header[2] | m_header[3] << 8);
        const int expected = PayloadSize(m_frame.kind);
        // This check bounds the payload copy below, so it must come before it.
        if (expected < 0 || m_frame.size != expected) {
            m_failed = true;
            return used;
        }
        m_payloadCount = 0;
    }
    // With an empty payload n is 0 and the frame completes in the same call as its header.
    const std::size_t n = std::min(size - used, std::size_t(m_frame.size) - m_payloadCount);
    if (n > 0)
        std::memcpy(m_frame.payload.data() + m_payloadCount, data + used, n);
    m_payloadCount += n;
    used += n;
    // Clearing the counts makes the next call start a header, which leaves m_frame intact only
    // until the payload or header after it arrives.
    if (m_payloadCount == m_frame.size) {
        m_complete = true;
        m_headerCount = 0;
        m_payloadCount = 0;
    }
    return used;
}

} // namespace KukaWire
