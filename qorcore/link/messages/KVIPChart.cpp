/*
 * Stores and loads a chart in one fixed field order, with the data series and the transports
 * following the header. The chart type is part of that header, so that by the end both directions
 * know whether an image follows.
 */
#include "qorcore/link/messages/KVIPChart.h"

#include "qorcore/foundation/Imaging.h"

IMPLEMENT_SERIAL(KVIPChart, CObject, 0)

KVIPChart::KVIPChart() : m_data(std::make_unique<WiggleData>()) {}

KVIPChart::~KVIPChart() = default;

void KVIPChart::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_chartType << m_text1 << m_value1 << m_value2 << m_text2 << m_int;
    } else {
        BYTE version = 0;
        ar >> version >> m_chartType >> m_text1 >> m_value1 >> m_value2 >> m_text2 >> m_int;
    }
    m_data->Serialize(ar);
    m_transports.Array().SerializeObArray(ar);
    if (m_chartType == kImageChartType)
        QorImageHelper::SerializeCImage(ar, m_image, QorImageHelper::JPEG);
}
