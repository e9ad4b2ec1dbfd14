#pragma once
// The log file writer. One call writes one line: the local time stamp "%Y%m%d@%H%M%S", the level and the text,
// to a file that is opened, appended to and closed for each line (so others can read and move it between lines),
// optionally capped in size (a full file is moved into a zip archive, or deleted), and optionally mirrored to the
// console. Any thread may log; one line is written whole under the log's lock.
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorFormat.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace Qorcore {

class Log
{
public:
    enum LogEventType { InfoEvent = 1, WarningEvent = 2, ErrorEvent = 3 };

    Log();
    Log(const Log& other);
    Log& operator=(const Log& other);
    virtual ~Log();

    // The switches may be changed while other threads log: a line is written whole with the settings of one
    // moment.
    void Enable(int on) { m_enabled.store(on); }
    void LogToDebugOut(int on) { m_debugOutput.store(on); }
    void LogToFile(int on) { m_fileOutput.store(on); }
    void SetLogFile(const QString& path);
    void SetLogFileSizeLimit(int limitOn, std::uint64_t limitBytes, int archiveOn);
    void LogToConsoleWnd(int on) { m_consoleOutput.store(on); }
    void IncludeTimeStamp(int on);
    void IncludeEventType(int on);
    void SetAutoFlush(int on);
    QString GetLogFile() const;

    // The last line written, without its line end.
    QString GetLastLoggedString() const;

    // The text is written as it is.
    virtual void InfoF(const QString& text);
    virtual void WarningF(const QString& text);
    virtual void ErrorF(const QString& text);

    // The text is formatted printf-style first (a doubled percent sign becomes one).
    template <typename... Args>
    void Info(const QString& format, const Args&... args)
    {
        if (IsActive())
            Formatted(InfoEvent, QorFormat(format, args...));
    }
    template <typename... Args>
    void Warning(const QString& format, const Args&... args)
    {
        if (IsActive())
            Formatted(WarningEvent, QorFormat(format, args...));
    }
    template <typename... Args>
    void Error(const QString& format, const Args&... args)
    {
        if (IsActive())
            Formatted(ErrorEvent, QorFormat(format, args...));
    }

    // True when a call would write anything: enabled, and at least one output switched on.
    bool IsActive() const;

    // Where a user's own folder stands in for the root folder of the default log path.
    static QString DefaultLogFile();

protected:
    // Every printf-style line passes here once formatted; a derived log can catch the lines.
    virtual void Formatted(LogEventType level, const QString& text) { LogF(level, text); }
    void LogF(LogEventType level, const QString& text);

private:
    void CapFile();

    // Read without the lock by IsActive, which every call asks first; the rest is guarded by m_lock.
    std::atomic<int> m_enabled{0};
    std::atomic<int> m_debugOutput{0};
    std::atomic<int> m_fileOutput{0};
    std::atomic<int> m_consoleOutput{0};
    QString m_filePath;
    int m_sizeLimitOn = 0;
    std::uint64_t m_sizeLimit = 0;
    int m_archiveOn = 0;
    int m_includeTimeStamp = 1;
    int m_includeEventType = 1;
    QString m_lastLogged;
    int m_autoFlush = 1;
    mutable CriticalSectionWrapper m_lock;
};

// A stack of formatted trace texts; when not enabled nothing is done.
class TRACESTACK
{
public:
    explicit TRACESTACK(int enabled) : m_enabled(enabled) {}
    virtual ~TRACESTACK() = default;

    template <typename... Args>
    void Push(const QString& format, const Args&... args)
    {
        if (m_enabled)
            m_stack.append(QorFormat(format, args...));
    }
    // Joins the texts in push order, ends the result with a line end and empties the stack.
    QString Pop();
    template <typename... Args>
    QString TRACEIT(const QString& format, const Args&... args)
    {
        if (!m_enabled)
            return QString();
        QString text = QorFormat(format, args...);
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        return text;
    }
    int GetDepth() const { return int(m_stack.size()); }

private:
    int m_enabled;
    QStringList m_stack;
};

}  // namespace Qorcore
