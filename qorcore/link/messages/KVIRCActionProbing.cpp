/*
 * Appends the probing device's command code after the base levels, which must come first.
 */
#include "qorcore/link/messages/KVIRCActionProbing.h"

IMPLEMENT_SERIAL(KVIRCActionProbing, KVIRCAction, 0)

void KVIRCActionProbing::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_probingAction);
}
