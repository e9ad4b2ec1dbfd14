/*
 * Stores one log event and turns it into text lines, XML or archive data. Detail lines pass
 * through two layers: SetDetails serializes them as a string array into a plain memory file, then
 * writes that file through a compressing device into m_details; GetDetails runs the same path
 * backwards. The length of m_details is what tells whether there are details, so the text and XML
 * output go through GetDetails while the archive carries the packed form. Reading seeks within
 * m_details, even from const methods.
 */
#include "qorcore/ui/LogEntry.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/CFileCompressor.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"

#include <QIODevice>
#include <QTextStream>

IMPLEMENT_SERIAL(LogEntry, CObject, 1)

namespace {

constexpr unsigned kDetailsGrowBytes = 1024;

} // namespace

LogEntry::LogEntry() : m_details(kDetailsGrowBytes) {}

LogEntry::~LogEntry() = default;

LogEntry& LogEntry::operator=(const LogEntry& other)
{
    if (this != &other) {
        m_summary = other.m_summary;
        m_timeStamp = other.m_timeStamp;
        m_significance = other.m_significance;
        // Assigned in packed form; nothing is decompressed for a copy.
        m_details = other.m_details;
    }
    return *this;
}

int LogEntry::SetSummary(const QString& summary)
{
    // The text is stored even when it is empty; the result only tells whether there is a summary
    // now.
    m_summary = summary;
    return !m_summary.isEmpty();
}

int LogEntry::GetSummary(QString& summary) const
{
    summary = m_summary;
    return !m_summary.isEmpty();
}

int LogEntry::SetTimeStamp(const CTime& time)
{
    m_timeStamp = time;
    return 1;
}

int LogEntry::GetTimeStamp(CTime& time) const
{
    time = m_timeStamp;
    return 1;
}

void LogEntry::SetDetails(const CStringArray& lines)
{
    // Emptying comes before the early return, so that an empty array leaves length 0, which
    // CheckDetails reads as no details.
    m_details.SetLength(0);
    m_details.SeekToBegin();
    if (lines.GetSize() == 0)
        return;
    // The lines go into a memory file as a string array; that file is stored, compressed, as the details.
    CMemFileSer plain;
    {
        CArchive ar(plain.device(), CArchive::store);
        // The cast is needed because the same Serialize also loads and so is not const.
        const_cast<CStringArray&>(lines).Serialize(ar);
        ar.Close();
    }
    CFileCompressor compressor(m_details);
    CompressorDevice device(compressor);
    device.open(QIODevice::WriteOnly);
    CArchive ar(&device, CArchive::store);
    ar << plain;
    // Closing hands over what the archive still buffers while device and compressor, declared
    // before it, are alive.
    ar.Close();
}

int LogEntry::GetDetails(CStringArray& lines) const
{
    lines.RemoveAll();
    if (!CheckDetails())
        return 0;
    // An archive exception while unpacking drops the lines read so far, so a caller gets either
    // all the details or none.
    try {
        m_details.SeekToBegin();
        CFileCompressor compressor(m_details);
        CompressorDevice device(compressor);
        device.open(QIODevice::ReadOnly);
        CMemFileSer plain;
        {
            CArchive ar(&device, CArchive::load);
            ar >> plain;
        }
        plain.SeekToBegin();
        CArchive ar(plain.device(), CArchive::load);
        lines.Serialize(ar);
    } catch (const CException&) {
        lines.RemoveAll();
        return 0;
    }
    return lines.GetSize() > 0;
}

int LogEntry::GetAsText(CStringArray& lines) const
{
    lines.Add(QorFormat(QStringLiteral("%s  %s"), m_timeStamp.Format(QStringLiteral("%c")), m_summary));
    // GetDetails empties its argument, so it gets an array of its own; passing lines would lose
    // the heading just added and whatever the caller had there.
    CStringArray details;
    GetDetails(details);
    for (const QString& line : details.values())
        lines.Add(QLatin1Char('\t') + line);
    return 1;
}

void LogEntry::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(1);
        // One byte is enough: the largest level, FILE_OPERATION, is 225.
        ar << quint8(m_significance & 0xFF);
        m_timeStamp.Serialize(ar);
        ar << m_summary;
        ar << m_details;
        return;
    }
    quint8 version = 0;
    quint8 significance = 0;
    ar >> version >> significance;
    // A byte that matches no level is kept as it is; 7, for example, is exported as UNKNOWN.
    m_significance = eSignificance(significance);
    m_timeStamp.Serialize(ar);
    ar >> m_summary;
    if (version >= 1) {
        ar >> m_details;
    } else {
        // The first form kept the lines plain; they are compressed as they come in.
        CStringArray lines;
        lines.Serialize(ar);
        SetDetails(lines);
    }
}

QString LogEntry::SignificanceXmlName(int significance)
{
    switch (significance) {
    case UNDEFINED: return QStringLiteral("UNDEFINED");
    case INSIGNIFICANT: return QStringLiteral("INSIGNIFICANT");
    case LOW: return QStringLiteral("LOW");
    case NORMAL: return QStringLiteral("NORMAL");
    case MEDIUM: return QStringLiteral("MEDIUM");
    case HIGH: return QStringLiteral("HIGH");
    case FILE_OPERATION: return QStringLiteral("FILE_OPERATION");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString LogEntry::SignificanceHtmlName(int significance)
{
    return significance == FILE_OPERATION ? QStringLiteral("FILE OPERATION") : SignificanceXmlName(significance);
}

void LogEntry::WriteToXML(QTextStream& out, const QString& indent) const
{
    // The time is written without separators except the @, so 14:07:09 ends it as @140709.
    out << QorFormat(QStringLiteral("%s<LogEntry timestamp=\"%s\" significance=\"%s\" summary=\"%s\">\n"), indent,
                     m_timeStamp.Format(QStringLiteral("%Y%m%d@%H%M%S")), SignificanceXmlName(m_significance),
                     StringHelper::PurifyXMLString(m_summary));
    CStringArray details;
    if (GetDetails(details)) {
        const QString inner = indent + QLatin1Char('\t');
        out << QorFormat(QStringLiteral("%s<Details>\n"), inner);
        for (const QString& line : details.values())
            out << QorFormat(QStringLiteral("%s<detail>%s</detail>\n"), inner + QLatin1Char('\t'),
                             StringHelper::PurifyXMLString(line));
        out << QorFormat(QStringLiteral("%s</Details>\n"), inner);
    }
    out << QorFormat(QStringLiteral("%s</LogEntry>\n"), indent);
}
