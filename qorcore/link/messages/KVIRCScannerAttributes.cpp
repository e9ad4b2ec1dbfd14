/*
 * Moves the shared fields in two halves without a version byte; the calling device writes its own
 * ahead of them.
 */
#include "qorcore/link/messages/KVIRCScannerAttributes.h"

#include "qorcore/link/messages/MessageFieldIO.h"

void KVIRCScannerAttributes::SerializeScanner(CArchive& ar)
{
    MessageFieldIO::Values(ar, m_hasScanner, m_needsScannerMeasButton);
}

void KVIRCScannerAttributes::SerializeModeButtonsAndProbe(CArchive& ar)
{
    MessageFieldIO::Values(ar, m_activeMeasMode, m_buttonFunctions, m_probeDiaInches);
}
