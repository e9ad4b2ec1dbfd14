/*
 * Builds one log line at a time and sends it to the outputs that are switched on. The public calls
 * ask IsActive first, without the lock, so a silent log costs little. LogF then takes m_lock and
 * holds it while it composes the line, appends it to the file, lets CapFile check the size and
 * writes to the console. Settings other than the four atomic switches are read and changed under
 * that same lock. TRACESTACK shares none of this: it only collects texts.
 */
#include "qorcore/foundation/QorLog.h"

#include "platform/CTime.h"
#include "qorcore/foundation/ConsoleWnd.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/ZipFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Qorcore {

QString Log::DefaultLogFile()
{
    return QDir::homePath() + QStringLiteral("/log.txt");
}

Log::Log() : m_filePath(DefaultLogFile()) {}

// The members first take their defaults and the new object gets a lock of its own; assignment then
// fills in the settings, so both ways of copying share one list of fields.
Log::Log(const Log& other)
{
    *this = other;
}

// Copies by way of local variables so that the two locks are held one after the other, never
// together. If both were held, a = b in one thread and b = a in another could wait for each other
// forever. A field added to the class must be added to both blocks.
Log& Log::operator=(const Log& other)
{
    if (this == &other)
        return *this;
    m_enabled.store(other.m_enabled.load());
    m_debugOutput.store(other.m_debugOutput.load());
    m_fileOutput.store(other.m_fileOutput.load());
    m_consoleOutput.store(other.m_consoleOutput.load());
    QString filePath, lastLogged;
    int sizeLimitOn, archiveOn, includeTimeStamp, includeEventType, autoFlush;
    std::uint64_t sizeLimit;
    {
        CriticalSectionLock lock(other.m_lock);
        filePath = other.m_filePath;
        sizeLimitOn = other.m_sizeLimitOn;
        sizeLimit = other.m_sizeLimit;
        archiveOn = other.m_archiveOn;
        includeTimeStamp = other.m_includeTimeStamp;
        includeEventType = other.m_includeEventType;
        lastLogged = other.m_lastLogged;
        autoFlush = other.m_autoFlush;
    }
    CriticalSectionLock lock(m_lock);
    m_filePath = filePath;
    m_sizeLimitOn = sizeLimitOn;
    m_sizeLimit = sizeLimit;
    m_archiveOn = archiveOn;
    m_includeTimeStamp = includeTimeStamp;
    m_includeEventType = includeEventType;
    m_lastLogged = lastLogged;
    m_autoFlush = autoFlush;
    return *this;
}

Log::~Log() = default;

void Log::SetLogFile(const QString& path)
{
    CriticalSectionLock lock(m_lock);
    m_filePath = path;
}

void Log::SetLogFileSizeLimit(int limitOn, std::uint64_t limitBytes, int archiveOn)
{
    CriticalSectionLock lock(m_lock);
    m_sizeLimitOn = limitOn;
    m_sizeLimit = limitBytes;
    m_archiveOn = archiveOn;
}

void Log::IncludeTimeStamp(int on)
{
    CriticalSectionLock lock(m_lock);
    m_includeTimeStamp = on;
}

void Log::IncludeEventType(int on)
{
    CriticalSectionLock lock(m_lock);
    m_includeEventType = on;
}

void Log::SetAutoFlush(int on)
{
    CriticalSectionLock lock(m_lock);
    m_autoFlush = on;
}

QString Log::GetLogFile() const
{
    CriticalSectionLock lock(m_lock);
    return m_filePath;
}

QString Log::GetLastLoggedString() const
{
    CriticalSectionLock lock(m_lock);
    return m_lastLogged;
}

// The switches are read one by one, without the lock. A line that has passed this test is not
// tested against m_enabled again in LogF, so it may still be written just after the log was
// disabled.
bool Log::IsActive() const
{
    return m_enabled.load() && (m_debugOutput.load() || m_fileOutput.load() || m_consoleOutput.load());
}

// Goes straight to LogF and not through Formatted, so a derived log that overrides only Formatted
// does not see these lines.
void Log::InfoF(const QString& text)
{
    if (IsActive())
        LogF(InfoEvent, text);
}

void Log::WarningF(const QString& text)
{
    if (IsActive())
        LogF(WarningEvent, text);
}

void Log::ErrorF(const QString& text)
{
    if (IsActive())
        LogF(ErrorEvent, text);
}

void Log::LogF(LogEventType level, const QString& text)
{
    CriticalSectionLock lock(m_lock);
    const QString stamp = CTime::GetCurrentTime().Format(QStringLiteral("%Y%m%d@%H%M%S"));
    const QString word = level == WarningEvent ? QStringLiteral("WARNING")
                         : level == ErrorEvent ? QStringLiteral("ERROR")
                                               : QStringLiteral("INFO");
    QString line;
    if (m_includeTimeStamp)
        line = stamp + QLatin1Char(':');
    // The blank goes in only behind a time stamp. With both prefixes the line reads "stamp: INFO:
    // text", with the type alone "INFO: text", with neither just "text".
    if (m_includeEventType) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += word + QLatin1Char(':');
    }
    if (!line.isEmpty())
        line += QLatin1Char(' ');
    line += text;
    // Reached only with an empty text and both prefixes off; nothing is written and the last
    // logged string stays as it was.
    if (line.isEmpty())
        return;
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');

    if (m_fileOutput.load()) {
        QFile file(m_filePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // Text-file line ends: every LF is written as CR LF.
            QByteArray bytes = line.toUtf8();
            bytes.replace("\n", "\r\n");
            file.write(bytes);
            if (m_autoFlush)
                file.flush();
            file.close();
        }
        // Runs after the file was closed, because CapFile may delete or rename it.
        if (m_sizeLimitOn)
            CapFile();
    }
    if (m_consoleOutput.load())
        ConsoleWnd().Write(line);
    // The line is sure to end with LF here, so exactly that one character is cut off.
    line.chop(1);
    m_lastLogged = line;
}

// Expects the caller to hold m_lock, since it reads the path and the limits without locking. The
// size is checked after the write, so a file may pass the limit by its last line: with a limit of
// 1000 bytes, 990 bytes plus a line of 20 makes 1010, and the file is put away with that line in
// it.
void Log::CapFile()
{
    const QFileInfo info(m_filePath);
    if (!info.exists() || std::uint64_t(info.size()) <= m_sizeLimit)
        return;
    // Without archiving there is nothing to wait for, so the file counts as dealt with and is
    // deleted below.
    bool archived = !m_archiveOn;
    if (m_archiveOn) {
        QString folder;
        QString name;
        if (!StringHelper::ExtractDirectoryAndFilenameFromPath(m_filePath, folder, name))
            name = m_filePath;
        StringHelper::EnsureTrailingBS(folder);
        const QString archiveFolder = folder + QStringLiteral("archived logs");
        QDir().mkpath(archiveFolder);
        const QString stamp = CTime::GetCurrentTime().Format(QStringLiteral("%Y%m%d-%H%M%S"));
        // Two caps within one second must not share an archive, or the second would replace the first's entry.
        const QString archivePath =
            UniqueFilename(QorFormat(QStringLiteral("%s/%s-archived-%s.zip"), archiveFolder, name, stamp));
        archived = ZipFile(archivePath).AddFiles(QStringList{m_filePath}, 0) != 0;
    }
    if (archived) {
        QFile::remove(m_filePath);
        return;
    }
    // The archive could not be written: the full log is moved aside instead of being lost, and the next line
    // still starts a new file.
    QFile::rename(m_filePath, UniqueFilename(m_filePath));
}

// The texts are joined without a separator: "a" and "b" give "ab" and a line end. An enabled but
// empty stack gives a lone line end, a disabled one an empty string.
QString TRACESTACK::Pop()
{
    if (!m_enabled)
        return QString();
    QString joined = m_stack.join(QString());
    if (!joined.endsWith(QLatin1Char('\n')))
        joined += QLatin1Char('\n');
    m_stack.clear();
    return joined;
}

}  // namespace Qorcore
