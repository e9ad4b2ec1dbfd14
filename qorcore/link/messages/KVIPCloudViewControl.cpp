/*
 * Stores and loads the view control's fields in one order. The option comes last, so a version-0
 * record simply ends before it.
 */
#include "qorcore/link/messages/KVIPCloudViewControl.h"

IMPLEMENT_SERIAL(KVIPCloudViewControl, CObject, 0)

void KVIPCloudViewControl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_control << m_text << m_value << m_option;
        return;
    }
    quint8 version = 0;
    ar >> version >> m_control >> m_text >> m_value;
    if (version >= 1)
        ar >> m_option;
}
