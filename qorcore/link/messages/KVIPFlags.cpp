/*
 * Stores and loads a version byte and two 32-bit values, in the same order both ways.
 */
#include "qorcore/link/messages/KVIPFlags.h"

IMPLEMENT_SERIAL(KVIPFlags, CObject, 0)

void KVIPFlags::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_flag;
        ar << m_value;
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_flag;
    ar >> m_value;
}
