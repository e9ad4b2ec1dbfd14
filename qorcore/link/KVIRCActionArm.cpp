/*
 * Appends its own version byte and the arm action to the KVIRCAction fields.
 */
#include "qorcore/link/KVIRCActionArm.h"

IMPLEMENT_SERIAL(KVIRCActionArm, KVIRCAction, 0)

void KVIRCActionArm::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    MessageFields::Version(ar, kVersion);
    MessageFields::Value(ar, m_armAction);
}
