/*
 * Stores the busy flag as a 32-bit integer after the base packet.
 */
#include "qorcore/link/KVIRCBusy.h"

IMPLEMENT_SERIAL(KVIRCBusy, KVIRCPacket, 0)

void KVIRCBusy::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFields::Version(ar, kVersion);
    MessageFields::BoolAsInt32(ar, m_busy);
}
