/*
 * Adds the action value to the packet's stored form, behind a version byte of its own.
 */
#include "qorcore/link/messages/KVIRCAction.h"

IMPLEMENT_SERIAL(KVIRCAction, KVIRCPacket, 0)

void KVIRCAction::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_actionValue);
}
