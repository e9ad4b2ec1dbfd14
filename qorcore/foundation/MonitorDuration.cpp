/*
 * Times a section by subtracting two readings of a wrapping 32-bit millisecond count. Construction
 * takes the first reading; Stop, called directly or by the destructor, takes the second, builds
 * the report and offers it to the console and the log. The margin in the report is shared by the
 * whole process and worked out once, during the first Stop.
 */
#include "qorcore/foundation/MonitorDuration.h"

#include "qorcore/foundation/ConsoleWnd.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/StringHelper.h"

#include <ctime>
#include <mutex>

std::uint32_t MonitorDuration::TimeIncrement = 0;
int MonitorDuration::GotSystemTimeAdjustInfo = 0;

namespace {
std::once_flag g_adjustOnce;
}

std::uint32_t MonitorDuration::TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000ULL + ts.tv_nsec / 1000000);
}

void MonitorDuration::UpdateTimeAdjustInfo()
{
    std::call_once(g_adjustOnce, [] {
        // The tick is a millisecond count, so its uncertainty is at least one millisecond.
        timespec res{};
        std::uint64_t units = 10000;
        if (clock_getres(CLOCK_MONOTONIC, &res) == 0) {
            const std::uint64_t clockUnits =
                (static_cast<std::uint64_t>(res.tv_sec) * 1000000000ULL + res.tv_nsec) / 100;
            // A clock resolution of 1 ns gives 1 / 100 = 0 units, so the floor of 10000 units (1
            // ms) stays.
            units = clockUnits > units ? clockUnits : units;
        }
        TimeIncrement = static_cast<std::uint32_t>(units);
        GotSystemTimeAdjustInfo = 1;
    });
}

MonitorDuration::MonitorDuration(int console, Qorcore::Log* log) : MonitorDuration(QString(), console, log) {}

MonitorDuration::MonitorDuration(const QString& name, int console, Qorcore::Log* log)
    : m_name(name), m_console(console), m_log(log)
{
    Start();
}

MonitorDuration::~MonitorDuration()
{
    if (!m_stopped)
        Stop();
}

void MonitorDuration::Start()
{
    // Clearing the flag lets a stopped object be timed and reported again.
    m_stopped = 0;
    m_startTick = TickCount();
}

void MonitorDuration::Stop()
{
    if (m_stopped)
        return;
    m_stopTick = TickCount();
    // Unsigned subtraction stays right across one wrap: start 4294967290 and stop 4 give 10 ms.
    m_duration = m_stopTick - m_startTick;
    UpdateTimeAdjustInfo();
    m_report = QorFormat(QStringLiteral("%s -- Duration: %f sec (+/- %f sec)\n"), m_name, m_duration / 1000.0,
                         TimeIncrement / 10000000.0);
    if (m_console)
        ConsoleWnd().Write(m_report);
    // The report goes in as an argument, so a percent sign in the name is not read as a format.
    if (m_log)
        m_log->Info(QStringLiteral("%s"), m_report);
    m_stopped = 1;
}

double MonitorDuration::GetTimeInterval() const
{
    const std::uint32_t end = m_stopped ? m_stopTick : TickCount();
    return static_cast<std::uint32_t>(end - m_startTick) / 1000.0;
}

QString MonitorDuration::GetTimeIntervalString() const
{
    QString text;
    StringHelper::GetTimeIntervalString(GetTimeInterval(), text);
    return text;
}
