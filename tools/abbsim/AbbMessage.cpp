/*
 * Converts between host values and the fixed byte layout of a message. Integers are built with
 * shifts, so the result does not depend on the host's byte order, and floats travel through the
 * same integer path as bit patterns. Offsets are not checked: an access touches four bytes, so the
 * offset must lie in 0 to 96.
 */
#include "tools/abbsim/AbbMessage.h"

#include <cstdio>
#include <cstring>

namespace abbsim {

// The length is only stored in its field, unchecked; the array keeps its 100 bytes whatever the
// value.
AbbMessage::AbbMessage(std::int32_t type, std::int32_t counter, std::int32_t length)
{
    bytes.fill(0);
    SetInt(kType, type);
    SetInt(kLength, length);
    SetInt(kCounter, counter);
}

std::int32_t AbbMessage::Int(int offset) const
{
    // The lowest byte comes first: 64 00 00 00 in hex reads as 100, and four FF bytes read as -1.
    const std::uint32_t u = std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8
        | std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
    return std::int32_t(u);
}

void AbbMessage::SetInt(int offset, std::int32_t value)
{
    const std::uint32_t u = std::uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = std::uint8_t(u >> (8 * i));
}

float AbbMessage::Float(int offset) const
{
    const std::uint32_t u = std::uint32_t(Int(offset));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void AbbMessage::SetFloat(int offset, float value)
{
    std::uint32_t u;
    // Copying the bits avoids the undefined behaviour of a pointer cast; 1.0 is 3F800000 in hex
    // and is stored as 00 00 80 3F.
    std::memcpy(&u, &value, sizeof u);
    SetInt(offset, std::int32_t(u));
}

void AbbMessage::SetPose(double x, double y, double z, double a, double b, double c)
{
    SetFloat(kX, float(x));
    SetFloat(kY, float(y));
    SetFloat(kZ, float(z));
    SetFloat(kA, float(a));
    SetFloat(kB, float(b));
    SetFloat(kC, float(c));
}

void AbbMessage::SetJoints(const std::array<double, 6>& joints)
{
    // The six floats fill offsets 52 to 75, ending just before kValue1 at 76.
    for (int i = 0; i < 6; ++i)
        SetFloat(kJ1 + 4 * i, float(joints[std::size_t(i)]));
}

std::string AbbMessage::Describe() const
{
    char line[512];
    // A huge float prints up to 39 digits before its point, so a garbled reply can exceed the
    // buffer; snprintf then cuts the line short.
    std::snprintf(line, sizeof line,
                  "type %d len %d counter %d error %d cal %d tool %d | XYZ %.4f %.4f %.4f ABC %.4f %.4f %.4f | "
                  "J %.4f %.4f %.4f %.4f %.4f %.4f | v1 %.6g v2 %.6g data %d status %d",
                  Type(), Length(), Counter(), Error(), CalibrationId(), Tool(), double(Float(kX)),
                  double(Float(kY)), double(Float(kZ)), double(Float(kA)), double(Float(kB)), double(Float(kC)),
                  double(Joint(0)), double(Joint(1)), double(Joint(2)), double(Joint(3)), double(Joint(4)),
                  double(Joint(5)), double(Float(kValue1)), double(Float(kValue2)), Data(), Status());
    return line;
}

} // namespace abbsim
