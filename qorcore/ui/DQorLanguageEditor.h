#pragma once
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/FancyList.h"

#include <QBasicTimer>
#include <QDialog>
#include <QMap>
#include <QStringList>

#include <mutex>
#include <vector>

class QGroupBox;
class QHBoxLayout;
class QLineEdit;

// The translation editor: the phrases still untranslated above, the translation table below.
class DQorLanguageEditor : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21014,
        IDC_PATH = 8050,
        IDC_NAME_LABEL = 8051,
        IDC_MISSING_LIST = 8052,
        IDC_NAME = 8053,
        IDC_MISSING_SEARCH = 8054,
        IDC_ENGLISH_SEARCH = 8055,
        IDC_FOREIGN_SEARCH = 8056,
        IDC_TRANS_LIST = 8057,
        IDC_ADD = 8058,
        IDC_EDIT = 8059,
        IDC_DELETE = 8060,
        IDC_SAVE = 8061,
        IDC_APPLY = 8062,
        IDC_MISSING_COUNT = 8063,
        IDC_TRANS_COUNT = 8064,
        IDC_NEXT_MISSING = 8099,
        IDC_NEXT_ENGLISH = 8100,
        IDC_NEXT_FOREIGN = 8101,
        IDC_EXPORT = 8142,
        IDC_IMPORT = 8143,
        IDC_TAG_ON = 8149,
        IDC_TAG = 8150,
        IDC_CLEAR = 8185,
        IDC_FILE_GROUP = 8191,
        kPendingTimer = 101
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
        // Not read: unlike the missing-phrase list, this one sorts by the texts it keeps itself.
        [[maybe_unused]] DQorLanguageEditor& m_editor;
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

    // The constructor's parts, top to bottom.
    QGroupBox* createFileGroup();
    QHBoxLayout* createMissingSearchRow();
    QHBoxLayout* createMissingListArea();
    QHBoxLayout* createTranslationSearchRow();
    QHBoxLayout* createTranslationListArea();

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
    QStringList m_missing; // the untranslated phrases as listed, by row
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
