#pragma once
// The process-wide translation table. Every text shown to a user is written in English in the code and passes
// through QorLang before it is shown: QorLang[QStringLiteral("English text")] gives the translation of the loaded
// language, or the English text when there is none. Untranslated texts met while a user's own language file is
// loaded are collected as missing phrases, so that a translator can complete the file later.
#include "platform/CObject.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <mutex>

class QorLanguageSupport : public CObject
{
    DECLARE_SERIAL(QorLanguageSupport)

public:
    // The kind of language in use.
    enum LangType { NoLanguage = 0, StockLanguage = 1, UserLanguage = 2 };

    QorLanguageSupport();
    ~QorLanguageSupport() override;
    QorLanguageSupport(const QorLanguageSupport&) = delete;
    QorLanguageSupport& operator=(const QorLanguageSupport&) = delete;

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

    void SetDefaults();
    void SetLanguageTestMode(bool on);
    void ApplyTestMode(QString& text) const;
    bool IsTestMode() const;
    bool IsActive() const;

    void SetStockLangDir(const QString& folder);
    QString GetStockLangDir() const;
    void GetCurrentLanguageInfo(LangType& kind, QString& path) const;

    QString GetLanguageName() const;
    QMap<QString, QString> GetTranslations() const;
    QStringList GetMissingPhrases() const;

    // The dialog font that goes with the language; read and written directly by the dialog font helpers and the
    // language settings dialog.
    int dlgFontSize = 8;
    QString dlgFontName;

protected:
    LangType CurrentKind() const;

    // The table is read from worker threads (solvers, jobs) as well as the application's thread, so the map and
    // the missing phrases are guarded.
    mutable std::recursive_mutex m_lock;
    QString m_stockLangDir;
    int m_pendingMode = 0;
    int m_testMode = 0;
    QChar m_testMarker = QLatin1Char('_');
    QMap<QString, QString> m_translations;
    QString m_languageName;
    QStringList m_missing;
    int m_active = 0;
    int m_missingAtLoad = 0;
    QString m_path;
    QString m_tag;
};

// The one translation table of the process.
extern QorLanguageSupport QorLang;
