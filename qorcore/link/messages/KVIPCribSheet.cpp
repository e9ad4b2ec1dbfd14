/*
 * Streams the crib-sheet messages through helpers that serve both directions, so each field order
 * is written once. The sheet embeds its target and mode by calling their Serialize directly, and
 * each of those puts its own version ahead of its fields.
 */
#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPGroupTarget, CObject, 0)
IMPLEMENT_SERIAL(KVIPSetMeasMode, CObject, 0)
IMPLEMENT_SERIAL(KVIPCribSheet, CObject, 0)
IMPLEMENT_SERIAL(KVIPOnMeasDone, CObject, 0)

void KVIPGroupTarget::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_groupName, m_targetName);
    // A version-0 target ends after the two names; loading one leaves m_collectionName as it was.
    if (version >= 1)
        Values(ar, m_collectionName);
}

void KVIPSetMeasMode::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_modeName, m_result, m_message);
}

void KVIPCribSheet::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value, m_firstId, m_secondId);
    m_target.Serialize(ar);
    m_measMode.Serialize(ar);
    m_strings.Serialize(ar);
    Values(ar, m_lastValue, m_double);
}

void KVIPOnMeasDone::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_firstId, m_status, m_secondId);
}
