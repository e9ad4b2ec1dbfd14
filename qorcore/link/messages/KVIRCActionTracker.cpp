/*
 * Moves a tracker command through the archive in the order its fields were added, so that older
 * packets can still be read.
 */
#include "qorcore/link/messages/KVIRCActionTracker.h"

IMPLEMENT_SERIAL(KVIRCActionTracker, KVIRCAction, 0)

void KVIRCActionTracker::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_tkrAction, m_tkrActionName);
    // A version 2 packet, for example, fills the first double, the first flag and the integer, and
    // leaves the text, the second double and the second flag unchanged.
    if (version >= 1)
        MessageFieldIO::Values(ar, m_tkrActionDoubleValue, m_tkrActionBoolValue);
    if (version >= 2)
        MessageFieldIO::Values(ar, m_tkrActionIntValue);
    if (version >= 3)
        MessageFieldIO::Values(ar, m_tkrActionStringValue);
    if (version >= 4)
        MessageFieldIO::Values(ar, m_tkrActionDouble2Value);
    if (version >= 5)
        MessageFieldIO::Values(ar, m_tkrActionBool2Value);
}
