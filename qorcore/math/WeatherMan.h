#pragma once
// Air temperature (degrees Fahrenheit), pressure (inches of mercury) and relative humidity (percent) at the
// time of a measurement, each with its own valid flag.
#include "platform/CObject.h"
#include "platform/CTime.h"

#include <QString>

class WeatherMan : public CObject
{
    DECLARE_SERIAL(WeatherMan)

public:
    enum ValidFlags : BYTE { TemperatureValid = 1, PressureValid = 2, HumidityValid = 4 };

    // Time-stamped now, nothing valid.
    WeatherMan();
    WeatherMan(const WeatherMan& other);
    WeatherMan& operator=(const WeatherMan& other);
    ~WeatherMan() override = default;

    void Serialize(CArchive& ar) override;

    void SetTemperature(float fahrenheit);
    void SetPressure(float inchesOfMercury);
    void SetHumidity(float percent);
    bool GetTemperature(double& fahrenheit) const;
    bool GetPressure(double& inchesOfMercury) const;
    bool GetHumidity(double& percent) const;
    int ValidTemperature() const { return m_valid & TemperatureValid; }
    int ValidPressure() const { return m_valid & PressureValid; }
    int ValidHumidity() const { return m_valid & HumidityValid; }
    int AnyValid() const { return m_valid & (TemperatureValid | PressureValid | HumidityValid); }
    void InvalidateAll() { m_valid = 0; }
    void SetTemperatureValid(bool valid = true) { SetFlag(TemperatureValid, valid); }
    void SetPressureValid(bool valid = true) { SetFlag(PressureValid, valid); }
    void SetHumidityValid(bool valid = true) { SetFlag(HumidityValid, valid); }

    const CTime& GetTimeStamp() const { return m_time; }
    void SetTimeStamp(const CTime& time) { m_time = time; }

    // "68.00 F,29.92 in Hg,45.0 %RH" with the valid readings only; false when none is valid.
    bool GetSummaryEnglish(QString& out) const;
    // No metric summary exists: always false, out untouched.
    bool GetSummaryMetric(QString& out) const;

private:
    void SetFlag(BYTE flag, bool on);

    float m_temperature = 0.0f;
    float m_pressure = 0.0f;
    float m_humidity = 0.0f;
    CTime m_time;
    BYTE m_valid = 0;
};
