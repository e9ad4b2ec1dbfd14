/*
 * Streams a measurement answer with its embedded request, and converts its point between length
 * units. The request's scale also serves as the point's scale.
 */
#include "qorcore/link/messages/ZKMeasurementResult.h"

#include "qorcore/link/messages/ZKUnits.h"

IMPLEMENT_SERIAL(ZKMeasurementResult, ZKMessageBase, 0)

ZKMeasurementResult& ZKMeasurementResult::operator=(const ZKRequestMeasurement& request)
{
    m_request = request;
    return *this;
}

void ZKMeasurementResult::Scale(double x)
{
    if (!ZKUnits::CanRescale(m_request.m_unitsScale, x))
        return;
    // The point goes first, because scaling the request overwrites the old scale. From 25.4 to 1,
    // a coordinate of 254 becomes 10.
    m_measuredPoint.Scale(x / m_request.m_unitsScale);
    m_request.Scale(x);
}

void ZKMeasurementResult::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_valid << m_pointName << m_frameFlag;
    } else {
        quint8 version = 0;
        ar >> version >> m_valid >> m_pointName >> m_frameFlag;
    }
    m_request.Serialize(ar);
    m_measuredPoint.Serialize(ar);
    m_measuredFrame.Serialize(ar);
}
