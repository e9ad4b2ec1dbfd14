/*
 * Holds three weather readings, a time stamp and a bit mask telling which readings count. Setting
 * a reading stores the number and raises its bit; reading it back succeeds only while that bit is
 * set, and otherwise leaves the caller's variable untouched. Clearing a bit keeps the stored
 * number, so raising it again brings the old value back. New readings do not move the time stamp.
 */
#include "qorcore/math/WeatherMan.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"

IMPLEMENT_SERIAL(WeatherMan, CObject, 0)

WeatherMan::WeatherMan() : m_time(CTime::GetCurrentTime()) {}

WeatherMan::WeatherMan(const WeatherMan& other) : CObject()
{
    *this = other;
}

WeatherMan& WeatherMan::operator=(const WeatherMan& other)
{
    m_temperature = other.m_temperature;
    m_pressure = other.m_pressure;
    m_humidity = other.m_humidity;
    m_time = other.m_time;
    m_valid = other.m_valid;
    return *this;
}

void WeatherMan::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << m_temperature << m_pressure << m_humidity;
        m_time.Serialize(ar);
        ar << m_valid;
    } else {
        // The version byte is read only to step past it; the fields follow in the order they were
        // stored.
        BYTE version = 0;
        ar >> version >> m_temperature >> m_pressure >> m_humidity;
        m_time.Serialize(ar);
        ar >> m_valid;
    }
}

void WeatherMan::SetFlag(BYTE flag, bool on)
{
    // With all three bits set the mask is 7; switching humidity (4) off leaves 3, the other two.
    if (on)
        m_valid |= flag;
    else
        m_valid &= BYTE(~flag);
}

void WeatherMan::SetTemperature(float fahrenheit)
{
    m_temperature = fahrenheit;
    m_valid |= TemperatureValid;
}

void WeatherMan::SetPressure(float inchesOfMercury)
{
    m_pressure = inchesOfMercury;
    m_valid |= PressureValid;
}

void WeatherMan::SetHumidity(float percent)
{
    m_humidity = percent;
    m_valid |= HumidityValid;
}

bool WeatherMan::GetTemperature(double& fahrenheit) const
{
    if (!ValidTemperature())
        return false;
    fahrenheit = m_temperature;
    return true;
}

bool WeatherMan::GetPressure(double& inchesOfMercury) const
{
    if (!ValidPressure())
        return false;
    inchesOfMercury = m_pressure;
    return true;
}

bool WeatherMan::GetHumidity(double& percent) const
{
    if (!ValidHumidity())
        return false;
    percent = m_humidity;
    return true;
}

bool WeatherMan::GetSummaryEnglish(QString& out) const
{
    if (!AnyValid())
        return false;
    QString text;
    if (ValidTemperature())
        text += QorFormat(QStringLiteral("%.2f F,"), double(m_temperature));
    if (ValidPressure())
        text += QorFormat(QStringLiteral("%.2f in Hg,"), double(m_pressure));
    if (ValidHumidity())
        text += QorFormat(QStringLiteral("%.1f %%RH,"), double(m_humidity));
    // Each part ends in a comma and at least one was added, so this removes only the last comma.
    text.chop(1);
    out = text;
    return true;
}

bool WeatherMan::GetSummaryMetric(QString&) const
{
    return false;
}
