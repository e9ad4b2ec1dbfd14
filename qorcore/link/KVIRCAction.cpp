/*
 * Stores the base packet first, then its own version byte and value.
 */
#include "qorcore/link/KVIRCAction.h"

IMPLEMENT_SERIAL(KVIRCAction, KVIRCPacket, 0)

void KVIRCAction::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFields::Version(ar, kVersion);
    MessageFields::Value(ar, m_actionValue);
}
