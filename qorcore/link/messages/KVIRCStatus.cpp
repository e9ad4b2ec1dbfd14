/*
 * Stores and assigns the status text.
 */
#include "qorcore/link/messages/KVIRCStatus.h"

IMPLEMENT_SERIAL(KVIRCStatus, KVIRCPacket, 0)

KVIRCStatus& KVIRCStatus::operator=(const KVIRCStatus& other)
{
    // Copies the base part first; a field added to this class needs its own line below.
    KVIRCPacket::operator=(other);
    m_statusText = other.m_statusText;
    return *this;
}

void KVIRCStatus::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_statusText);
}
