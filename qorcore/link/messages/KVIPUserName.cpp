/*
 * Stores the client's name after a zero version byte and loads both in that order.
 */
#include "qorcore/link/messages/KVIPUserName.h"

IMPLEMENT_SERIAL(KVIPUserName, CObject, 0)

void KVIPUserName::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_name;
    } else {
        quint8 version = 0;
        ar >> version >> m_name;
    }
}
