/*
 * Stores the arm's shared capabilities after the attribute lists, and assigns from a base
 * reference.
 */
#include "qorcore/link/messages/KVIRCAttributesArm.h"

IMPLEMENT_SERIAL(KVIRCAttributesArm, KVIRCAttributes, 0)

KVIRCAttributesArm& KVIRCAttributesArm::operator=(const KVIRCAttributes& other)
{
    AssignFromBase(*this, other);
    return *this;
}

void KVIRCAttributesArm::Serialize(CArchive& ar)
{
    KVIRCAttributes::Serialize(ar);
    MessageFieldIO::Version(ar, kVersion);
    // The two halves follow each other directly here, unlike in the probing device.
    SerializeScanner(ar);
    SerializeModeButtonsAndProbe(ar);
}
