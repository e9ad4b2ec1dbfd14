/*
 * Stores and loads a name, a mirror value, a scale and two frames behind a version byte.
 */
#include "qorcore/link/messages/KVIPInstBaseAndWorking.h"

IMPLEMENT_SERIAL(KVIPInstBaseAndWorking, CObject, 0)

void KVIPInstBaseAndWorking::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_instrumentName;
        ar << m_mirror;
        ar << m_scale;
        m_instrumentFrame.Serialize(ar);
        m_workingFrame.Serialize(ar);
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_instrumentName;
    ar >> m_mirror;
    // In a version 0 archive the instrument frame follows the mirror value directly.
    if (version >= 1)
        ar >> m_scale;
    m_instrumentFrame.Serialize(ar);
    m_workingFrame.Serialize(ar);
}
