#pragma once
// Points in time as 64-bit seconds since 1970 (UTC) and spans between them; broken-down fields and formats are in
// local time, as the class library's time class gives them.
#include <QString>
#include <cstdint>

class CArchive;

class CTimeSpan
{
public:
    constexpr CTimeSpan() = default;
    constexpr explicit CTimeSpan(std::int64_t seconds) : m_span(seconds) {}
    constexpr CTimeSpan(std::int64_t days, int hours, int minutes, int seconds)
        : m_span(((days * 24 + hours) * 60 + minutes) * 60 + seconds) {}
    constexpr std::int64_t GetTimeSpan() const { return m_span; }
    constexpr std::int64_t GetDays() const { return m_span / 86400; }
    constexpr std::int64_t GetTotalHours() const { return m_span / 3600; }
    constexpr std::int64_t GetTotalMinutes() const { return m_span / 60; }
    constexpr std::int64_t GetTotalSeconds() const { return m_span; }
    constexpr int GetHours() const { return int(GetTotalHours() - GetDays() * 24); }
    constexpr int GetMinutes() const { return int(GetTotalMinutes() - GetTotalHours() * 60); }
    constexpr int GetSeconds() const { return int(GetTotalSeconds() - GetTotalMinutes() * 60); }
    constexpr auto operator<=>(const CTimeSpan&) const = default;
    constexpr CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    constexpr CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }

private:
    std::int64_t m_span = 0;
};

class CTime
{
public:
    constexpr CTime() = default;
    constexpr explicit CTime(std::int64_t seconds) : m_time(seconds) {}
    // From local-time fields (month 1-12, day 1-31); DST is left to the system (-1).
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

    static CTime GetCurrentTime();
    constexpr std::int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;
    // strftime-style format in local time, e.g. "%Y.%m.%d_%H.%M.%S".
    QString Format(const QString& format) const;
    QString FormatGmt(const QString& format) const;

    constexpr auto operator<=>(const CTime&) const = default;
    constexpr CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    constexpr CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    constexpr CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }

    // Stored as the 64-bit seconds.
    void Serialize(CArchive& ar);

private:
    struct tm Local() const;
    std::int64_t m_time = 0;
};
