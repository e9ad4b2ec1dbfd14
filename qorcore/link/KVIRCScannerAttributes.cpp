/*
 * Serializes the scanner fields in two separate groups with no version byte, so any version check
 * is up to the caller.
 */
#include "qorcore/link/KVIRCScannerAttributes.h"

#include "qorcore/link/MessageFields.h"

void KVIRCScannerAttributes::SerializeScanner(CArchive& ar)
{
    MessageFields::Values(ar, m_hasScanner, m_needsScannerMeasButton);
}

void KVIRCScannerAttributes::SerializeModeButtonsAndProbe(CArchive& ar)
{
    MessageFields::Values(ar, m_activeMeasMode, m_buttonFunctions, m_probeDiaInches);
}
