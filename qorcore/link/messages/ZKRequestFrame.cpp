/*
 * Streams a frame with its units scale and converts it between scales.
 */
#include "qorcore/link/messages/ZKRequestFrame.h"

#include "qorcore/link/messages/ZKUnits.h"

IMPLEMENT_SERIAL(ZKRequestFrame, ZKMessageBase, 0)

void ZKRequestFrame::Scale(double x)
{
    if (!ZKUnits::CanRescale(m_unitsScale, x))
        return;
    // From 25.4 to 1 the factor is 1 / 25.4, so a translation of 50.8 becomes 2.
    m_frame.Scale(x / m_unitsScale);
    m_unitsScale = x;
}

void ZKRequestFrame::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_unitsScale;
    } else {
        quint8 version = 0;
        ar >> version >> m_unitsScale;
    }
    m_frame.Serialize(ar);
}
