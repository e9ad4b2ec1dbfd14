/*
 * Stores and loads the version, the name and then the item list, which serializes itself in both
 * directions.
 */
#include "qorcore/link/messages/KVIPHardwareConnected.h"

IMPLEMENT_SERIAL(KVIPHardwareConnected, CObject, 0)

void KVIPHardwareConnected::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_name;
        m_items.Serialize(ar);
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_name;
    m_items.Serialize(ar);
}
