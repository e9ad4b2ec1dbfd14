/*
 * Measures intervals in nanosecond counts of the steady clock; the frequency of 1000000000 counts
 * a second turns a difference into seconds, so 1500000000 counts give 1.5, and startTimer must
 * come before the elapsed time is read.
 */
#include "qorcore/foundation/CStopWatch.h"

#include <chrono>

std::int64_t CStopWatch::Counter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CStopWatch::CStopWatch() : m_frequency(1000000000LL) {}

void CStopWatch::startTimer()
{
    m_start = Counter();
}

void CStopWatch::stopTimer()
{
    m_stop = Counter();
}

double CStopWatch::LIToSecs(std::int64_t count) const
{
    return double(count) / double(m_frequency);
}

double CStopWatch::getElapsedTime() const
{
    return LIToSecs(m_stop - m_start);
}

double CStopWatch::getElapsedTimeAndKeepRunning() const
{
    return LIToSecs(Counter() - m_start);
}
