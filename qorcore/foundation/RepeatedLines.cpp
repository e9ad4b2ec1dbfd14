/*
 * Lets the first lines of a time window through and counts the rest, which a summary line later
 * reports. Callers ask Admit before each line and call BatchDone after a group. No timer runs: an
 * expired window is closed by the next of these calls, and the destructor writes what is still
 * pending.
 */
#include "qorcore/foundation/RepeatedLines.h"

#include <QLocale>

#include <utility>

RepeatedLines::RepeatedLines(QString summary, Writer writer, int shown, std::chrono::milliseconds window)
    : m_summary(std::move(summary)), m_writer(std::move(writer)), m_shown(shown < 0 ? 0 : shown), m_window(window),
      m_clock([] { return Clock::now(); })
{
}

RepeatedLines::~RepeatedLines()
{
    std::lock_guard<std::mutex> lock(m_lock);
    try {
        WriteSummary();
    } catch (...) {
        // A count that cannot be written at the end is lost; the end itself must go on.
    }
}

// With 3 shown, five calls in one window give true three times, then false twice, leaving 2
// pending.
bool RepeatedLines::Admit()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Clock::time_point now = m_clock();
    CloseExpiredWindow(now);
    if (!m_windowOpen) {
        m_windowOpen = true;
        m_windowStart = now;
    }
    if (m_shownInWindow < m_shown) {
        ++m_shownInWindow;
        return true;
    }
    ++m_pending;
    ++m_omitted;
    return false;
}

void RepeatedLines::BatchDone()
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseExpiredWindow(m_clock());
    // After one summary, further omissions wait for the window's end, so many small batches do not
    // each add a line.
    if (m_pending == 0 || m_summarisedInWindow)
        return;
    WriteSummary();
    m_summarisedInWindow = true;
}

std::int64_t RepeatedLines::Omitted() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_omitted;
}

void RepeatedLines::SetClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_clock = std::move(clock);
}

QString RepeatedLines::Count(std::int64_t n)
{
    // The C locale writes no separators; a fixed English one keeps the log alike on every machine.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qint64(n));
}

void RepeatedLines::WriteSummary()
{
    if (m_pending == 0)
        return;
    // Cleared before the writer runs, so a throwing writer cannot cause the same count to be
    // reported twice.
    const std::int64_t count = std::exchange(m_pending, 0);
    // The writer runs with m_lock held and must not call back into this object.
    if (m_writer)
        m_writer(m_summary.arg(Count(count)));
}

void RepeatedLines::CloseExpiredWindow(Clock::time_point now)
{
    if (!m_windowOpen || now - m_windowStart < m_window)
        return;
    WriteSummary();
    m_windowOpen = false;
    m_shownInWindow = 0;
    m_summarisedInWindow = false;
}
