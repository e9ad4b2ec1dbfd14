/*
 * Stores a version byte and seven 32-bit integers, and loads them back.
 */
#include "qorcore/link/messages/KVIPWindowPos.h"

IMPLEMENT_SERIAL(KVIPWindowPos, CObject, 0)

void KVIPWindowPos::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_zOrder;
        ar << m_x;
        ar << m_y;
        ar << m_width;
        ar << m_height;
        ar << m_flags;
        ar << m_rightAlign;
        return;
    }
    quint8 version = 0;
    ar >> version;
    // The fields carry no tags, so this order must match the storing branch exactly.
    ar >> m_zOrder;
    ar >> m_x;
    ar >> m_y;
    ar >> m_width;
    ar >> m_height;
    ar >> m_flags;
    ar >> m_rightAlign;
}
