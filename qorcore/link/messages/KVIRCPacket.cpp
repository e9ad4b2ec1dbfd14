/*
 * Moves the root version byte that derived packets build on.
 */
#include "qorcore/link/messages/KVIRCPacket.h"

IMPLEMENT_SERIAL(KVIRCPacket, CObject, 0)

void KVIRCPacket::Serialize(CArchive& ar)
{
    MessageFieldIO::Version(ar, kVersion);
}
