/*
 * Stores and loads a theodolite status as the base status, a version byte and fields in the order
 * in which versions added them.
 */
#include "qorcore/link/messages/KVIRCStatusTheodolite.h"

IMPLEMENT_SERIAL(KVIRCStatusTheodolite, KVIRCStatus, 0)

KVIRCStatus& KVIRCStatusTheodolite::operator=(const KVIRCStatus& other)
{
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCStatusTheodolite::Serialize(CArchive& ar)
{
    KVIRCStatus::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_text, m_value);
    // A version 0 stream ends at m_value.
    if (version >= 1)
        MessageFieldIO::Values(ar, m_code, m_codeText);
    if (version >= 2)
        MessageFieldIO::Values(ar, m_value2);
}
