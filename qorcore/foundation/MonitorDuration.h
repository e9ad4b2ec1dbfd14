#pragma once
// Measures the wall-clock time of a section in millisecond ticks from its construction and reports it when
// stopped (or destroyed): to the console and/or a log.
#include <QString>

#include <cstdint>

namespace Qorcore {
class Log;
}

class MonitorDuration
{
public:
    MonitorDuration(int console, Qorcore::Log* log);
    MonitorDuration(const QString& name, int console, Qorcore::Log* log);
    virtual ~MonitorDuration();
    MonitorDuration(const MonitorDuration&) = default;
    MonitorDuration& operator=(const MonitorDuration&) = default;

    void Start();
    void Stop();
    double GetTimeInterval() const;
    QString GetTimeIntervalString() const;
    QString GetReport() const { return m_report; }
    // Milliseconds of the monotonic clock, as a 32-bit count that wraps.
    static std::uint32_t TickCount();

private:
    static void UpdateTimeAdjustInfo();

    QString m_name;
    int m_stopped = 0;
    std::uint32_t m_startTick = 0;
    std::uint32_t m_stopTick = 0;
    std::uint32_t m_duration = 0;
    QString m_report;
    int m_console = 0;
    Qorcore::Log* m_log = nullptr;

    static std::uint32_t TimeIncrement;  // 100-nanosecond units
    static int GotSystemTimeAdjustInfo;
};
