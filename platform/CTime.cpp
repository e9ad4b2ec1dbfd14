/*
 * Converts between 64-bit seconds and calendar fields through the C library, in local time except
 * for FormatGmt. The field getters and Format go through Local, which converts afresh on each
 * call, while both formats share formatTm.
 */
#include "platform/CTime.h"
#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <ctime>

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    struct tm t = {};
    // The C structure counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = dst;
    // Fields out of range are carried over by mktime rather than refused: 30 February 2023 becomes
    // 2 March.
    const time_t value = mktime(&t);
    if (value == time_t(-1))
        AfxThrowInvalidArgException();
    m_time = value;
}

CTime CTime::GetCurrentTime()
{
    return CTime(std::int64_t(::time(nullptr)));
}

struct tm CTime::Local() const
{
    struct tm t = {};
    const time_t value = time_t(m_time);
    // The conversion fails when the year does not fit the int field.
    if (!localtime_r(&value, &t))
        AfxThrowInvalidArgException();
    return t;
}

int CTime::GetYear() const { return Local().tm_year + 1900; }
int CTime::GetMonth() const { return Local().tm_mon + 1; }
int CTime::GetDay() const { return Local().tm_mday; }
int CTime::GetHour() const { return Local().tm_hour; }
int CTime::GetMinute() const { return Local().tm_min; }
int CTime::GetSecond() const { return Local().tm_sec; }
int CTime::GetDayOfWeek() const { return Local().tm_wday + 1; }

namespace {

QString formatTm(const struct tm& t, const QString& format)
{
    if (format.isEmpty())
        return QString();
    const QByteArray f = format.toUtf8();
    // A 10-byte format gets 336 bytes. When the result does not fit, strftime returns 0 and the
    // text comes out empty.
    QByteArray buffer(256 + f.size() * 8, '\0');
    const size_t n = strftime(buffer.data(), size_t(buffer.size()), f.constData(), &t);
    return QString::fromUtf8(buffer.constData(), qsizetype(n));
}

} // namespace

QString CTime::Format(const QString& format) const
{
    return formatTm(Local(), format);
}

QString CTime::FormatGmt(const QString& format) const
{
    struct tm t = {};
    const time_t value = time_t(m_time);
    if (!gmtime_r(&value, &t))
        AfxThrowInvalidArgException();
    return formatTm(t, format);
}

void CTime::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The cast selects the long long operator; std::int64_t can be long, for which the
        // archive's operators are deleted.
        ar << qint64(m_time);
    } else {
        qint64 v = 0;
        ar >> v;
        m_time = v;
    }
}
