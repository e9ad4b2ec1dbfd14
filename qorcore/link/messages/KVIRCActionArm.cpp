/*
 * Appends the arm's command code after the base levels, which must come first.
 */
#include "qorcore/link/messages/KVIRCActionArm.h"

IMPLEMENT_SERIAL(KVIRCActionArm, KVIRCAction, 0)

void KVIRCActionArm::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_armAction);
}
