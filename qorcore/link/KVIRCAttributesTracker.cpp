/*
 * Serializes tracker attributes after the base attributes, under a version byte of their own that
 * gates the later fields.
 */
#include "qorcore/link/KVIRCAttributesTracker.h"

IMPLEMENT_SERIAL(KVIRCAttributesTracker, KVIRCAttributes, 0)

KVIRCAttributesTracker& KVIRCAttributesTracker::operator=(const KVIRCAttributes& other)
{
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCAttributesTracker::Serialize(CArchive& ar)
{
    KVIRCAttributes::Serialize(ar);
    const quint8 version = MessageFields::Version(ar, kVersion);
    MessageFields::Value(ar, m_hasCamera);
    if (version >= 1)
        MessageFields::Value(ar, m_hasHome);
    if (version >= 2)
        MessageFields::Value(ar, m_canScan);
    if (version >= 3)
        MessageFields::Values(ar, m_hasSensorBattery, m_hasControllerBattery);
    // No item count is stored, so sender and receiver must hold the same number of items or the
    // following fields shift.
    if (version >= 4)
        for (KVIRCAttributeItem& item : m_items)
            item.Serialize(ar);
    if (version >= 5)
        MessageFields::Value(ar, m_activeTargetIs6D);
}
