#pragma once
// The controller's side of the 100-byte ABB message: raw bytes with every field written and read byte by byte at
// its offset (32-bit little-endian integers and IEEE floats), kept apart from the application's own record so the
// simulator checks the wire form instead of sharing the code under test.
#include <array>
#include <cstdint>
#include <string>

namespace abbsim {

class AbbMessage
{
public:
    static constexpr int kSize = 100;
    static constexpr int kType = 0, kLength = 4, kCounter = 8, kError = 12, kCalibrationId = 16, kTool = 20;
    static constexpr int kX = 24, kY = 28, kZ = 32, kA = 36, kB = 40, kC = 44;
    static constexpr int kJ1 = 52, kValue1 = 76, kValue2 = 80, kData = 92, kStatus = 96;

    AbbMessage() { bytes.fill(0); }
    AbbMessage(std::int32_t type, std::int32_t counter, std::int32_t length = kSize);

    std::int32_t Int(int offset) const;
    void SetInt(int offset, std::int32_t value);
    float Float(int offset) const;
    void SetFloat(int offset, float value);

    std::int32_t Type() const { return Int(kType); }
    std::int32_t Length() const { return Int(kLength); }
    std::int32_t Counter() const { return Int(kCounter); }
    std::int32_t Error() const { return Int(kError); }
    std::int32_t CalibrationId() const { return Int(kCalibrationId); }
    std::int32_t Tool() const { return Int(kTool); }
    std::int32_t Data() const { return Int(kData); }
    std::int32_t Status() const { return Int(kStatus); }
    float Joint(int i) const { return Float(kJ1 + 4 * i); }

    // X, Y, Z (mm) and A (about z), B (about y), C (about x) in degrees.
    void SetPose(double x, double y, double z, double a, double b, double c);
    void SetJoints(const std::array<double, 6>& joints);

    // One line: the header, the ids, the pose, the joints, values, data and status.
    std::string Describe() const;

    std::array<std::uint8_t, kSize> bytes;
};

} // namespace abbsim
