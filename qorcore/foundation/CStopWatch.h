#pragma once
// A high-resolution stop watch on the monotonic clock.
#include <cstdint>

class CStopWatch
{
public:
    CStopWatch();
    void startTimer();
    void stopTimer();
    // Seconds from start to stop.
    double getElapsedTime() const;
    // Seconds from start to now; the stop count is left as it is.
    double getElapsedTimeAndKeepRunning() const;

private:
    double LIToSecs(std::int64_t count) const;
    static std::int64_t Counter();

    std::int64_t m_start = 0;
    std::int64_t m_stop = 0;
    std::int64_t m_frequency = 1;
};
