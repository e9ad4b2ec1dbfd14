/*
 * Answers setting lookups from parsed files held in static maps, which all objects on the same
 * path share. The typed getters convert the text from GetINIString, which first reloads the file
 * if its stamp differs from the one of the last load, then searches the file's entries and after
 * them the defaults. One lock guards the maps. Section and key names are upper-cased both at
 * parsing and at lookup, so the two sides have to change together.
 */
#include "qorcore/foundation/INIFile.h"

#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/foundation/QorFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <climits>
#include <sys/stat.h>

std::map<QString, INIFile::Entries> INIFile::m_data;
std::map<QString, INIFile::Entries> INIFile::m_defaultData;
std::map<QString, std::optional<INIFile::FileStamp>> INIFile::m_fileModTimes;
CriticalSectionWrapper INIFile::m_lock;

namespace {

QString ProgramFolder()
{
    // The link names the running executable, so a bare file name does not depend on the current
    // directory.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).absolutePath();
}

std::optional<INIFile::FileStamp> Stamp(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return INIFile::FileStamp{std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                              std::int64_t(status.st_size)};
}

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8)(bytes.mid(3));
    // Without a byte order mark the bytes are tried as UTF-8; a decoding error sends the whole
    // file through the ANSI code page instead.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? CStdioFileEx::DecodeBytes(bytes, CStdioFileEx::kAnsiCodePage) : text;
}

} // namespace

INIFile::INIFile(const QString& fileName)
{
    const QString name = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_path = QDir::cleanPath(name.contains(QLatin1Char('/')) ? QFileInfo(name).absoluteFilePath()
                                                             : ProgramFolder() + QLatin1Char('/') + name);
    {
        CriticalSectionLock lock(m_lock);
        // An existing stamp stays, so a second object on the same path does not force another
        // load.
        m_fileModTimes.try_emplace(m_path, std::nullopt);
    }
    LoadFileIfNecessary();
}

void INIFile::ExtractStringsFromBuffer(const QString& buffer, QStringList& strings)
{
    strings.clear();
    for (const QString& part : buffer.split(QChar(0)))
        if (!part.isEmpty())
            strings.append(part);
}

std::optional<INIFile::Entries> INIFile::ParseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    // Sections in file order with their lines. Lines ahead of the first section belong to none and are dropped.
    std::vector<std::pair<QString, QStringList>> sections;
    for (QString line : DecodeText(bytes).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // "[Main] x" has its closing bracket at 5, so mid(1, 4) gives "Main"; without that
            // bracket the rest of the line is the name. Lines below an empty name are dropped.
            sections.emplace_back(line.mid(1, close < 0 ? -1 : close - 1).trimmed(), QStringList());
            continue;
        }
        if (!sections.empty() && !sections.back().first.isEmpty())
            sections.back().second.append(line);
    }

    Entries entries;
    for (const auto& [section, lines] : sections) {
        const QString upperSection = section.toUpper();
        for (const QString& line : lines) {
            // Splits at the first equals sign: "a=b=c" gives key "A" and value "b=c".
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toUpper();
            const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
            entries[{upperSection, key}] = value;
        }
    }
    return entries;
}

void INIFile::LoadFileIfNecessary()
{
    CriticalSectionLock lock(m_lock);
    // The stamp is taken before the file is read: a change made during the read leaves an older
    // stamp behind, and the next access loads again.
    const std::optional<FileStamp> modified = Stamp(m_path);
    auto& stored = m_fileModTimes[m_path];
    if (!modified) {
        // A vanished file keeps answering from what was last loaded, and reloads whenever it comes back.
        stored.reset();
        return;
    }
    // Any change of time or size reloads: an edit within the clock's resolution still changes the size mostly,
    // and a file put back from an older copy is read as well.
    if (stored == modified)
        return;
    std::optional<Entries> entries = ParseFile(m_path);
    if (!entries)
        return;  // unreadable now: keep what is in use and try again at the next access
    stored = modified;
    // The whole map is replaced, so keys deleted from the file vanish; defaults survive because
    // they live in their own map.
    m_data[m_path] = std::move(*entries);
}

QString INIFile::GetINIString(const QString& section, const QString& key)
{
    const std::pair<QString, QString> entry{section.toUpper(), key.toUpper()};
    CriticalSectionLock lock(m_lock);
    // This takes m_lock a second time on the same thread, so the lock has to allow nesting.
    // Holding it over load and lookup keeps another thread from replacing the map while it is
    // searched.
    LoadFileIfNecessary();
    for (const auto* maps : {&m_data, &m_defaultData}) {
        const auto file = maps->find(m_path);
        if (file == maps->end())
            continue;
        const auto found = file->second.find(entry);
        // A key present with an empty value counts as found, so "Key=" in the file hides a
        // default.
        if (found != file->second.end())
            return found->second;
    }
    return QString();
}

int INIFile::GetINIBool(const QString& section, const QString& key)
{
    const QString value = GetINIString(section, key).toUpper();
    return value == QLatin1String("TRUE") || value == QLatin1String("YES") || value == QLatin1String("1") ||
           value == QLatin1String("ON");
}

std::int32_t INIFile::GetINILong(const QString& section, const QString& key)
{
    const QString value = GetINIString(section, key);
    qsizetype i = 0;
    while (i < value.size() && (value[i] == QLatin1Char(' ') || (value[i] >= QChar(9) && value[i] <= QChar(13))))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-')))
        negative = value[i++] == QLatin1Char('-');
    std::int64_t magnitude = 0;
    // Capping at 2147483648 after each digit keeps the product within 64 bits however long the
    // number is, and leaves room for the lowest negative value. "-99999999999" gives -2147483648,
    // the same digits without the sign give 2147483647, and "12abc" gives 12.
    for (; i < value.size() && value[i] >= QLatin1Char('0') && value[i] <= QLatin1Char('9'); ++i)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (value[i].unicode() - '0'), std::int64_t(INT_MAX) + 1);
    // The C library saturates a number outside the range instead of wrapping it.
    if (negative)
        return std::int32_t(-magnitude);
    return std::int32_t(std::min<std::int64_t>(magnitude, INT_MAX));
}

float INIFile::GetINIFloat(const QString& section, const QString& key)
{
    double value = 0.0;
    if (!QorReadDouble(GetINIString(section, key), value))
        return 0.0f;
    return float(value);
}

void INIFile::SetINIDefaultValue(const QString& section, const QString& key, const QString& value)
{
    CriticalSectionLock lock(m_lock);
    // Stored under the path, so the default holds for other objects on the same file too; a later
    // call replaces it.
    m_defaultData[m_path][{section.toUpper(), key.toUpper()}] = value;
}
