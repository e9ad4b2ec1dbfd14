#pragma once
// The process-wide translation table. Every text shown to a user is written in English in the code and passes
// through QorLang before it is shown: QorLang[QStringLiteral("English text")] gives the translation of the loaded
// language, or the English text when there is none. Untranslated texts met while a user's own language file is
// loaded are collected as missing phrases, so that a translator can complete the file later.
//
// Language files ("*.lan") are one object stream of this object. Version 4, the one written, holds an enciphered
// body that ends in its CRC-32; versions 0 to 3 are read.
#include "platform/CObject.h"
#include "platform/Exceptions.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KVIPSignOn;
class QorLanguageDialogs;
class QObject;

class QorLanguageSupport : public CObject
{
    DECLARE_SERIAL(QorLanguageSupport)

public:
    // The kind of language in use.
    enum LangType { NoLanguage = 0, StockLanguage = 1, UserLanguage = 2 };

    // A version-4 language file whose body does not match its checksum.
    class CQorLangCheckSumMismatchException : public CException
    {
    public:
        const char* ClassName() const override { return "CQorLangCheckSumMismatchException"; }
        bool GetErrorMessage(QString& text) const override
        {
            text = QStringLiteral("The language file does not match its checksum.");
            return true;
        }
    };

    static constexpr BYTE kFileVersion = 4;

    QorLanguageSupport();
    ~QorLanguageSupport() override;
    QorLanguageSupport(const QorLanguageSupport&) = delete;
    QorLanguageSupport& operator=(const QorLanguageSupport&) = delete;

    void Serialize(CArchive& ar) override;

    // Lookup: out receives the translation, or the English text. Returns 1 when a translation was found (or test
    // mode is on), 0 otherwise; an empty text leaves out untouched.
    virtual int Get(const QString& english, QString& out);
    virtual QString operator[](const QString& english);
    // Reverse lookup: the English key of the first pair whose translation equals the text exactly.
    bool GetEnglishFromTranslation(const QString& translation, QString& english) const;

    // Editing the table.
    int AddMap(const QString& english, const QString& translation);
    int RemoveMap(const QString& english);
    void AddMissingMap(const QString& english);
    // The translation editor's edits of the missing phrases: one taken out (once translated), or all.
    void RemoveMissingAt(qsizetype index);
    void ClearMissing();
    // The first missing phrase from start on (from 0 when start is past the end) whose trimmed text matches the
    // wildcard pattern anywhere, ignoring case. No wrap-around.
    bool SearchMissing(const QString& pattern, quint64& foundIndex, const quint64& start) const;
    // Walks the pairs in map order testing the trimmed key (searchEnglish) or the trimmed translation; matches are
    // numbered from 0 and the first whose number is at least *matchNumber (0 when null or not below the pair
    // count) is given, with its number written back.
    bool SearchTranslation(const QString& pattern, bool searchEnglish, QString& foundEnglish, QString& foundTranslation,
                           quint64* matchNumber) const;
    // One CSV row (English, translation) per pair, in UTF-8 with CR LF line ends; line ends and backslashes inside
    // the texts are written as \r, \n and \\ so that every pair stays on its row. Missing phrases are not
    // exported. 1 when the file was written.
    int ExportLanguageData(const QString& path) const;
    // Adds the pairs of a ".csv" export or of another ".lan" file (replacing values of the same English text);
    // without merge the table is emptied first, but only once the file was read. 0 on failure, for a file of any
    // other extension included; the missing phrases are not touched.
    int ImportLanguageData(const QString& path, int merge);

    // Files and settings.
    bool LoadLanguage();
    int LoadLanguage(const QString& path, const int& silent);
    int SaveLanguage(const QString& path);
    int SaveMissingIfNeeded();
    void WriteSettingsToRegistry();
    void OnNewFile();
    void OnNewFile(const QString& path);
    void SetDefaults();
    void SetLanguageTestMode(bool on);
    void ApplyTestMode(QString& text) const;
    void ClearTag();
    void SetStockLangDir(const QString& folder);
    QString GetStockLangDir() const;
    void GetStockLangFiles(QStringList& out) const;
    void GetCurrentLanguageInfo(LangType& kind, QString& path) const;

    // The language dialogs. PopEditor needs a loaded language ("You must first have a language file defined before
    // you can edit it." otherwise); each returns false when no dialogs are installed.
    bool PopEditor();
    bool ShowLanguagePickerDialog();
    bool ChangeLanguage();
    // Installs the toolkit's dialogs (not owned; null removes them).
    void SetDialogs(QorLanguageDialogs* dialogs);

    // Listeners: each receives a MessageEvent with its message number (both parameters 0) when the table changes.
    void AddLanguageChangeEventListener(QObject* window, unsigned message);
    void NotifyChangeEventListeners();

    // The measuring host's sign-on (instrument interfaces follow the host's language from the next start on). The
    // table needs only the sign-on's language kind and file, so the handler lives beside the link that receives
    // the message and hands those two fields to OnHostLanguage.
    void OnKVIPSignOn(KVIPSignOn& signOn);
    void OnHostLanguage(int languageKind, const QString& languageFilePath);

    bool IsTestMode() const;
    bool IsActive() const;
    QString GetLanguageName() const;
    void SetLanguageName(const QString& name);
    QString GetTag() const;
    QMap<QString, QString> GetTranslations() const;
    QStringList GetMissingPhrases() const;

    // The dialog font that goes with the language; read and written directly by the dialog font helpers and the
    // language settings dialog.
    int dlgFontSize = 8;
    QString dlgFontName;

private:
    struct HostLanguage
    {
        int kind = 0;
        QString filePath;
    };
    struct ChangeEventListener
    {
        QPointer<QObject> window;
        unsigned message = 0;
    };

    LangType CurrentKind() const;
    // A path the host named is used only when it is a language file inside this program's stock language folder.
    bool IsAcceptableHostLanguageFile(const QString& path) const;
    void ReadClearBody(CArchive& ar, BYTE version);
    void ReadEncipheredBody(CArchive& ar);
    void WriteEncipheredBody(CArchive& ar);
    void ReadPairsAndPhrases(CArchive& ar);
    // Takes over the content read into another table.
    void AdoptContent(QorLanguageSupport& loaded);

    // The table is read from worker threads (solvers, jobs) as well as the application's thread, so the fields
    // are guarded.
    mutable std::recursive_mutex m_lock;
    QString m_stockLangDir;
    // The language the host named at sign-on; none before the host signed on.
    std::optional<HostLanguage> m_hostLanguage;
    int m_pendingMode = 0;
    int m_testMode = 0;
    QChar m_testMarker = QLatin1Char('_');
    QMap<QString, QString> m_translations;
    QString m_languageName;
    QStringList m_missing;
    int m_active = 0;
    int m_missingAtLoad = 0;
    QString m_path;
    std::vector<ChangeEventListener> m_listeners;
    QorLanguageDialogs* m_dialogs = nullptr;
    QString m_tag;
};

// The one translation table of the process.
extern QorLanguageSupport QorLang;
