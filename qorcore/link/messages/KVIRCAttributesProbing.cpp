/*
 * Stores the shared capabilities in two halves with the streaming flag between them, and assigns
 * from a base reference.
 */
#include "qorcore/link/messages/KVIRCAttributesProbing.h"

IMPLEMENT_SERIAL(KVIRCAttributesProbing, KVIRCAttributes, 0)

KVIRCAttributesProbing& KVIRCAttributesProbing::operator=(const KVIRCAttributes& other)
{
    // When other is of a different class, m_canStreamPts and the scanner fields keep their old
    // values.
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCAttributesProbing::Serialize(CArchive& ar)
{
    KVIRCAttributes::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    SerializeScanner(ar);
    MessageFieldIO::Values(ar, m_canStreamPts);
    SerializeModeButtonsAndProbe(ar);
}
