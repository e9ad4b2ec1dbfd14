/*
 * Stores the theodolite's command and its name after the base levels.
 */
#include "qorcore/link/messages/KVIRCActionTheodolite.h"

IMPLEMENT_SERIAL(KVIRCActionTheodolite, KVIRCAction, 0)

void KVIRCActionTheodolite::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_action, m_actionName);
    // A version 0 packet has no argument, so the member keeps its value, -1 in a new object.
    if (version >= 1)
        MessageFieldIO::Values(ar, m_actionIntValue);
}
