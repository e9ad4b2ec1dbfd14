/*
 * Stores only a version byte, which derived packets put before their fields.
 */
#include "qorcore/link/KVIRCPacket.h"

IMPLEMENT_SERIAL(KVIRCPacket, CObject, 0)

void KVIRCPacket::Serialize(CArchive& ar)
{
    MessageFields::Version(ar, kVersion);
}
