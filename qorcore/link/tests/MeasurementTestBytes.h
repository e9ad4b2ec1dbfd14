#pragma once
// Byte fixtures shared by the measurement message tests, written out by hand: a fixed time stamp, the stored
// form of the measurement-data base around it, a filled weather record and class tags of the object stream.
#include "ArchiveBytes.h"
#include "LinkTestUtil.h"

#include "platform/CTime.h"
#include "qorcore/math/WeatherMan.h"

#include <QByteArray>
#include <cstring>
#include <functional>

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

// The tag that introduces the first object of a class in a stream (schema 0).
inline QByteArray newClass(const char* name)
{
    const auto n = char(std::strlen(name));
    return hex("ffff 0000") + QByteArray(1, n) + hex("00") + QByteArray(name);
}

// Reads bytes that must be refused: true when the read ended in the archive exception.
inline bool refused(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    try {
        TestBytes::LoadDamaged(bytes, read);
    } catch (const CArchiveException&) {
        return true;
    }
    return false;
}
inline bool refused(const QByteArray& bytes, CObject& object)
{
    return refused(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

} // namespace meastest
