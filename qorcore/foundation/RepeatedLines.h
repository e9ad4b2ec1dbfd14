#pragma once
// Keeps one kind of log line that a peer can trigger in bulk (one per received object, one per connection) from
// growing the log with what the peer sends. In each window of time the first few lines are written and the rest
// only counted; the count is written as one line ("... 59,990 more ...") when the caller says a batch is done,
// when a line comes after the window has passed, or when the object goes. Lines of a single batch thus cost the
// few written and one summary, and a flood of batches at most the few and two summaries a window.
//
// Any thread may call; the writer is called under the object's lock and must not call back into it.
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

class RepeatedLines
{
public:
    using Clock = std::chrono::steady_clock;
    using Writer = std::function<void(const QString&)>;

    static constexpr int kDefaultShown = 5;
    static constexpr std::chrono::milliseconds kDefaultWindow { std::chrono::minutes(1) };

    // summary: the text of the count line, with %1 where the count goes (written with thousands separators).
    RepeatedLines(QString summary, Writer writer, int shown = kDefaultShown,
                  std::chrono::milliseconds window = kDefaultWindow);
    // Writes what is still counted.
    ~RepeatedLines();
    RepeatedLines(const RepeatedLines&) = delete;
    RepeatedLines& operator=(const RepeatedLines&) = delete;

    // Counts one line; true when the caller is to write it, false when it is only counted.
    bool Admit();
    // A batch of received objects is done: the count of its lines left out is written, unless this window already
    // had its summary (then the window's end writes it, so a flood of batches does not cost a line each).
    void BatchDone();
    // Lines left out since the object was made.
    std::int64_t Omitted() const;

    // Tests replace the clock to step through windows.
    void SetClock(std::function<Clock::time_point()> clock);

    // 59990 -> "59,990": the form the summaries use, the same in every locale.
    static QString Count(std::int64_t n);

private:
    void WriteSummary();
    void CloseExpiredWindow(Clock::time_point now);

    const QString m_summary;
    const Writer m_writer;
    const int m_shown;
    const std::chrono::milliseconds m_window;
    mutable std::mutex m_lock;
    std::function<Clock::time_point()> m_clock;
    bool m_windowOpen = false;
    Clock::time_point m_windowStart;
    int m_shownInWindow = 0;
    bool m_summarisedInWindow = false;
    std::int64_t m_pending = 0;
    std::int64_t m_omitted = 0;
};
