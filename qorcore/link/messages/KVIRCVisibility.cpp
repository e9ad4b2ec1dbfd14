/*
 * Stores and loads the three toolbar integers after the base packet and version byte.
 */
#include "qorcore/link/messages/KVIRCVisibility.h"

IMPLEMENT_SERIAL(KVIRCVisibility, KVIRCPacket, 0)

void KVIRCVisibility::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_toolbarVisible, m_apply, m_visible);
}
