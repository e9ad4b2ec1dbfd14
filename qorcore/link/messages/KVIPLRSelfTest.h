/*
 * Declares the messages in three shapes: a bare version byte, one 32-bit value, or fields of their
 * own. The first two inherit their Serialize from the shared shapes and add only a runtime class;
 * the others bring a kVersion and a Serialize. Fields are public members with defaults, so a
 * sender fills them directly and a receiver reads them after loading.
 */
#pragma once
// Hardware and self-test commands of a laser-radar interface, from the host, and the interface's results. What the
// result values mean (pass flags, measured quantities) is set by the instrument and the host; the eight-byte values
// are carried bit for bit (a reader that knows one holds a double takes std::bit_cast<double>).
#include "qorcore/link/messages/MessageShapes.h"
#include "qorcore/math/Vector.h"

#include <QString>
#include <array>

// The commands without fields: only the version byte travels.
class KVIPLRHardwareDisconnect : public VersionOnlyMessage
{
    // The runtime class made here is what tells this command from the other empty ones, as their
    // stored layout is the same.
    DECLARE_SERIAL(KVIPLRHardwareDisconnect)
};

class KVIPLRVerifyHardwareConnectionRequest : public VersionOnlyMessage
{
    DECLARE_SERIAL(KVIPLRVerifyHardwareConnectionRequest)
};

class KVIPLRSelfTest : public VersionOnlyMessage
{
    DECLARE_SERIAL(KVIPLRSelfTest)
};

class KVIPLRSelfTestFlipTest : public VersionOnlyMessage
{
    DECLARE_SERIAL(KVIPLRSelfTestFlipTest)
};

class KVIPLRSelfTestLinearization : public VersionOnlyMessage
{
    DECLARE_SERIAL(KVIPLRSelfTestLinearization)
};

// Unlike the matching disconnect, this command carries a text and an integer, so it serializes
// itself.
class KVIPLRHardwareConnect : public CObject
{
    DECLARE_SERIAL(KVIPLRHardwareConnect)
public:
    // No field depends on the version yet. A new field needs a higher number here and a version
    // test in Serialize, or archives already stored would be read out of step.
    static constexpr BYTE kVersion = 0;

    KVIPLRHardwareConnect() = default;
    KVIPLRHardwareConnect(const KVIPLRHardwareConnect& other) = default;
    KVIPLRHardwareConnect& operator=(const KVIPLRHardwareConnect& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_text;
    qint32 m_value = 0;
};

// Answers a request without fields with a single inherited 32-bit value.
class KVIPLRVerifyHardwareConnectionResponse : public Int32Message
{
    DECLARE_SERIAL(KVIPLRVerifyHardwareConnectionResponse)
};

// m_value is the red laser's intensity.
class KVIPLRSetRedLaserIntensity : public Int32Message
{
    DECLARE_SERIAL(KVIPLRSetRedLaserIntensity)
};

class KVIPLRSelfTestLOSep : public CObject
{
    DECLARE_SERIAL(KVIPLRSelfTestLOSep)
public:
    static constexpr BYTE kVersion = 0;

    KVIPLRSelfTestLOSep() = default;
    KVIPLRSelfTestLOSep(const KVIPLRSelfTestLOSep& other) = default;
    KVIPLRSelfTestLOSep& operator=(const KVIPLRSelfTestLOSep& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 0;
    qint32 m_value2 = 0;
};

// The members are declared in stored order, with m_value2 after the two eight-byte values.
class KVIPLRSelfTestResults : public CObject
{
    DECLARE_SERIAL(KVIPLRSelfTestResults)
public:
    static constexpr BYTE kVersion = 0;

    KVIPLRSelfTestResults() = default;
    KVIPLRSelfTestResults(const KVIPLRSelfTestResults& other) = default;
    KVIPLRSelfTestResults& operator=(const KVIPLRSelfTestResults& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 0;
    qint64 m_eight1 = 0;
    qint64 m_eight2 = 0;
    qint32 m_value2 = 0;
    // The empty braces zero the elements, which a plain std::array member would leave
    // indeterminate.
    std::array<qint64, 4> m_eights{};
    std::array<qint32, 5> m_values{};
};

class KVIPLRSelfTestFlipTestResults : public CObject
{
    DECLARE_SERIAL(KVIPLRSelfTestFlipTestResults)
public:
    static constexpr BYTE kVersion = 0;

    KVIPLRSelfTestFlipTestResults() = default;
    KVIPLRSelfTestFlipTestResults(const KVIPLRSelfTestFlipTestResults& other) = default;
    KVIPLRSelfTestFlipTestResults& operator=(const KVIPLRSelfTestFlipTestResults& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    qint64 m_eight1 = 0;
    qint64 m_eight2 = 0;
    // The three vectors are stored one after another, each in Vector's own form.
    Vector m_vector1;
    Vector m_vector2;
    Vector m_vector3;
};

class KVIPLRSelfTestLinearizationResults : public CObject
{
    DECLARE_SERIAL(KVIPLRSelfTestLinearizationResults)
public:
    static constexpr BYTE kVersion = 0;

    KVIPLRSelfTestLinearizationResults() = default;
    KVIPLRSelfTestLinearizationResults(const KVIPLRSelfTestLinearizationResults& other) = default;
    KVIPLRSelfTestLinearizationResults& operator=(const KVIPLRSelfTestLinearizationResults& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    // If the sender put the double 1.0 here, the integer reads 0x3FF0000000000000 and not 1.
    qint64 m_eight = 0;
};

class KVIPLRSelfTestLOSepResults : public CObject
{
    DECLARE_SERIAL(KVIPLRSelfTestLOSepResults)
public:
    static constexpr BYTE kVersion = 0;

    KVIPLRSelfTestLOSepResults() = default;
    KVIPLRSelfTestLOSepResults(const KVIPLRSelfTestLOSepResults& other) = default;
    KVIPLRSelfTestLOSepResults& operator=(const KVIPLRSelfTestLOSepResults& other) = default;

    void Serialize(CArchive& ar) override;

    // Stored in the order declared, with m_value between the two eight-byte arrays.
    std::array<qint32, 4> m_values{};
    std::array<qint64, 4> m_eights1{};
    qint32 m_value = 0;
    std::array<qint64, 4> m_eights2{};
};
