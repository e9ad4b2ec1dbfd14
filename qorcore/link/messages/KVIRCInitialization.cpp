/*
 * Stores and assigns the two capability values.
 */
#include "qorcore/link/messages/KVIRCInitialization.h"

IMPLEMENT_SERIAL(KVIRCInitialization, KVIRCPacket, 0)

KVIRCInitialization& KVIRCInitialization::operator=(const KVIRCInitialization& other)
{
    // The members are copied by hand, so a new field must be added here as well as in Serialize,
    // or assignment drops it.
    KVIRCPacket::operator=(other);
    m_firstCapability = other.m_firstCapability;
    m_secondCapability = other.m_secondCapability;
    return *this;
}

void KVIRCInitialization::Serialize(CArchive& ar)
{
    KVIRCPacket::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_firstCapability, m_secondCapability);
}
