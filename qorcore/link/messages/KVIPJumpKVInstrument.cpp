/*
 * Stores and loads an address and port, then three later fields; loading version 0 skips those, so
 * they keep the values the object already had.
 */
#include "qorcore/link/messages/KVIPJumpKVInstrument.h"

IMPLEMENT_SERIAL(KVIPJumpKVInstrument, CObject, 0)

void KVIPJumpKVInstrument::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_hostAddress;
        ar << m_port;
        ar << m_secondText;
        ar << m_value;
        ar << m_jump;
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_hostAddress;
    ar >> m_port;
    if (version >= 1)
        ar >> m_secondText;
    if (version >= 1)
        ar >> m_value;
    if (version >= 1)
        ar >> m_jump;
}
