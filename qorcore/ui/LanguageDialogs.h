#pragma once
// The dialogs through which a user chooses, configures and edits the translation of the user interface: the
// small language picker, the language settings, the translation editor and its entry dialog. The picker and the
// editor are modeless, one of each, and delete themselves when closed.
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/FancyList.h"

#include <QBasicTimer>
#include <QDialog>
#include <QStringList>
#include <mutex>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QorDataExchange;

// One English phrase and its translation.
class DQorLanguageTranslationEntry : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21015, IDC_ENGLISH = 8048, IDC_TRANSLATION = 8049 };
    explicit DQorLanguageTranslationEntry(QWidget* parent = nullptr);

    QString m_english;
    QString m_translation;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// Lists "English" and the stock languages, or names the user's own language file; choosing an entry loads it.
class DQorLanguagePicker : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21042, IDC_LIST = 8186, IDC_CUSTOM_TITLE = 8187, IDC_CUSTOM_FILE = 8189, IDC_PROPERTIES = 8188,
        IDC_CLOSE = 8190, kRefreshTimer = 101
    };
    explicit DQorLanguagePicker(QorLanguageSupport& table, QWidget* parent = nullptr);

    // Shows what the table has loaded now.
    void Refresh();
    void OnSelectionChanged();
    QListWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QorLanguageSupport& m_table;
    bool m_updating = false;
    int m_shownSelection = -1;
    bool m_placed = false;
    QBasicTimer m_timer;
    QListWidget* m_list = nullptr;
    QLabel* m_customTitle = nullptr;
    QLabel* m_customFile = nullptr;
    QPushButton* m_properties = nullptr;
    QPushButton* m_close = nullptr;
};

// The language file in use and the dialog font.
class DQorLangSettings : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21016, IDC_BROWSE = 8039, IDC_CLEAR = 8040, IDC_STANDARD = 8041, IDC_EXPANDED = 8042,
        IDC_EDIT_FILE = 8043, IDC_NEW = 8044, IDC_FONT_NAME = 8045, IDC_FONT_SIZE = 8046, IDC_CURRENT = 8047,
        IDM_NEW_MENU = 21043, ID_EMPTY_LANGUAGE = 24003, ID_FIRST_STOCK_LANGUAGE = 24004
    };
    explicit DQorLangSettings(QorLanguageSupport& table, QWidget* parent = nullptr);

    QString m_currentLanguage;
    QString m_fontName;
    int m_fontSize = 8;

    void OnClear();
    void OnBrowse();
    void OnNew();
    void OnEditTranslationFile();
    // The menu under New: "Empty Language File" and one item per stock language (commands from 24004 on).
    QMenu* BuildNewMenu(QWidget* parent);
    // The command chosen from that menu: asks where the new file goes and creates it.
    void OnNewLanguageCommand(int command);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);
    bool AskNewFilePath(QString& path);
    void SetFont(const QString& name, int size);

    QorLanguageSupport& m_table;
    QPushButton* m_editFile = nullptr;
    QPushButton* m_new = nullptr;
};

// The translation editor: the phrases still untranslated above, the translation table below.
class DQorLanguageEditor : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21014, IDC_PATH = 8050, IDC_NAME_LABEL = 8051, IDC_MISSING_LIST = 8052, IDC_NAME = 8053,
        IDC_MISSING_SEARCH = 8054, IDC_ENGLISH_SEARCH = 8055, IDC_FOREIGN_SEARCH = 8056, IDC_TRANS_LIST = 8057,
        IDC_ADD = 8058, IDC_EDIT = 8059, IDC_DELETE = 8060, IDC_SAVE = 8061, IDC_APPLY = 8062,
        IDC_MISSING_COUNT = 8063, IDC_TRANS_COUNT = 8064, IDC_NEXT_MISSING = 8099, IDC_NEXT_ENGLISH = 8100,
        IDC_NEXT_FOREIGN = 8101, IDC_EXPORT = 8142, IDC_IMPORT = 8143, IDC_TAG_ON = 8149, IDC_TAG = 8150,
        IDC_CLEAR = 8185, IDC_FILE_GROUP = 8191, kPendingTimer = 101
    };

    class MissingFancyList : public FancyList
    {
    public:
        explicit MissingFancyList(DQorLanguageEditor& editor);

    protected:
        int SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending) override;

    private:
        DQorLanguageEditor& m_editor;
    };

    // A row stands for one entry of the translation table: its identifier is the entry's number in the table's
    // order when the list was filled, and the list keeps the entry's texts by that number.
    class TransFancyList : public FancyList
    {
    public:
        explicit TransFancyList(DQorLanguageEditor& editor);
        QString English(DWORD row) const { return row < DWORD(m_english.size()) ? m_english[row] : QString(); }
        QString Translation(DWORD row) const
        {
            return row < DWORD(m_translation.size()) ? m_translation[row] : QString();
        }
        void Fill(const QMap<QString, QString>& table);

    protected:
        int SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending) override;

    private:
        DQorLanguageEditor& m_editor;
        QStringList m_english;
        QStringList m_translation;
    };

    explicit DQorLanguageEditor(QorLanguageSupport& table, QWidget* parent = nullptr);
    ~DQorLanguageEditor() override;

    // A phrase was appended to the untranslated phrases at index; it is listed on the next timer tick. May be
    // called from any thread.
    void AddPendingMissingEntry(const QString& english, qsizetype index);
    // Lists the pending phrases (the timer's work).
    void TakePendingEntries();

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnClearMissing();
    void OnSave();
    void OnApply();
    void OnExport();
    void OnImport();
    void OnMissingSearchChanged();
    void OnNextMissing();
    void OnNextEnglish();
    void OnNextForeign();

    MissingFancyList& MissingList() { return *m_missingList; }
    TransFancyList& TransList() { return *m_transList; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct PendingMissingMapEntry
    {
        QString english;
        qsizetype index = 0;
    };

    void FillMissing();
    void FillTranslations();
    void ShowCounts();
    void SearchTranslations(bool english);
    // Runs the entry dialog; true with the translation entered.
    bool RunEntry(const QString& english, QString& translation);

    QorLanguageSupport& m_table;
    bool m_initialised = false;
    QBasicTimer m_timer;
    std::mutex m_pendingLock;
    std::vector<PendingMissingMapEntry> m_pending;
    bool m_takingPending = false;
    QStringList m_missing;   // the untranslated phrases as listed, by row
    MissingFancyList* m_missingList = nullptr;
    TransFancyList* m_transList = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_missingSearch = nullptr;
    QLineEdit* m_englishSearch = nullptr;
    QLineEdit* m_foreignSearch = nullptr;
    quint64 m_missingResume = 0;
    quint64 m_englishResume = 0;
    quint64 m_foreignResume = 0;
};
