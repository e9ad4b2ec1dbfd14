/*
 * Stores both flags and then the three names, in one fixed order for both directions.
 */
#include "qorcore/link/messages/KVIRCNaming.h"

IMPLEMENT_SERIAL(KVIRCNaming, KVIRCPacket, 0)

void KVIRCNaming::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_requestFlag, m_secondFlag, m_collection, m_group, m_target);
}
