/*
 * Serializes the laser-radar messages that have fields of their own. Each Serialize has one path
 * for storing and loading and leaves the direction to the MessageFieldIO helpers, so the order of
 * the calls is the stored layout. Messages that inherit their Serialize appear here only with
 * their IMPLEMENT_SERIAL line.
 */
#include "qorcore/link/messages/KVIPLRSelfTest.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPLRHardwareConnect, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRHardwareDisconnect, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRVerifyHardwareConnectionRequest, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRVerifyHardwareConnectionResponse, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSetRedLaserIntensity, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTest, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestResults, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestFlipTest, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestFlipTestResults, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestLinearization, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestLinearizationResults, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestLOSep, CObject, 0)
IMPLEMENT_SERIAL(KVIPLRSelfTestLOSepResults, CObject, 0)

namespace {

// A run of values of one type, in order.
template <class T, size_t N>
void run(CArchive& ar, std::array<T, N>& values)
{
    // No count is written, so the length is fixed by the array type and changing N changes the
    // stored layout.
    for (T& value : values)
        Values(ar, value);
}

} // namespace

void KVIPLRHardwareConnect::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_text, m_value);
}

void KVIPLRSelfTestLOSep::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value1, m_value2);
}

void KVIPLRSelfTestResults::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value1, m_eight1, m_eight2, m_value2);
    // Four eight-byte values precede five four-byte ones.
    run(ar, m_eights);
    run(ar, m_values);
}

void KVIPLRSelfTestFlipTestResults::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value, m_eight1, m_eight2);
    m_vector1.Serialize(ar);
    m_vector2.Serialize(ar);
    m_vector3.Serialize(ar);
}

void KVIPLRSelfTestLinearizationResults::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value, m_eight);
}

void KVIPLRSelfTestLOSepResults::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    run(ar, m_values);
    run(ar, m_eights1);
    // This integer lies between the two eight-byte runs, while the other results start with
    // theirs.
    Values(ar, m_value);
    run(ar, m_eights2);
}
