// Times as text and time intervals.
#include "qorcore/foundation/StringHelper.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/QorFormat.h"

#include <ctime>

void StringHelper::GetCurrentTimeString(QString& text)
{
    text = CTime::GetCurrentTime().Format(QStringLiteral("%m/%d/%y  %H:%M:%S"));
}

QString StringHelper::GetStringFromCTime(const CTime& time)
{
    if (time.GetTime() < 0)
        AfxThrowInvalidArgException();
    return time.Format(QStringLiteral("%m/%d/%y %H:%M:%S"));
}

bool StringHelper::GetCTimeFromString(const QString& text, CTime& time)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const QByteArray bytes = text.toUtf8();
    // The blank in the format matches any run of white space, so the two blanks written by
    // GetCurrentTimeString are read as well as the single one of GetStringFromCTime.
    const int fields =
        std::sscanf(bytes.constData(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second);
    // The count shows how far the text matched; five fields are a time without seconds. time is
    // written at the very end, so a failure leaves it unchanged.
    if (fields < 5)
        return false;
    if (fields == 5)
        second = 0;
    // Two-digit years pivot at 97: 96 becomes 2096 and 97 becomes 1997. Other years are taken as
    // written.
    if (year >= 0 && year <= 99)
        year += year < 97 ? 2000 : 1900;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59)
        return false;
    std::tm fieldsTm{};
    // std::tm counts years from 1900 and months from 0.
    fieldsTm.tm_year = year - 1900;
    fieldsTm.tm_mon = month - 1;
    fieldsTm.tm_mday = day;
    fieldsTm.tm_hour = hour;
    fieldsTm.tm_min = minute;
    fieldsTm.tm_sec = second;
    // -1 lets mktime find out from the local time zone whether summer time applies; the 0 left by
    // the initializer would claim standard time.
    fieldsTm.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&fieldsTm);
    // Times before 1970 cannot be shown again by GetStringFromCTime, so they count as unrepresentable.
    if (t == static_cast<std::time_t>(-1) || t < 0)
        return false;
    time = CTime(static_cast<std::int64_t>(t));
    return true;
}

QString StringHelper::GetFilenameCompatibleDateAndTime(const CTime& time)
{
    // Dots stand between the time fields instead of ':', and numbers are not padded: 5 March 2024,
    // 09:07:02 gives "2024-3-5_9.7.2".
    return QorFormat(QStringLiteral("%1d-%1d-%1d_%1d.%1d.%1d"), time.GetYear(), time.GetMonth(), time.GetDay(),
                     time.GetHour(), time.GetMinute(), time.GetSecond());
}

void StringHelper::GetTimeIntervalString(double seconds, QString& text)
{
    // The casts cut toward zero, and each unit is taken off the rest before the next is counted.
    // 7384 seconds give 2 hours, rest 184, then 3 minutes, shown as "2 hrs, 3 min"; the last 4
    // seconds are dropped.
    const long long days = static_cast<long long>(seconds / 60 / 60 / 24);
    double rest = seconds - double(days) * 86400;
    const long long hours = static_cast<long long>(rest / 60 / 60);
    rest -= double(hours) * 3600;
    const long long minutes = static_cast<long long>(rest / 60);
    rest -= double(minutes) * 60;
    if (days > 0)
        text = QorFormat(QStringLiteral("%d days, %d hrs"), days, hours);
    else if (hours > 0)
        text = QorFormat(QStringLiteral("%d hrs, %d min"), hours, minutes);
    else if (minutes > 0)
        text = QorFormat(QStringLiteral("%d min, %d sec"), minutes, static_cast<long long>(rest));
    else
        text = QorFormat(QStringLiteral("%.1f sec"), rest);
}
