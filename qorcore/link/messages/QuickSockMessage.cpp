/*
 * Stores version byte 0, then the text; loading ignores the value of the version.
 */
#include "qorcore/link/messages/QuickSockMessage.h"

IMPLEMENT_SERIAL(QuickSockMessage, CObject, 0)

void QuickSockMessage::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_text;
    } else {
        quint8 version = 0;
        ar >> version >> m_text;
    }
}
