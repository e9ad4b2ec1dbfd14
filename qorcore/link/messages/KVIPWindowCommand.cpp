/*
 * Stores version, command and window in that order, and loads them in the same order and widths.
 */
#include "qorcore/link/messages/KVIPWindowCommand.h"

IMPLEMENT_SERIAL(KVIPWindowCommand, CObject, 0)

void KVIPWindowCommand::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_command << m_window;
        return;
    }
    BYTE version = 0;
    ar >> version >> m_command >> m_window;
}
