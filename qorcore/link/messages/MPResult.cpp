/*
 * Stores and loads a command's completion report and names its status.
 */
#include "qorcore/link/messages/MPResult.h"

IMPLEMENT_SERIAL(MPResult, CObject, 0)

QString MPResult::GetStatusText() const
{
    switch (m_status) {
    case Undone: return QStringLiteral("Undone");
    case Success: return QStringLiteral("Success");
    case Failure: return QStringLiteral("Failure");
    case PartialSuccess: return QStringLiteral("Partial Success");
    // Serialize loads m_status as a plain integer, so 1 or another value outside the enum can
    // arrive here.
    default: return {};
    }
}

void MPResult::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_value << m_status << m_id;
    } else {
        quint8 version = 0;
        ar >> version >> m_value >> m_status >> m_id;
    }
}
