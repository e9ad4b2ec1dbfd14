/*
 * Stores and loads two strings behind a version byte, in the same order in both directions.
 */
#include "qorcore/link/messages/KVIPInstConfigurationControl.h"

IMPLEMENT_SERIAL(KVIPInstConfigurationControl, CObject, 0)

void KVIPInstConfigurationControl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_first;
        ar << m_second;
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_first;
    ar >> m_second;
}
