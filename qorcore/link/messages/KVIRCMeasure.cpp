/*
 * Stores the measuring command with its optional text and flag.
 */
#include "qorcore/link/messages/KVIRCMeasure.h"

IMPLEMENT_SERIAL(KVIRCMeasure, KVIRCPacket, 0)

void KVIRCMeasure::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    // A version 0 packet has neither field, so both keep their values.
    if (version >= 1)
        MessageFieldIO::Values(ar, m_text);
    if (version >= 2)
        MessageFieldIO::Values(ar, m_flag);
}
