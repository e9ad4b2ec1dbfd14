/*
 * Moves the mode through an archive behind a version byte, which loading reads but doesn't
 * evaluate.
 */
#include "qorcore/link/messages/KVIPUserInteractionMode.h"

IMPLEMENT_SERIAL(KVIPUserInteractionMode, CObject, 0)

void KVIPUserInteractionMode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_mode;
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_mode;
}
