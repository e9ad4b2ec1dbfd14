/*
 * Stores the check text behind a version byte, which loading reads to reach the text.
 */
#include "qorcore/link/messages/KVIPOpCheck.h"

IMPLEMENT_SERIAL(KVIPOpCheck, CObject, 0)

void KVIPOpCheck::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_check;
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_check;
}
