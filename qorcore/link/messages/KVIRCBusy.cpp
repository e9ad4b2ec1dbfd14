/*
 * Stores the busy flag as a 32-bit integer behind the packet level.
 */
#include "qorcore/link/messages/KVIRCBusy.h"

IMPLEMENT_SERIAL(KVIRCBusy, KVIRCPacket, 0)

void KVIRCBusy::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Int32Bool(ar, m_busy);
}
