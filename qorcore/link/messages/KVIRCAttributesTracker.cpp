/*
 * Stores a tracker's capabilities in the order they were added, and assigns from a base reference.
 */
#include "qorcore/link/messages/KVIRCAttributesTracker.h"

IMPLEMENT_SERIAL(KVIRCAttributesTracker, KVIRCAttributes, 0)

KVIRCAttributesTracker& KVIRCAttributesTracker::operator=(const KVIRCAttributes& other)
{
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCAttributesTracker::Serialize(CArchive& ar)
{
    KVIRCAttributes::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_hasCamera);
    if (version >= 1)
        MessageFieldIO::Values(ar, m_hasHome);
    if (version >= 2)
        MessageFieldIO::Values(ar, m_canScan);
    if (version >= 3)
        MessageFieldIO::Values(ar, m_hasSensorBattery, m_hasControllerBattery);
    // The four items are written in place without a count, so changing kItemCount changes the
    // stored form. Each item brings a version byte of its own, separate from the tracker's.
    if (version >= 4)
        for (KVIRCAttributeItem& item : m_items)
            item.Serialize(ar);
    if (version >= 5)
        MessageFieldIO::Values(ar, m_activeTargetIs6D);
}
