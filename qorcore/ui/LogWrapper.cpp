/*
 * Keeps the log's entries in a vector, oldest first, and keeps an open viewer informed of changes.
 * The AddEntry overloads all end in the one that takes summary and details: it builds the entry,
 * mirrors it to the text file when that is on, and passes it to Append, which stores it and calls
 * LogChanged. Trimming, copying and loading also end in LogChanged, while Clear closes the viewer
 * instead. The exporters and Search only read; the text and XML outputs run oldest first, the HTML
 * table and the summary list newest first.
 */
#include "qorcore/ui/LogWrapper.h"

#include "platform/CArchive.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/ui/DLogReport.h"
#include "qorcore/ui/DlgFontCode.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <ostream>

IMPLEMENT_SERIAL(LogWrapper, CObject, 1)

LogWrapper::LogWrapper() = default;

LogWrapper::~LogWrapper() = default;

LogWrapper& LogWrapper::operator=(const LogWrapper& other)
{
    // Only the entries are taken over; text file, detail limit and viewer stay this log's own.
    if (this != &other)
        CopyLog(other, int(other.m_entries.size()));
    return *this;
}

LogEntry* LogWrapper::GetEntry(qint64 index) const
{
    // The pointer stays the log's property and dies with the entry, be it through trimming,
    // clearing, copying into this log or loading.
    return index >= 0 && index < GetNumEntries() ? m_entries[size_t(index)].get() : nullptr;
}

void LogWrapper::AddEntry(const QString& summary, LogEntry::eSignificance significance)
{
    AddEntry(summary, CStringArray(), significance);
}

void LogWrapper::AddEntry(const QString& summary, const CStringArray& details, LogEntry::eSignificance significance)
{
    auto entry = std::make_unique<LogEntry>();
    entry->SetTimeStamp(CTime::GetCurrentTime());
    entry->SetSummary(summary);
    entry->SetSignificance(significance);
    // A negative limit turns the cut off. With the default of 500, 500 lines are kept whole, while
    // 620 become the first 500 and the marker, 501 in all.
    if (m_maxDetailLines >= 0 && details.GetSize() > m_maxDetailLines) {
        CStringArray kept;
        for (qint64 line = 0; line < m_maxDetailLines; ++line)
            kept.Add(details[line]);
        kept.Add(QStringLiteral("... TRUNCATED ..."));
        entry->SetDetails(kept);
    } else {
        entry->SetDetails(details);
    }
    // Mirroring comes first, because the move into Append leaves entry empty.
    CheckAndLogToTextOutput(*entry);
    Append(std::move(entry));
}

void LogWrapper::AddEntry(const CStringArray& lines, LogEntry::eSignificance significance)
{
    if (lines.GetSize() == 0)
        return;
    CStringArray details;
    for (qint64 line = 1; line < lines.GetSize(); ++line)
        details.Add(lines[line]);
    AddEntry(lines[0], details, significance);
}

void LogWrapper::Append(std::unique_ptr<LogEntry> entry)
{
    m_entries.push_back(std::move(entry));
    LogChanged();
}

void LogWrapper::EnableTextFileLogging(const QString& path, const long& maxSize)
{
    // A QFile has to be closed before it gets a new name, and this may be called again with
    // another path.
    m_textFile.close();
    const QFileInfo info(path);
    const qint64 size = info.exists() ? qint64(quint32(info.size())) : -1;
    if (size > maxSize) {
        const QString backup = path + QStringLiteral(".backup");
        QFile::remove(backup);
        QFile::copy(path, backup);
        QFile::remove(path);
    }
    m_textFile.setFileName(path);
    if (!m_textFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // Mirroring goes off before the failure is logged, so that AddEntry puts that entry only
        // in memory.
        m_textLogging = 0;
        AddEntry(QorFormat(QorLang[QStringLiteral("Could not open Text log file: %s")], path),
                 LogEntry::FILE_OPERATION);
        return;
    }
    m_textLogging = 1;
}

void LogWrapper::CheckAndLogToTextOutput(const LogEntry& entry)
{
    if (!m_textLogging || !m_textFile.isOpen())
        return;
    CStringArray lines;
    entry.GetAsText(lines);
    QTextStream out(&m_textFile);
    for (const QString& line : lines.values())
        out << line << '\n';
    // Both buffers are emptied for every entry: the stream's into the file object, then that one's
    // to the system, so the text file keeps up with the log even if the program ends abruptly.
    out.flush();
    m_textFile.flush();
}

void LogWrapper::Clear()
{
    m_viewer.CloseDialog();
    m_entries.clear();
}

void LogWrapper::ClearAllButMostRecent(unsigned keep)
{
    // Besides saving work, this keeps end() - keep from reaching before the first entry. With 10
    // entries and keep 3, the first 7 go.
    if (m_entries.size() <= keep)
        return;
    m_entries.erase(m_entries.begin(), m_entries.end() - keep);
    LogChanged();
}

int LogWrapper::CopyLog(const LogWrapper& other, const int& count)
{
    std::vector<std::unique_ptr<LogEntry>> copies;
    // A negative count is taken as 0 and empties this log; one beyond the size takes everything.
    // With 10 entries and count 4, take is 4 and i runs from 6 to 9.
    const size_t take = std::min(other.m_entries.size(), size_t(std::max(count, 0)));
    for (size_t i = other.m_entries.size() - take; i < other.m_entries.size(); ++i) {
        auto copy = std::make_unique<LogEntry>();
        *copy = *other.m_entries[i];
        copies.push_back(std::move(copy));
    }
    // The old entries live until copies goes out of scope, so other may be this very log, and an
    // exception during copying leaves the log as it was.
    m_entries.swap(copies);
    LogChanged();
    return 1;
}

int LogWrapper::GetLogSummary(CStringArray& summaries) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        summaries.Add((*it)->Summary());
    return 1;
}

int LogWrapper::WriteToTextFile(const QString& path) const
{
    // QSaveFile writes beside the target and replaces it only in commit, so a failed export leaves
    // an earlier file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QorPrompts::Instance().MessageBox(QorLang[QStringLiteral("Unable to open file for writing.")], QString(),
                                          Prompt::MB_OK | Prompt::MB_ICONERROR);
        return 0;
    }
    QTextStream out(&file);
    for (const auto& entry : m_entries) {
        CStringArray lines;
        entry->GetAsText(lines);
        for (const QString& line : lines.values())
            out << line << '\n';
    }
    out.flush();
    if (!file.commit()) {
        QorPrompts::Instance().MessageBox(QorLang[QStringLiteral("Unable to open file for writing.")], QString(),
                                          Prompt::MB_OK | Prompt::MB_ICONERROR);
        return 0;
    }
    return 1;
}

void LogWrapper::WriteToXML(QTextStream& out, const QString& indent) const
{
    const QString inner = indent + QLatin1Char('\t');
    out << QorFormat(QStringLiteral("%s<LogWrapper>\n"), indent);
    out << QorFormat(QStringLiteral("%s<Entries>\n"), inner);
    for (const auto& entry : m_entries)
        entry->WriteToXML(out, inner + QLatin1Char('\t'));
    out << QorFormat(QStringLiteral("%s</Entries>\n"), inner);
    out << QorFormat(QStringLiteral("%s</LogWrapper>\n"), indent);
}

void LogWrapper::RenderLogToHTML(std::ostream& out, quint64 maxEntries) const
{
    // A log holds what programs and devices said; it is shown as text, never as markup.
    const auto text = [](const QString& s) { return s.toHtmlEscaped().toLocal8Bit().toStdString(); };
    out << "<table border=1 cellpadding=2 cellspacing=1>\n";
    quint64 rendered = 0;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it, ++rendered) {
        if (maxEntries != 0 && rendered >= maxEntries)
            break;
        const LogEntry& entry = **it;
        // The stripe follows the entry, not the row: detail rows reuse the background of their
        // heading row.
        const std::string background = rendered % 2 == 0 ? "bgcolor=\"#FFFFFF\"" : "bgcolor=\"#DDDDDD\"";
        const CTime& t = entry.TimeStamp();
        out << "<tr " << background << ">";
        out << "<td align=\"center\">"
            << QorFormat(QStringLiteral("<nobr>%02d/%02d/%04d %02d:%02d:%02d</nobr>"), t.GetMonth(), t.GetDay(),
                         t.GetYear(), t.GetHour(), t.GetMinute(), t.GetSecond())
                   .toStdString()
            << "</td>";
        out << "<td align=\"left\" width=\"100%\">" << text(entry.Summary()) << "</td>";
        out << "<td align=\"center\">" << LogEntry::SignificanceHtmlName(entry.GetSignificance()).toStdString()
            << "</td>";
        out << "</tr>";
        CStringArray details;
        entry.GetDetails(details);
        for (const QString& line : details.values())
            out << "<tr " << background << "><td></td><td align=\"left\">" << text(line) << "</td><td></td></tr>";
        out << "\n";
    }
    out << "</table>\n";
}

bool LogWrapper::Search(const QString& pattern, int& entry, int& detailPosition, bool backwards) const
{
    const int count = int(m_entries.size());
    if (count == 0)
        return false;
    const int step = backwards ? -1 : 1;
    int index = entry;
    int start = -1;
    int position = detailPosition;
    for (;;) {
        // Wraps at either end and also brings a starting index out of range back: forward to 0,
        // backwards to the last.
        if (index < 0 || index >= count)
            index = backwards ? count - 1 : 0;
        const LogEntry& candidate = *m_entries[size_t(index)];
        if (position < 0 && !candidate.Summary().isEmpty()
            && StringHelper::WildCardTest(pattern, candidate.Summary(), true, true)) {
            entry = index;
            detailPosition = -1;
            return true;
        }
        CStringArray details;
        candidate.GetDetails(details);
        for (qint64 line = std::max(position, 0); line < details.GetSize(); ++line)
            if (StringHelper::WildCardTest(pattern, details[line], true, true)) {
                entry = index;
                detailPosition = int(line);
                return true;
            }
        // Only the starting entry begins part way in; later ones start at their summary.
        position = -1;
        // The starting entry is looked at twice: first from the given place on, and again at the end of the
        // round, from its summary on.
        if (index == start)
            return false;
        if (start < 0)
            start = index;
        index += step;
    }
}

void LogWrapper::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0);
        ar.WriteCount(quint64(m_entries.size()));
        for (const auto& entry : m_entries)
            ar.WriteObject(entry.get());
        return;
    }
    quint8 version = 0;
    ar >> version;
    // Each entry takes at least its class tag; the list is replaced only once all of it was read.
    const quint64 count = ar.ReadCount(2);
    std::vector<std::unique_ptr<LogEntry>> entries;
    entries.reserve(CArchive::ReserveAhead(count, sizeof(void*)));
    for (quint64 i = 0; i < count; ++i) {
        // Each entry is owned once: a back reference to an entry read before is refused.
        std::unique_ptr<LogEntry> entry = ar.ReadOwned<LogEntry>();
        // The log never holds a gap: a stored null entry means the file is not one this program wrote.
        if (!entry)
            ar.Fail(CArchiveException::badClass);
        entries.push_back(std::move(entry));
    }
    m_entries.swap(entries);
    LogChanged();
}

void LogWrapper::LogChanged()
{
    if (auto* viewer = static_cast<DLogReport*>(m_viewer.GetDlg()))
        viewer->OnLogChanged();
}

void LogWrapper::ViewLog(const QString& title, int allowCopyAndExport)
{
    if (m_viewer.IsAlreadyPopped(true))
        return;
    auto* viewer = new DLogReport(*this, m_viewer);
    if (!title.isEmpty())
        viewer->SetTitle(title);
    // Title, permissions and font are set before show, so the window appears complete.
    viewer->SetAllowCopyAndExport(allowCopyAndExport);
    DlgFontCode::PreModelessWithFont(*viewer, DLogReport::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    viewer->show();
}
