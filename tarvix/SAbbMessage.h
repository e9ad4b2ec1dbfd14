#pragma once
// The fixed 100-byte record that ABB controllers and the driver exchange. Requests and replies share one layout;
// every integer is a 32-bit signed and every real a 32-bit IEEE float, little-endian, at the fixed offsets below.
// The record keeps the raw bytes and reads and writes each field at its offset, so the wire form does not depend
// on the compiler's struct layout or the host's byte order.
#include <QtGlobal>

#include <array>
#include <cstddef>

class SAbbMessage
{
public:
    static constexpr int kSize = 100;

    // Field offsets.
    static constexpr int kType = 0;
    static constexpr int kLength = 4;
    static constexpr int kCounter = 8;
    static constexpr int kError = 12;
    static constexpr int kCalibrationId = 16;
    static constexpr int kToolNumber = 20;
    static constexpr int kX = 24;
    static constexpr int kY = 28;
    static constexpr int kZ = 32;
    static constexpr int kA = 36; // about z
    static constexpr int kB = 40; // about y
    static constexpr int kC = 44; // about x
    static constexpr int kJ1 = 52; // J1..J6 at 52, 56, .. 72
    static constexpr int kValue1 = 76;
    static constexpr int kValue2 = 80;
    static constexpr int kData = 92;
    static constexpr int kStatus = 96;

    SAbbMessage() { Clear(); }

    void Clear() { m_bytes.fill(0); }

    qint32 Int(int offset) const;
    void SetInt(int offset, qint32 value);
    float Float(int offset) const;
    void SetFloat(int offset, float value);

    qint32 Type() const { return Int(kType); }
    qint32 Length() const { return Int(kLength); }
    qint32 Counter() const { return Int(kCounter); }

    // Joint i (0..5) at 52 + 4 i.
    float Joint(int i) const { return Float(kJ1 + 4 * i); }
    void SetJoint(int i, float value) { SetFloat(kJ1 + 4 * i, value); }

    // Copies the bytes [offset, offset + size) of another record into the same place of this one.
    void CopyRange(const SAbbMessage& from, int offset, int size);

    char* data() { return reinterpret_cast<char*>(m_bytes.data()); }
    const char* data() const { return reinterpret_cast<const char*>(m_bytes.data()); }
    const std::array<unsigned char, kSize>& bytes() const { return m_bytes; }

private:
    std::array<unsigned char, kSize> m_bytes;
};
