#pragma once
// Byte fixtures shared by the measurement message tests, written out by hand: a fixed time stamp, the stored
// form of the measurement-data base around it and a filled weather record.
#include "LinkTestBytes.h"

#include "platform/CTime.h"
#include "qorcore/math/WeatherMan.h"

#include <QByteArray>

namespace meastest {

using linktest::hex;

// The time stamp every fixture carries: 0x0102030405 seconds, as 8 little-endian bytes.
inline CTime stamp()
{
    return CTime(std::int64_t(0x0102030405));
}
inline QByteArray stampBytes()
{
    return hex("05 04 03 02 01 00 00 00");
}

// The measurement-data base at version 2 with the fixed stamp, flag 1 and no probing direction.
inline QByteArray baseBytes()
{
    return hex("02") + stampBytes() + hex("01 00 00");
}

// Weather with 68 degrees F valid, stamped with the fixed time.
inline WeatherMan weather()
{
    WeatherMan w;
    w.SetTemperature(68.0f);
    w.SetTimeStamp(stamp());
    return w;
}
inline QByteArray weatherBytes()
{
    return hex("00 00008842 00000000 00000000") + stampBytes() + hex("01");
}

} // namespace meastest
