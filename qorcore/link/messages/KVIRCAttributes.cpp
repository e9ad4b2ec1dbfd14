/*
 * Stores both list values ahead of the two lists.
 */
#include "qorcore/link/messages/KVIRCAttributes.h"

IMPLEMENT_SERIAL(KVIRCAttributes, KVIRCPacket, 0)

void KVIRCAttributes::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_firstListValue, m_secondListValue);
    // The lists follow one another directly, so the first must be read before the second.
    m_firstList.SerializeObArray(ar);
    m_secondList.SerializeObArray(ar);
}
