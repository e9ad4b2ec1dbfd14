/*
 * Stores and loads a tracker status as the base status, a version byte and blocks of fields, each
 * guarded by the version that added it. Storing gets kVersion back, so every block is written;
 * loading stops at the stored version.
 */
#include "qorcore/link/messages/KVIRCStatusTracker.h"

IMPLEMENT_SERIAL(KVIRCStatusTracker, KVIRCStatus, 0)

KVIRCStatus& KVIRCStatusTracker::operator=(const KVIRCStatus& other)
{
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCStatusTracker::Serialize(CArchive& ar)
{
    KVIRCStatus::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    if (version >= 1) {
        MessageFieldIO::Values(ar, m_state, m_stateText);
        m_weather.Serialize(ar);
        MessageFieldIO::Values(ar, m_value1, m_value2);
    }
    if (version >= 2) {
        // Zeros go out and whatever comes in is dropped, but both bytes must be passed to reach
        // m_code.
        quint8 reserved[2] = { 0, 0 };
        MessageFieldIO::Values(ar, reserved[0], reserved[1]);
    }
    if (version >= 3)
        MessageFieldIO::Values(ar, m_code, m_codeText);
    if (version >= 4)
        MessageFieldIO::Values(ar, m_value3, m_value4);
    if (version >= 5)
        MessageFieldIO::Values(ar, m_flag1);
    if (version >= 6)
        MessageFieldIO::Values(ar, m_flag2);
    if (version >= 7)
        MessageFieldIO::Values(ar, m_flag3);
    if (version >= 8)
        MessageFieldIO::Values(ar, m_flag4, m_flagText);
    if (version >= 9)
        MessageFieldIO::Values(ar, m_flag5);
}
