#pragma once
// A program's event log held in memory: entries oldest first, optionally mirrored line by line to a text file,
// exported as text, XML or an HTML table, trimmed, searched, kept in an archive, and shown in its viewer.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/ui/LogEntry.h"
#include "qorcore/ui/ModelessDialogTracker.h"

#include <QFile>
#include <QString>

#include <iosfwd>
#include <memory>
#include <vector>

class QTextStream;

class LogWrapper : public CObject
{
    DECLARE_SERIAL(LogWrapper)

public:
    static constexpr int kDefaultMaxDetailLines = 500;

    LogWrapper();
    ~LogWrapper() override;
    LogWrapper(const LogWrapper&) = delete;
    LogWrapper& operator=(const LogWrapper& other);

    void AddEntry(const QString& summary, LogEntry::eSignificance significance = LogEntry::NORMAL);
    // Details beyond the limit are cut, and "... TRUNCATED ..." follows the lines kept.
    void AddEntry(const QString& summary, const CStringArray& details,
                  LogEntry::eSignificance significance = LogEntry::NORMAL);
    // The first line is the summary, the others the details; nothing for no lines.
    void AddEntry(const CStringArray& lines, LogEntry::eSignificance significance = LogEntry::NORMAL);

    void SetMaxDetailLines(int lines) { m_maxDetailLines = lines; }
    int GetMaxDetailLines() const { return m_maxDetailLines; }
    qint64 GetNumEntries() const { return qint64(m_entries.size()); }
    LogEntry* GetEntry(qint64 index) const;

    // Mirrors every new entry to the file, which is appended to; a file grown past maxSize bytes is first moved
    // to path + ".backup". A file that cannot be opened is logged as an entry, and mirroring stays off.
    void EnableTextFileLogging(const QString& path, const long& maxSize);
    void DisableTextFileLogging() { m_textLogging = 0; }

    void Clear();
    void ClearAllButMostRecent(unsigned keep);
    // Replaces the entries by copies of the most recent count of other's.
    int CopyLog(const LogWrapper& other, const int& count);
    // The summaries, newest first.
    int GetLogSummary(CStringArray& summaries) const;

    // Every entry as text, oldest first; 0 (after telling the user) when the file cannot be written.
    int WriteToTextFile(const QString& path) const;
    virtual void WriteToXML(QTextStream& out, const QString& indent) const;
    // An HTML table of the newest maxEntries entries (0: all), newest first; texts are escaped.
    void RenderLogToHTML(std::ostream& out, quint64 maxEntries) const;

    // Looks for the pattern (wildcards, any case, anywhere in the text) from entry on, through summaries (when
    // detailPosition is negative) and detail lines from detailPosition on, wrapping around the log once. On
    // success entry and detailPosition (-1 for the summary) name the place found.
    bool Search(const QString& pattern, int& entry, int& detailPosition, bool backwards) const;

    void Serialize(CArchive& ar) override;

    // Opens the log's viewer (or brings the open one forward); copy and export can be switched off.
    void ViewLog(const QString& title = QString(), int allowCopyAndExport = 1);
    ModelessDialogTracker& Viewer() { return m_viewer; }

private:
    void Append(std::unique_ptr<LogEntry> entry);
    void CheckAndLogToTextOutput(const LogEntry& entry);
    void LogChanged();

    std::vector<std::unique_ptr<LogEntry>> m_entries;
    QFile m_textFile;
    int m_maxDetailLines = kDefaultMaxDetailLines;
    int m_textLogging = 0;
    ModelessDialogTracker m_viewer;
};
