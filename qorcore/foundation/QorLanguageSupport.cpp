/*
 * Translates English texts through a map of phrase pairs, and loads, saves, edits and searches
 * that map. LoadLanguage() picks a path from the profile or the host, and LoadLanguage(path) reads
 * that file into a separate table through Serialize and takes over the result. Get then answers
 * from the map and collects unknown phrases, which SaveMissingIfNeeded writes back to the file.
 * The mutex guarding the table is recursive because locked methods call others that lock again.
 * The stock folder must be set before LoadLanguage() for a file named by the host to be accepted.
 */
#include "qorcore/foundation/QorLanguageSupport.h"

#include "qorcore/foundation/CMemFileSer.h"
#include "qorcore/foundation/QorArchiver.h"
#include "qorcore/foundation/QorCheckSum.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageDialogs.h"
#include "qorcore/foundation/QorProfile.h"
#include "qorcore/foundation/StringHelper.h"

#include "platform/CArchive.h"
#include "platform/MessageWindow.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QThread>

// The 1 is the class schema of the serialization macro. The layout of a language file is versioned
// separately by kFileVersion, which Serialize writes as its first byte.
IMPLEMENT_SERIAL(QorLanguageSupport, CObject, 1)

QorLanguageSupport QorLang;

namespace {

// Constants built at compile time: QorLang is constructed during static initialisation and uses them.
constexpr QLatin1String kSection("Settings");
constexpr QLatin1String kPathKey("LanguageFilePath");
constexpr QLatin1String kFontNameKey("LanguageFileDlgFontName");
constexpr QLatin1String kFontSizeKey("LanguageFileDlgFontSize");
constexpr QLatin1String kPendingKey("PendingLanguageFile");
constexpr QLatin1String kDefaultFontName("MS Sans Serif");

// The application's profile section of the language settings.
std::unique_ptr<QSettings> Profile()
{
    return QorProfile::Open(kSection);
}

// The folder part of a path, with its trailing separator ('/' or '\').
QString FolderOf(const QString& path)
{
    // Paths may mix both separators, so the later of the two counts: "C:/App\de.lan" gives
    // "C:/App\". A bare file name gives an empty folder.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// An empty folder stays empty, so that a folder that was not set does not turn into "/", the root.
QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// Compares spelling only, without touching the disk: "C:\Lang" and "c:/lang/" both count as the
// same folder. Two empty names are equal too, which callers have to rule out themselves where it
// matters.
bool SameFolder(const QString& a, const QString& b)
{
    auto normal = [](QString f) { return WithTrailingSeparator(f.replace(QLatin1Char('\\'), QLatin1Char('/'))); };
    return normal(a).compare(normal(b), Qt::CaseInsensitive) == 0;
}

int Box(const QString& text, unsigned type)
{
    return QorPrompts::Instance().MessageBox(text, QString(), type);
}

// Prefers the message of a CException, then its class name when it has no message, and falls back
// to what() for other exceptions.
QString ExceptionText(const std::exception& e)
{
    if (const auto* ce = dynamic_cast<const CException*>(&e)) {
        QString text;
        if (ce->GetErrorMessage(text))
            return text;
        return QString::fromLatin1(ce->ClassName());
    }
    return QString::fromLocal8Bit(e.what());
}

// Keeps a text on one CSV row: backslashes, carriage returns and line feeds become two-character escapes.
QString EscapeLineEnds(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The backslash itself must be doubled, or "C:\new" would come back from UnescapeLineEnds
        // with a line feed in place of "\n".
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// Reverses EscapeLineEnds in a single pass from left to right, so an escaped backslash followed by
// "n" gives a backslash and an "n", not a line feed. A backslash before another character, or at
// the very end, is kept as it stands.
QString UnescapeLineEnds(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n') || next == QLatin1Char('r') || next == QLatin1Char('\\')) {
                out += next == QLatin1Char('n')   ? QLatin1Char('\n')
                       : next == QLatin1Char('r') ? QLatin1Char('\r')
                                                  : next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Writes the count first and then key and value in turn, the order in which ReadPairsAndPhrases
// takes them back.
void WriteMap(CArchive& ar, const QMap<QString, QString>& map)
{
    ar.WriteCount(quint64(map.size()));
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        ar << it.key() << it.value();
}

void WriteStrings(CArchive& ar, const QStringList& list)
{
    ar.WriteCount(quint64(list.size()));
    for (const QString& s : list)
        ar << s;
}

} // namespace

QorLanguageSupport::QorLanguageSupport()
{
    SetDefaults();
}

QorLanguageSupport::~QorLanguageSupport() = default;

// ---- Stored form ----

void QorLanguageSupport::Serialize(CArchive& ar)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (ar.IsStoring()) {
        // The version byte stays in clear text ahead of the body, since the reader needs it to
        // choose between the clear and the enciphered layout.
        ar << kFileVersion;
        WriteEncipheredBody(ar);
        return;
    }
    BYTE version = 0;
    ar >> version;
    if (version < kFileVersion)
        ReadClearBody(ar, version);
    else
        ReadEncipheredBody(ar);
}

// Shared by both layouts, which end in the same two lists. Pairs are added to the map without
// emptying it, so the caller should start from a fresh object; when a key occurs twice, the later
// value wins.
void QorLanguageSupport::ReadPairsAndPhrases(CArchive& ar)
{
    // Every pair holds at least two one-byte empty strings, every phrase one.
    const quint64 pairs = ar.ReadCount(2);
    for (quint64 i = 0; i < pairs; ++i) {
        QString key, value;
        ar >> key >> value;
        m_translations.insert(key, value);
    }
    const quint64 phrases = ar.ReadCount(1);
    QStringList missing;
    missing.reserve(qsizetype(CArchive::ReserveAhead(phrases, sizeof(QString))));
    for (quint64 i = 0; i < phrases; ++i) {
        QString phrase;
        ar >> phrase;
        missing.append(phrase);
    }
    // Assigned only after the last phrase was read, so an exception on the way leaves the old list
    // in place.
    m_missing = missing;
}

void QorLanguageSupport::ReadClearBody(CArchive& ar, BYTE version)
{
    ar >> m_languageName;
    // Versions 1 and 3 carry an extra number between the name and the pairs. It has to be read
    // although its value is not used, or the pair count would be taken from the wrong position.
    if (version == 1 || version == 3) {
        LONG ignored = 0;
        ar >> ignored;
    }
    ReadPairsAndPhrases(ar);
}

// Builds the body in memory, appends the CRC-32 of the clear content and enciphers both together.
// ReadEncipheredBody undoes these steps in reverse order, so the two methods must be changed
// together.
void QorLanguageSupport::WriteEncipheredBody(CArchive& ar)
{
    CMemFileSer body(1024);
    {
        // The inner archive lives in its own block and is closed before the checksum is taken, so
        // that the checksum covers the complete content.
        CArchive inner(body.device(), CArchive::store);
        inner << m_languageName << LONG(1) << m_tag;
        WriteMap(inner, m_translations);
        WriteStrings(inner, m_missing);
        inner.Close();
    }
    DWORD crc = 0;
    QorCheckSum::MemFileCrc32(body, crc);
    // Lowest byte first, whatever the byte order of the machine: 0x12345678 is stored as 78 56 34
    // 12.
    const unsigned char stored[4] = { BYTE(crc), BYTE(crc >> 8), BYTE(crc >> 16), BYTE(crc >> 24) };
    body.SeekToEnd();
    body.Write(stored, 4);
    QorArchiver().ConvertMemFile(body, 1);
    ar << body;
}

void QorLanguageSupport::ReadEncipheredBody(CArchive& ar)
{
    CMemFileSer body(1024);
    ar >> body;
    // The checksum alone takes four bytes, so a shorter body cannot be valid, and bodyLength below
    // would become negative.
    if (body.GetLength() < 4)
        ar.Fail(CArchiveException::endOfFile);
    QorArchiver().ConvertMemFile(body, 0);

    // The checksum is verified before anything of the body is parsed, so a damaged or foreign file never drives a
    // count or a length.
    const QByteArray& plain = body.Data();
    // The last four bytes are the checksum and the rest is content: a body of 100 bytes has 96
    // bytes of content, and only these are checked and parsed.
    const qint64 bodyLength = plain.size() - 4;
    const auto* tail = reinterpret_cast<const unsigned char*>(plain.constData() + bodyLength);
    const DWORD stored = DWORD(tail[0]) | DWORD(tail[1]) << 8 | DWORD(tail[2]) << 16 | DWORD(tail[3]) << 24;
    if (QorCheckSum::Crc32(plain.constData(), bodyLength) != stored)
        throw CQorLangCheckSumMismatchException();

    CMemFile content(0);
    content.Attach(plain.left(bodyLength), 0);
    CArchive inner(content.device(), CArchive::load, ar.GetFileName());
    // The writer puts a LONG between name and tag. It is read only to reach the tag.
    LONG ignored = 0;
    inner >> m_languageName >> ignored >> m_tag;
    ReadPairsAndPhrases(inner);
    inner.Close();
}

// ---- Lookup ----

void QorLanguageSupport::SetDefaults()
{
    // Pairs, missing phrases and tag are left alone here. With m_active at 0 Get no longer looks
    // at the pairs, so lookups give English all the same.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    dlgFontName = kDefaultFontName;
    dlgFontSize = 8;
    m_languageName = QStringLiteral("English");
    m_missingAtLoad = 0;
    m_testMode = 0;
    m_testMarker = QLatin1Char('_');
    m_path.clear();
    m_active = 0;
}

// Answers in a fixed order: test mode first, then English when no language is active, then the
// map, and last the English text for an unknown phrase, which may be noted as missing.
int QorLanguageSupport::Get(const QString& english, QString& out)
{
    // Nothing is written to out here; operator[] therefore returns its own empty string for an
    // empty text.
    if (english.isEmpty())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_testMode) {
        out = english;
        ApplyTestMode(out);
        return 1;
    }
    if (!m_active) {
        out = english;
        return 0;
    }
    const auto found = m_translations.constFind(english);
    if (found != m_translations.constEnd()) {
        // A pair with a blank translation shows the English text but still counts as found, so the
        // phrase is not added to the missing ones.
        out = found->trimmed().isEmpty() ? english : *found;
        return 1;
    }
    // Stock languages collect nothing. The contains test keeps a phrase that is looked up many
    // times from being listed more than once.
    if (CurrentKind() != StockLanguage && !m_missing.contains(english))
        AddMissingMap(english);
    out = english;
    return 0;
}

QString QorLanguageSupport::operator[](const QString& english)
{
    QString out;
    Get(english, out);
    return out;
}

// Goes through the map in key order, as it is indexed by English only. When several English texts
// share a translation, the lowest key is given; english is not changed when there is no match.
bool QorLanguageSupport::GetEnglishFromTranslation(const QString& translation, QString& english) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_translations.constBegin(); it != m_translations.constEnd(); ++it) {
        if (it.value() == translation) {
            english = it.key();
            return true;
        }
    }
    return false;
}

// Replaces the translation of an existing key. It neither takes the phrase out of the missing list
// nor tells the listeners; both are up to the caller.
int QorLanguageSupport::AddMap(const QString& english, const QString& translation)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_translations.insert(english, translation);
    return 1;
}

bool QorLanguageSupport::SearchMissing(const QString& pattern, quint64& foundIndex, const quint64& start) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const quint64 count = quint64(m_missing.size());
    // To find the next match a caller passes the last index plus one. When that is past the end,
    // the search begins again at 0; foundIndex is written only on a match.
    for (quint64 i = start < count ? start : 0; i < count; ++i) {
        if (StringHelper::WildCardTest(pattern, m_missing[qsizetype(i)].trimmed(), true, true)) {
            foundIndex = i;
            return true;
        }
    }
    return false;
}

bool QorLanguageSupport::SearchTranslation(const QString& pattern, bool searchEnglish, QString& foundEnglish,
                                           QString& foundTranslation, quint64* matchNumber) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A caller steps through the matches by raising the number. With 10 pairs and matches 0, 1 and
    // 2, asking for 1 gives the second match, asking for 3 gives false, and asking for 10 starts
    // again at match 0.
    const quint64 wanted = matchNumber && *matchNumber < quint64(m_translations.size()) ? *matchNumber : 0;
    quint64 number = 0;
    for (auto it = m_translations.constBegin(); it != m_translations.constEnd(); ++it) {
        const QString& tested = searchEnglish ? it.key() : it.value();
        if (!StringHelper::WildCardTest(pattern, tested.trimmed(), true, true))
            continue;
        if (number >= wanted) {
            foundEnglish = it.key();
            foundTranslation = it.value();
            if (matchNumber)
                *matchNumber = number;
            return true;
        }
        // Only matches are counted, so the number is a position among the matches and not an index
        // into the map.
        ++number;
    }
    return false;
}

int QorLanguageSupport::ExportLanguageData(const QString& path) const
{
    QByteArray text;
    {
        // The lock covers only the building of the text, so lookups by other threads do not wait
        // for the disk.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto it = m_translations.constBegin(); it != m_translations.constEnd(); ++it) {
            CStringArray items{ EscapeLineEnds(it.key()), EscapeLineEnds(it.value()) };
            QString row;
            StringHelper::SetCSVItemsIntoRow(items, row);
            text += row.toUtf8() + "\r\n";
        }
    }
    QSaveFile file(path);
    // Returning before commit discards what was written, and a file already at that path stays as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 0;
    return file.commit() ? 1 : 0;
}

int QorLanguageSupport::ImportLanguageData(const QString& path, int merge)
{
    QString extension;
    // The extension is what follows the last dot of the file name: "de.old.csv" gives "csv". A dot
    // in a folder name does not count, and a name without a dot leaves the extension empty and is
    // refused below.
    const QString name = QFileInfo(path).fileName();
    if (name.contains(QLatin1Char('.')))
        extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);

    // Everything is read first: a file that cannot be read leaves the table as it was.
    QList<QPair<QString, QString>> pairs;
    if (extension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Box(QorFormat(operator[](QStringLiteral("Could not open Language File:\n%s")), path),
                Prompt::MB_OK | Prompt::MB_ICONWARNING);
            return 0;
        }
        const QString content = QString::fromUtf8(file.readAll());
        // Splitting at line feeds before parsing the CSV works because the export writes line
        // feeds inside a text as escapes, so each pair takes up one line.
        for (QString line : content.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            CStringArray items;
            if (line.isEmpty() || !StringHelper::GetCSVItems(line, items) || items.GetSize() < 2)
                continue;
            const QString english = UnescapeLineEnds(items[0]);
            const QString translation = UnescapeLineEnds(items[1]);
            // Pairs with an empty side, or with a translation equal to the English text, are
            // dropped. The ".lan" branch applies the same rule.
            if (!english.isEmpty() && !translation.isEmpty() && english != translation)
                pairs.append({ english, translation });
        }
    } else if (extension.compare(QLatin1String("lan"), Qt::CaseInsensitive) == 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Box(QorFormat(operator[](QStringLiteral("Could not open Language File:\n%s")), path),
                Prompt::MB_OK | Prompt::MB_ICONWARNING);
            return 0;
        }
        // The file is read into a separate table, from which only the pairs are used. Its name,
        // tag and missing phrases are discarded.
        QorLanguageSupport other;
        try {
            CArchive ar(&file, CArchive::load, path);
            other.Serialize(ar);
            ar.Close();
        } catch (const std::exception&) {
            Box(QorFormat(operator[](
                              QStringLiteral("Error reading Language File:\n%s\nVersion incompatibility suspected.")),
                          path),
                Prompt::MB_OK);
            return 0;
        }
        for (auto it = other.m_translations.constBegin(); it != other.m_translations.constEnd(); ++it)
            if (!it.key().isEmpty() && !it.value().isEmpty() && it.key() != it.value())
                pairs.append({ it.key(), it.value() });
    } else {
        return 0; // nothing of another kind can be imported
    }

    {
        // The only place where the import changes the table, and the lock covers both steps, so
        // other threads do not see it emptied but not yet filled.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!merge)
            m_translations.clear();
        for (const auto& pair : pairs)
            m_translations.insert(pair.first, pair.second);
    }
    NotifyChangeEventListeners();
    return 1;
}

int QorLanguageSupport::RemoveMap(const QString& english)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_translations.remove(english) != 0 ? 1 : 0;
}

// Appends without looking for a duplicate; Get makes that test before it calls this. The installed
// dialogs are told the phrase and its position in the list.
void QorLanguageSupport::AddMissingMap(const QString& english)
{
    QorLanguageDialogs* dialogs;
    qsizetype index;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_missing.append(english);
        index = m_missing.size() - 1;
        dialogs = m_dialogs;
    }
    // The editor is a window: only the application's thread hands it the phrase.
    const QCoreApplication* app = QCoreApplication::instance();
    if (dialogs && app && QThread::currentThread() == app->thread())
        dialogs->OnMissingPhraseAdded(english, index);
}

void QorLanguageSupport::RemoveMissingAt(qsizetype index)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (index >= 0 && index < m_missing.size())
        m_missing.removeAt(index);
}

void QorLanguageSupport::ClearMissing()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_missing.clear();
}

// Switching on resets the settings and marks the table active without a file. Switching off loads
// the language again from the profile, because SetDefaults has cleared the path.
void QorLanguageSupport::SetLanguageTestMode(bool on)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        SetDefaults();
        m_testMode = on ? 1 : 0;
        m_active = on ? 1 : 0;
        if (on)
            dlgFontName = QStringLiteral("Lucida Sans Unicode");
    }
    if (!on)
        LoadLanguage();
}

void QorLanguageSupport::ApplyTestMode(QString& text) const
{
    if (!m_testMode)
        return;
    // Every sixth character is marked; a blank is kept and the mark moves one place back.
    for (qsizetype i = 0; i < text.size(); i += 6) {
        if (text[i] == QLatin1Char(' '))
            --i;
        else
            text[i] = m_testMarker;
    }
}

void QorLanguageSupport::ClearTag()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_tag.clear();
}

// ---- Files and settings ----

int QorLanguageSupport::LoadLanguage(const QString& path, const int& silent)
{
    // An empty path means plain English: the table is emptied and 0 returned without a message.
    // The 0 is therefore not always a failure.
    if (path.isEmpty()) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_active = 0;
        m_missingAtLoad = 0;
        m_path.clear();
        m_translations.clear();
        m_missing.clear();
        m_tag.clear();
        return 0;
    }

    // The file is read into a table of its own: a file that cannot be read leaves the table in use unchanged.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!silent)
            Box(QorFormat(operator[](QStringLiteral("Could not open Language File:\n%s\nEnglish will be used.")), path),
                Prompt::MB_OK | Prompt::MB_ICONWARNING);
        return 0;
    }
    QorLanguageSupport loaded;
    try {
        CArchive ar(&file, CArchive::load, path);
        loaded.Serialize(ar);
        ar.Close();
    } catch (const std::exception&) {
        file.close();
        if (!silent)
            Box(QorFormat(operator[](
                              QStringLiteral("Error reading Language File:\n%s\nVersion incompatibility suspected.")),
                          path),
                Prompt::MB_OK);
        return 0;
    }
    file.close();

    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        AdoptContent(loaded);
        m_path = path;
        m_active = 1;
        // The starting count against which SaveMissingIfNeeded decides whether phrases were added
        // since.
        m_missingAtLoad = int(m_missing.size());
    }
    // Called after the lock is released, since listeners run their handlers during the call and
    // may look up texts or wait for other threads.
    NotifyChangeEventListeners();
    return 1;
}

// The caller holds m_lock. Swapping avoids copying the map and the list; the old content goes into
// the caller's temporary table and is destroyed with it. Settings such as path, font and listeners
// are not touched.
void QorLanguageSupport::AdoptContent(QorLanguageSupport& loaded)
{
    m_translations.swap(loaded.m_translations);
    m_missing.swap(loaded.m_missing);
    m_languageName = loaded.m_languageName;
    m_tag = loaded.m_tag;
}

// Writes the current content to the given path but does not make that path the current one;
// OnNewFile(path) does this itself after a successful save.
int QorLanguageSupport::SaveLanguage(const QString& path)
{
    // The new file replaces the old one only once it is complete, so a failed save never truncates a language file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Box(QorFormat(operator[](QStringLiteral("Could not open Language File for writing:\n%s")), path),
            Prompt::MB_OK | Prompt::MB_ICONWARNING);
        return 0;
    }
    try {
        CArchive ar(&file, CArchive::store, path);
        Serialize(ar);
        ar.Close();
        // A failed commit is turned into an exception so that it ends in the same message and
        // return value as a failed write.
        if (!file.commit())
            AfxThrowFileException(CFileException::diskFull, 0, path);
    } catch (const std::exception& e) {
        file.cancelWriting();
        Box(QorFormat(operator[](QStringLiteral("Error writing language file:\n%s")), ExceptionText(e)), Prompt::MB_OK);
        return 0;
    }
    return 1;
}

int QorLanguageSupport::SaveMissingIfNeeded()
{
    QString path;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Test mode is excluded as it is active without a path to save to. The change is judged by
        // count: 12 phrases at load and 15 now lead to a save, 12 and 12 do not.
        if (!m_active || m_testMode || CurrentKind() == StockLanguage || m_missing.size() == m_missingAtLoad)
            return 0;
        path = m_path;
    }
    return SaveLanguage(path);
}

// Reads m_stockLangDir without locking, so the caller holds m_lock. As long as no stock folder is
// set, every path is refused.
bool QorLanguageSupport::IsAcceptableHostLanguageFile(const QString& path) const
{
    if (path.isEmpty() || m_stockLangDir.isEmpty())
        return false;
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString stock = m_stockLangDir;
    stock.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tested on the path as given, because cleanPath below would resolve the ".." parts and hide
    // them.
    if (native.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return false;
    const QFileInfo file(native);
    if (file.suffix().compare(QLatin1String("lan"), Qt::CaseInsensitive) != 0)
        return false;
    // The folder must be the stock folder itself, not one below it: with "/app/lang/" as stock
    // folder, "/app/lang/de.lan" passes this test and "/app/lang/old/de.lan" does not.
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QFileInfo(stock).absoluteFilePath()))
        return false;
    // A link could lead out of the folder, and a device or pipe would hold the reader up: a plain file only.
    return file.isFile() && !file.isSymLink();
}

bool QorLanguageSupport::LoadLanguage()
{
    // Puts the table into the inactive English state first, so if the file chosen below cannot be
    // read, texts stay English.
    SetDefaults();
    QString path;
    {
        auto profile = Profile();
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        path = profile->value(kPathKey, m_path).toString().trimmed();
        dlgFontName = profile->value(kFontNameKey, QString(kDefaultFontName)).toString();
        dlgFontSize = profile->value(kFontSizeKey, 8).toInt();
        if (m_hostLanguage) {
            // A language the host names is taken only from this program's own stock language folder.
            if (m_hostLanguage->kind == 1 && path.isEmpty() && IsAcceptableHostLanguageFile(m_hostLanguage->filePath))
                path = m_hostLanguage->filePath;
        } else {
            // The host has not signed on yet. The user's own path wins and clears the pending one;
            // otherwise the file that OnHostLanguage stored in an earlier run is used, provided it
            // still passes the check.
            if (!path.isEmpty()) {
                profile->setValue(kPendingKey, QString());
            } else {
                const QString pending = profile->value(kPendingKey).toString().trimmed();
                if (IsAcceptableHostLanguageFile(pending))
                    path = pending;
            }
            // Tells OnHostLanguage that the language was chosen before the host was known, so a
            // different wish of the host can only take effect at the next start.
            m_pendingMode = 1;
        }
    }
    return LoadLanguage(path, 0) == 1;
}

// Remembers the host's language in any case. If the language was already loaded without it, the
// new choice is stored for the next start and the user is asked whether to exit now.
void QorLanguageSupport::OnHostLanguage(int languageKind, const QString& languageFilePath)
{
    QString hostPath;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_hostLanguage = HostLanguage{ languageKind, languageFilePath };
        // LoadLanguage() has not run without the host yet, so it will find m_hostLanguage when it
        // does and no restart is needed.
        if (!m_pendingMode)
            return;
        auto profile = Profile();
        if (!profile->value(kPathKey).toString().trimmed().isEmpty())
            return; // the user chose a language of his own
        if (languageKind == 1) {
            hostPath = languageFilePath;
            if (!IsAcceptableHostLanguageFile(hostPath))
                return; // a path outside the stock language folder is not taken from a peer
        }
        const QString pending = profile->value(kPendingKey).toString().trimmed();
        // An unchanged choice asks nothing, or the question would return at every sign-on. For a
        // kind other than 1 hostPath is empty, so a pending file from before counts as a change
        // and is cleared.
        if (hostPath.compare(pending, Qt::CaseInsensitive) == 0)
            return;
        // Stored before the question is asked, so the new language applies at the next start even
        // if the user answers No.
        profile->setValue(kPendingKey, hostPath);
    }
    // The lock is released by now: the message box waits for the user, and worker threads would
    // otherwise be stuck in their lookups that long.
    const QString question = operator[](
        QStringLiteral("Application must be restarted to apply language translation changes.  Exit now?"));
    if (Box(question, Prompt::MB_YESNO | Prompt::MB_ICONQUESTION) == Prompt::IDYES) {
        // A widget application closes its windows (each may still save its work); any other just quits. The
        // widget application's slot is reached by name, as this library does not link the widget module.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->metaObject()->indexOfSlot("closeAllWindows()") >= 0)
            QMetaObject::invokeMethod(app, "closeAllWindows", Qt::QueuedConnection);
        else if (app)
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

// Stores the three values that LoadLanguage() reads back. An empty path leaves the choice at the
// next start to the host or to the pending file.
void QorLanguageSupport::WriteSettingsToRegistry()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    QString stored = m_path;
    // A stock language chosen through the host is not stored as the user's own.
    if ((m_hostLanguage || m_pendingMode) && !m_path.isEmpty() && SameFolder(FolderOf(m_path), m_stockLangDir))
        stored.clear();
    auto profile = Profile();
    profile->setValue(kPathKey, stored);
    profile->setValue(kFontNameKey, dlgFontName);
    profile->setValue(kFontSizeKey, dlgFontSize);
}

// Leaves an empty, inactive table without a path, so lookups give English until a file is saved or
// loaded.
void QorLanguageSupport::OnNewFile()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_translations.clear();
        m_missing.clear();
        m_path.clear();
        m_tag.clear();
        m_languageName = QStringLiteral("New Language");
        m_active = 0;
        m_missingAtLoad = 0;
    }
    NotifyChangeEventListeners();
}

void QorLanguageSupport::OnNewFile(const QString& path)
{
    OnNewFile();
    // The new table becomes active only once its file exists. After a failed save it stays
    // inactive, and SaveMissingIfNeeded has no path to write to.
    if (SaveLanguage(path)) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_path = path;
        m_active = 1;
    }
}

// The separator is added here because GetStockLangFiles joins folder and file name directly.
void QorLanguageSupport::SetStockLangDir(const QString& folder)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_stockLangDir = WithTrailingSeparator(folder);
}

QString QorLanguageSupport::GetStockLangDir() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_stockLangDir;
}

void QorLanguageSupport::GetStockLangFiles(QStringList& out) const
{
    // Emptied before the folder is tested, so the caller gets an empty list, not its old content,
    // when no stock folder is set.
    out.clear();
    const QString folder = GetStockLangDir();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList names = dir.entryList({ QStringLiteral("*.lan") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        out.append(folder + name);
    out.sort();
}

// Works out the kind from the path at each call, so it follows a change of the stock folder. The
// caller holds m_lock.
QorLanguageSupport::LangType QorLanguageSupport::CurrentKind() const
{
    if (!m_active)
        return NoLanguage;
    // Without the test for an empty stock folder, a path such as "de.lan" would count as stock,
    // since its folder part is empty as well.
    if (!m_stockLangDir.isEmpty() && SameFolder(FolderOf(m_path), m_stockLangDir))
        return StockLanguage;
    return UserLanguage;
}

// Both values are taken under one lock, so the path belongs to the kind even if another thread
// loads a language meanwhile.
void QorLanguageSupport::GetCurrentLanguageInfo(LangType& kind, QString& path) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    kind = CurrentKind();
    path = kind == NoLanguage ? QString() : m_path;
}

// ---- Dialogs ----

bool QorLanguageSupport::PopEditor()
{
    if (!IsActive()) {
        Box(operator[](QStringLiteral("You must first have a language file defined before you can edit it.")),
            Prompt::MB_OK);
        return false;
    }
    QorLanguageDialogs* dialogs = m_dialogs;
    if (!dialogs)
        return false;
    dialogs->ShowEditor(*this);
    return true;
}

bool QorLanguageSupport::ShowLanguagePickerDialog()
{
    QorLanguageDialogs* dialogs = m_dialogs;
    if (!dialogs)
        return false;
    dialogs->ShowPicker(*this);
    return true;
}

bool QorLanguageSupport::ChangeLanguage()
{
    QorLanguageDialogs* dialogs = m_dialogs;
    return dialogs ? dialogs->RunSettings(*this) : false;
}

void QorLanguageSupport::SetDialogs(QorLanguageDialogs* dialogs)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_dialogs = dialogs;
}

// Entries are not checked for duplicates: a window added twice receives its message twice.
void QorLanguageSupport::AddLanguageChangeEventListener(QObject* window, unsigned message)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_listeners.push_back({ QPointer<QObject>(window), message });
}

void QorLanguageSupport::NotifyChangeEventListeners()
{
    // Works on a copy, so that no lock is held while handlers run and a handler may add a listener
    // without disturbing the loop.
    std::vector<ChangeEventListener> listeners;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        listeners = m_listeners;
    }
    for (const ChangeEventListener& listener : listeners) {
        // The QPointer becomes null when its window is destroyed, so windows need not sign off
        // before they go.
        if (!listener.window)
            continue;
        MessageEvent event(listener.message, 0, 0);
        // sendEvent runs the handler before it returns, so all listeners have been served when
        // this method ends.
        QCoreApplication::sendEvent(listener.window.data(), &event);
    }
}

// ---- State ----

bool QorLanguageSupport::IsTestMode() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_testMode != 0;
}

bool QorLanguageSupport::IsActive() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_active != 0;
}

QString QorLanguageSupport::GetLanguageName() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_languageName;
}

void QorLanguageSupport::SetLanguageName(const QString& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_languageName = name;
}

QString QorLanguageSupport::GetTag() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_tag;
}

// Returns a copy, which the caller can walk without the lock while other threads change the table.
QMap<QString, QString> QorLanguageSupport::GetTranslations() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_translations;
}

QStringList QorLanguageSupport::GetMissingPhrases() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_missing;
}
