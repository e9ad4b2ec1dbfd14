/*
 * Appends its own version byte and the probing action to the KVIRCAction fields.
 */
#include "qorcore/link/KVIRCActionProbing.h"

IMPLEMENT_SERIAL(KVIRCActionProbing, KVIRCAction, 0)

void KVIRCActionProbing::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    MessageFields::Version(ar, kVersion);
    MessageFields::Value(ar, m_probingAction);
}
