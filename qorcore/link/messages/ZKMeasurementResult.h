#pragma once
// The host's answer to a measurement request: whether it succeeded, the measured point and frame, and the request
// it answers (embedded in full).
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/math/Vector.h"

#include <QString>

class ZKMeasurementResult : public ZKMessageBase
{
    DECLARE_SERIAL(ZKMeasurementResult)
public:
    ZKMeasurementResult() = default;
    // A result for that request; the other fields keep their defaults.
    explicit ZKMeasurementResult(const ZKRequestMeasurement& request) : m_request(request) {}
    ZKMeasurementResult(const ZKMeasurementResult& other) = default;
    ZKMeasurementResult& operator=(const ZKMeasurementResult& other) = default;
    // Copies the request into the embedded one and leaves the other fields as they are.
    ZKMeasurementResult& operator=(const ZKRequestMeasurement& request);

    // Converts the measured point to units of scale x and scales the embedded request to x. The measured frame
    // is left as it is.
    void Scale(double x);

    void Serialize(CArchive& ar) override;

    bool m_valid = false;
    QString m_pointName;
    bool m_frameFlag = false;
    ZKRequestMeasurement m_request;
    Vector m_measuredPoint;
    Transform m_measuredFrame;
};
