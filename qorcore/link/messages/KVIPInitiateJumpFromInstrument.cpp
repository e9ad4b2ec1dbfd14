/*
 * Stores and loads the jump request as a version byte, three integers and a frame, in the same
 * order both ways because no field names are written.
 */
#include "qorcore/link/messages/KVIPInitiateJumpFromInstrument.h"

IMPLEMENT_SERIAL(KVIPInitiateJumpFromInstrument, CObject, 0)

void KVIPInitiateJumpFromInstrument::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_flag;
        ar << m_instrumentId;
        ar << m_secondFlag;
        m_frame.Serialize(ar);
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_flag;
    ar >> m_instrumentId;
    ar >> m_secondFlag;
    m_frame.Serialize(ar);
}
