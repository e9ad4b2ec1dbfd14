/*
 * Streams a measurement request and rescales its frame; the joint values are not touched by
 * scaling.
 */
#include "qorcore/link/messages/ZKRequestMeasurement.h"

#include "qorcore/link/messages/ZKUnits.h"

IMPLEMENT_SERIAL(ZKRequestMeasurement, ZKMessageBase, 0)

void ZKRequestMeasurement::Scale(double x)
{
    if (!ZKUnits::CanRescale(m_unitsScale, x))
        return;
    // The factor needs the old scale, so m_unitsScale changes afterwards. From 1 to 25.4, a
    // translation of 2 becomes 50.8.
    m_requestedFrame.Scale(x / m_unitsScale);
    m_unitsScale = x;
}

void ZKRequestMeasurement::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_calibrationId << m_toolId << m_poseIndex << m_unitsScale;
    } else {
        quint8 version = 0;
        ar >> version >> m_calibrationId >> m_toolId >> m_poseIndex >> m_unitsScale;
    }
    m_requestedFrame.Serialize(ar);
    m_jointValues.Serialize(ar);
}
