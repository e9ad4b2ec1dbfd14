/*
 * Moves the show command through an archive behind a version byte that loading doesn't evaluate.
 */
#include "qorcore/link/messages/KVIPWindowState.h"

IMPLEMENT_SERIAL(KVIPWindowState, CObject, 0)

void KVIPWindowState::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_showCommand;
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_showCommand;
}
