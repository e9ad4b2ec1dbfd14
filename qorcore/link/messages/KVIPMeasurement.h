#pragma once
// A measurement as it travels between the host and an instrument interface: identifying texts and values, the
// weather when it was measured, its measured values (objects of the measurement-data family, owned here) and a
// list of texts; and the messages that wrap a measurement for a purpose, the periodic update and the weather.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/math/WeatherMan.h"

#include <QString>

class KVIPMeasurement : public CObject
{
    DECLARE_SERIAL(KVIPMeasurement)
public:
    static constexpr BYTE kVersion = 3;

    KVIPMeasurement() = default;
    KVIPMeasurement(const KVIPMeasurement& other) = default;
    // Copies every field; the measured values become new objects of the source's classes.
    KVIPMeasurement& operator=(const KVIPMeasurement& other);

    // Weather, measured values and texts follow the identifying fields in every version.
    void Serialize(CArchive& ar) override;
    // Deletes every measured value.
    void ClearMeasData() { m_measData.DeleteAll(); }

    // Identifying values and texts, set by the host and carried only.
    qint64 m_value1 = 0;
    QString m_text1;
    QString m_text2;
    qint64 m_value2 = 0; // [since 1]
    QString m_text3;     // [since 2]
    qint32 m_int = 1;    // [since 3]
    WeatherMan m_weather;
    QorObArray<KVIPMeasData> m_measData;
    CStringArray m_strings;
};

// A measurement carrying auxiliary data; it adds only its own version byte.
class KVIPAuxDataWhammy : public KVIPMeasurement
{
    DECLARE_SERIAL(KVIPAuxDataWhammy)
public:
    static constexpr BYTE kVersion = 0;

    KVIPAuxDataWhammy() = default;
    KVIPAuxDataWhammy(const KVIPAuxDataWhammy& other) = default;
    KVIPAuxDataWhammy& operator=(const KVIPAuxDataWhammy& other)
    {
        KVIPMeasurement::operator=(other);
        return *this;
    }

    void Serialize(CArchive& ar) override;
};

// The host asks an interface to measure at the place its measurement describes.
class KVIPMeasureSinglePointThere : public CObject
{
    DECLARE_SERIAL(KVIPMeasureSinglePointThere)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    KVIPMeasurement m_measurement;
};

class KVIPCaptureAnotherInstsMeasurements : public CObject
{
    DECLARE_SERIAL(KVIPCaptureAnotherInstsMeasurements)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    QString m_name;
    qint32 m_value1 = 0;
    qint32 m_value2 = 1;
    qint32 m_value3 = 0;
    KVIPMeasurement m_measurement;
};

class KVIPUpdate : public CObject
{
    DECLARE_SERIAL(KVIPUpdate)
public:
    static constexpr BYTE kVersion = 1;

    void Serialize(CArchive& ar) override;

    qint64 m_value1 = 0;
    qint64 m_value2 = 0;
    WeatherMan m_weather;   // [since 1]
    CStringArray m_strings; // [since 1]
    QorObArray<KVIPMeasData> m_measData;
};

// The weather, sent by the host to an interface.
class KVIPWeatherWrap : public CObject
{
    DECLARE_SERIAL(KVIPWeatherWrap)
public:
    static constexpr BYTE kVersion = 0;

    KVIPWeatherWrap() = default;
    KVIPWeatherWrap(const KVIPWeatherWrap& other) = default;
    KVIPWeatherWrap& operator=(const KVIPWeatherWrap& other) = default;

    void Serialize(CArchive& ar) override;

    WeatherMan m_weather;
    qint32 m_value1 = 1;
    qint32 m_value2 = 0;
};
