/*
 * Stores and loads measurements and the messages built around them; the same statements serve both
 * directions, so the order of the calls is the stream layout. A version byte leads each message,
 * and fields added by a later version are read or written only behind a version test. Weather,
 * measured values and texts then go through their own serializers.
 */
#include "qorcore/link/messages/KVIPMeasurement.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPMeasurement, CObject, 0)
IMPLEMENT_SERIAL(KVIPAuxDataWhammy, KVIPMeasurement, 0)
IMPLEMENT_SERIAL(KVIPMeasureSinglePointThere, CObject, 0)
IMPLEMENT_SERIAL(KVIPCaptureAnotherInstsMeasurements, CObject, 0)
IMPLEMENT_SERIAL(KVIPUpdate, CObject, 0)
IMPLEMENT_SERIAL(KVIPWeatherWrap, CObject, 0)

KVIPMeasurement& KVIPMeasurement::operator=(const KVIPMeasurement& other)
{
    // Assigning a measurement to itself is skipped, so neither list is replaced from itself.
    if (&other != this) {
        m_weather = other.m_weather;
        m_value1 = other.m_value1;
        m_value2 = other.m_value2;
        m_strings.Copy(other.m_strings);
        m_text1 = other.m_text1;
        m_text2 = other.m_text2;
        m_text3 = other.m_text3;
        m_int = other.m_int;
        // The list clones each value through the family's virtual assignment, so every copy keeps its kind.
        m_measData = other.m_measData;
    }
    return *this;
}

void KVIPMeasurement::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_value1, m_text1, m_text2);
    // Each test stands alone: a version 1 stream brings m_value2 but neither m_text3 nor m_int,
    // which keep the values they had before loading.
    if (version >= 1)
        Values(ar, m_value2);
    if (version >= 2)
        Values(ar, m_text3);
    if (version >= 3)
        Values(ar, m_int);
    m_weather.Serialize(ar);
    m_measData.SerializeObArray(ar);
    m_strings.Serialize(ar);
}

void KVIPAuxDataWhammy::Serialize(CArchive& ar)
{
    // The base part goes first with its own version byte, so a stored object holds two: 3 at the
    // front and this class's 0 at the end.
    KVIPMeasurement::Serialize(ar);
    Version(ar, kVersion);
}

void KVIPMeasureSinglePointThere::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_measurement.Serialize(ar);
}

void KVIPCaptureAnotherInstsMeasurements::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name, m_value1, m_value2, m_value3);
    m_measurement.Serialize(ar);
}

void KVIPUpdate::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_value1, m_value2);
    // A version 0 stream goes straight from m_value2 to the measured values.
    if (version >= 1) {
        m_weather.Serialize(ar);
        m_strings.Serialize(ar);
    }
    m_measData.SerializeObArray(ar);
}

void KVIPWeatherWrap::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_weather.Serialize(ar);
    Values(ar, m_value1, m_value2);
}
