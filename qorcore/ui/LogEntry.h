#pragma once
// One event of a program's history: when it happened, how significant it is, a one-line summary and optional
// detail lines. The details are kept compressed, since a log may hold many long entries for a whole session.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "platform/CTime.h"
#include "qorcore/foundation/CMemFileSer.h"

#include <QString>

class QTextStream;

class LogEntry : public CObject
{
    DECLARE_SERIAL(LogEntry)

public:
    enum eSignificance : int {
        UNDEFINED = 0,
        INSIGNIFICANT = 10,
        LOW = 50,
        NORMAL = 100,
        MEDIUM = 125,
        HIGH = 150,
        FILE_OPERATION = 225,
    };

    LogEntry();
    ~LogEntry() override;
    LogEntry(const LogEntry&) = delete;
    LogEntry& operator=(const LogEntry& other);

    int SetSummary(const QString& summary);
    int GetSummary(QString& summary) const;
    const QString& Summary() const { return m_summary; }
    int SetTimeStamp(const CTime& time);
    int GetTimeStamp(CTime& time) const;
    const CTime& TimeStamp() const { return m_timeStamp; }
    void SetSignificance(eSignificance significance) { m_significance = significance; }
    eSignificance GetSignificance() const { return m_significance; }

    // Replaces the details; an empty array leaves none.
    void SetDetails(const CStringArray& lines);
    // Empties lines, then fills it with the details; 0 when there are none (or they cannot be read back).
    int GetDetails(CStringArray& lines) const;
    int CheckDetails() const { return m_details.GetLength() != 0; }
    // Appends the entry as text: "<time>  <summary>", then each detail line after a tab.
    int GetAsText(CStringArray& lines) const;

    void Serialize(CArchive& ar) override;
    virtual void WriteToXML(QTextStream& out, const QString& indent) const;

    static QString SignificanceXmlName(int significance);
    static QString SignificanceHtmlName(int significance);

private:
    QString m_summary;
    CTime m_timeStamp;
    mutable CMemFileSer m_details;
    eSignificance m_significance = NORMAL;
};
