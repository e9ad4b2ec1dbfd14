/*
 * Stores and loads two strings and a string list behind a version byte, the list last in both
 * directions.
 */
#include "qorcore/link/messages/KVIPInstReportItem.h"

IMPLEMENT_SERIAL(KVIPInstReportItem, CObject, 0)

void KVIPInstReportItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        ar << m_first;
        ar << m_second;
        m_items.Serialize(ar);
        return;
    }
    quint8 version = 0;
    ar >> version;
    ar >> m_first;
    ar >> m_second;
    m_items.Serialize(ar);
}
