#include "qorcore/foundation/QorLanguageSupport.h"

IMPLEMENT_SERIAL(QorLanguageSupport, CObject, 1)

QorLanguageSupport QorLang;

namespace {

// The folder part of a path, with its trailing separator ('/' or '\').
QString FolderOf(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

bool SameFolder(const QString& a, const QString& b)
{
    auto normal = [](QString f) { return WithTrailingSeparator(f.replace(QLatin1Char('\\'), QLatin1Char('/'))); };
    return normal(a).compare(normal(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QorLanguageSupport::QorLanguageSupport()
{
    SetDefaults();
}

QorLanguageSupport::~QorLanguageSupport() = default;

void QorLanguageSupport::SetDefaults()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    dlgFontName = QStringLiteral("MS Sans Serif");
    dlgFontSize = 8;
    m_languageName = QStringLiteral("English");
    m_missingAtLoad = 0;
    m_testMode = 0;
    m_testMarker = QLatin1Char('_');
    m_path.clear();
    m_active = 0;
}

int QorLanguageSupport::Get(const QString& english, QString& out)
{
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
        out = found->trimmed().isEmpty() ? english : *found;
        return 1;
    }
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

int QorLanguageSupport::AddMap(const QString& english, const QString& translation)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_translations.insert(english, translation);
    return 1;
}

int QorLanguageSupport::RemoveMap(const QString& english)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_translations.remove(english) != 0 ? 1 : 0;
}

void QorLanguageSupport::AddMissingMap(const QString& english)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_missing.append(english);
}

void QorLanguageSupport::SetLanguageTestMode(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SetDefaults();
    m_testMode = on ? 1 : 0;
    m_active = on ? 1 : 0;
    if (on)
        dlgFontName = QStringLiteral("Lucida Sans Unicode");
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

QorLanguageSupport::LangType QorLanguageSupport::CurrentKind() const
{
    if (!m_active)
        return NoLanguage;
    if (!m_stockLangDir.isEmpty() && SameFolder(FolderOf(m_path), m_stockLangDir))
        return StockLanguage;
    return UserLanguage;
}

void QorLanguageSupport::GetCurrentLanguageInfo(LangType& kind, QString& path) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    kind = CurrentKind();
    path = kind == NoLanguage ? QString() : m_path;
}

QString QorLanguageSupport::GetLanguageName() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_languageName;
}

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
