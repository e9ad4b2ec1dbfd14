/*
 * Adds the battery flag to the stored attribute lists, and assigns from a base reference.
 */
#include "qorcore/link/messages/KVIRCAttributesTheodolite.h"

IMPLEMENT_SERIAL(KVIRCAttributesTheodolite, KVIRCAttributes, 0)

KVIRCAttributesTheodolite& KVIRCAttributesTheodolite::operator=(const KVIRCAttributes& other)
{
    // When other is a different kind of attributes, the battery flag keeps its old value.
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCAttributesTheodolite::Serialize(CArchive& ar)
{
    KVIRCAttributes::Serialize(ar);
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    if (version >= 1)
        MessageFieldIO::Values(ar, m_hasSensorBattery);
}
