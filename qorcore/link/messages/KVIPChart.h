#pragma once
// A chart between the processes and the host: its data series, the settings of the wiggle run that produced them
// and, for charts of type 504, an image. The meaning of the other fields is the host's; they are carried as they
// are.
#include "platform/CArchive.h"
#include "qorcore/foundation/ImagingSurface.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/WiggleData.h"
#include "qorcore/link/messages/WiggleOptTransport.h"

#include <QString>
#include <memory>

class KVIPChart : public CObject
{
    DECLARE_SERIAL(KVIPChart)
public:
    static constexpr BYTE kVersion = 0;
    static constexpr int kImageChartType = 504;

    KVIPChart();
    ~KVIPChart() override;
    KVIPChart(const KVIPChart&) = delete;
    KVIPChart& operator=(const KVIPChart&) = delete;

    void Serialize(CArchive& ar) override;

    WiggleData& GetData() { return *m_data; }
    QorObArray<WiggleOptTransport>& GetTransports() { return m_transports.Array(); }

    int m_chartType = 0;
    QString m_text1;
    double m_value1 = 0.0;
    double m_value2 = 0.0;
    QString m_text2;
    int m_int = 0;
    CImage m_image; // stored only with charts of type 504

private:
    std::unique_ptr<WiggleData> m_data;
    QorObHolder<WiggleOptTransport> m_transports;
};
