/*
 * Serializes a tracker action after its base fields; fields added by later versions follow in
 * version order.
 */
#include "qorcore/link/KVIRCActionTracker.h"

IMPLEMENT_SERIAL(KVIRCActionTracker, KVIRCAction, 0)

void KVIRCActionTracker::Serialize(CArchive& ar)
{
    KVIRCAction::Serialize(ar);
    const quint8 version = MessageFields::Version(ar, kVersion);
    MessageFields::Values(ar, m_tkrAction, m_tkrActionName);
    // A stored version 2 loads the first double, the first bool and the int, and leaves the rest
    // untouched.
    if (version >= 1)
        MessageFields::Values(ar, m_tkrActionDoubleValue, m_tkrActionBoolValue);
    if (version >= 2)
        MessageFields::Value(ar, m_tkrActionIntValue);
    if (version >= 3)
        MessageFields::Value(ar, m_tkrActionStringValue);
    if (version >= 4)
        MessageFields::Value(ar, m_tkrActionDouble2Value);
    if (version >= 5)
        MessageFields::Value(ar, m_tkrActionBool2Value);
}
