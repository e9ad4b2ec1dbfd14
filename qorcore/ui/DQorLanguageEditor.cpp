/*
 * Lets the user translate phrases that have no translation yet and edit the existing ones, while
 * the language data itself stays in the QorLanguageSupport object. Both lists hold copies: a
 * command changes the table first and then refills or corrects the list. A list line is tied to
 * its phrase by a stored row number, not by its place on screen, so sorting does no harm. Newly
 * reported phrases wait in a locked queue until a timer tick lists them. The first show fills the
 * lists and starts that timer, and closing the window stops it.
 */
#include "qorcore/ui/DQorLanguageEditor.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/ui/DQorLanguageTranslationEntry.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "qorcore/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// While the event loop is running, a reported phrase shows up in the list after about half a
// second at most.
constexpr int kPendingPeriodMs = 500;

// Spaces at the ends and letter case do not count, so " Open" and "open" compare as 0. The result
// is cut down to -1, 0 or 1, which the sort operators can negate for descending order.
int CompareTexts(const QString& a, const QString& b)
{
    const int c = a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The button has an arrow but no caption, so the tooltip is what tells the user its purpose. The
// tip is looked up in QorLang first and then cut, so the limit of 79 characters applies to the
// translated text.
QPushButton* IconButton(QWidget* parent, int controlId, const QString& tip)
{
    QPushButton* button = dialogkit::Button(parent, controlId, QString());
    button->setIcon(parent->style()->standardIcon(QStyle::SP_ArrowForward));
    button->setToolTip(QorLang[tip].left(79));
    return button;
}

} // namespace

DQorLanguageEditor::MissingFancyList::MissingFancyList(DQorLanguageEditor& editor) : m_editor(editor) {}

// The two rows are indexes into m_missing, not screen positions. QStringList::value gives an empty
// string for an index out of range, so such a row sorts as an empty phrase instead of failing. A
// column other than 0 and 1 compares as equal.
int DQorLanguageEditor::MissingFancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    int result = 0;
    // The numbers are compared as numbers, which puts 9 before 10; the column's texts would sort
    // "10" before "9".
    if (column == 0)
        result = row1 < row2 ? -1 : (row1 > row2 ? 1 : 0);
    else if (column == 1)
        result = CompareTexts(m_editor.m_missing.value(row1), m_editor.m_missing.value(row2));
    return ascending ? result : -result;
}

DQorLanguageEditor::TransFancyList::TransFancyList(DQorLanguageEditor& editor) : m_editor(editor) {}

// Rebuilds the list from the table. Each row number is the entry's position in the map's key order
// and also the index into m_english and m_translation. The numbers hold only until the next fill:
// with the keys "Close" and "Open", "Open" is row 1, but once "Exit" has been added it is row 2.
void DQorLanguageEditor::TransFancyList::Fill(const QMap<QString, QString>& table)
{
    setUpdatesEnabled(false);
    DeleteAllItems();
    m_english.clear();
    m_translation.clear();
    DWORD number = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it, ++number) {
        // The texts are stored before the row that refers to them, so English() and Translation()
        // can answer for the row as soon as it exists.
        m_english.append(it.key());
        m_translation.append(it.value());
        const int item = InsertItem(GetItemCount(), QString::number(number), number);
        // Only the display is trimmed. m_english keeps the key exactly as the table has it,
        // because OnEdit, OnDelete and the search work with the exact text.
        SetItemText(item, 1, it.key().trimmed());
        SetItemText(item, 2, it.value());
    }
    setUpdatesEnabled(true);
}

int DQorLanguageEditor::TransFancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    int result = 0;
    if (column == 0)
        result = row1 < row2 ? -1 : (row1 > row2 ? 1 : 0);
    else if (column == 1)
        result = CompareTexts(English(row1), English(row2));
    else if (column == 2)
        result = CompareTexts(Translation(row1), Translation(row2));
    return ascending ? result : -result;
}

// Only builds the controls. The lists, the name and the window position wait for the first
// showEvent.
DQorLanguageEditor::DQorLanguageEditor(QorLanguageSupport& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    setObjectName(QStringLiteral("DQorLanguageEditor"));
    setWindowTitle(QStringLiteral("Qor Language Translation Interface"));
    // The dialog deletes itself when closed, so it has to be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    // Built top to bottom, so the controls keep their tab order. The layout keeps the lists growing with the
    // window and the buttons at their edges.
    QGroupBox* fileGroup = createFileGroup();
    QHBoxLayout* missingSearch = createMissingSearchRow();
    QHBoxLayout* missingList = createMissingListArea();
    QHBoxLayout* transSearch = createTranslationSearchRow();
    QHBoxLayout* transList = createTranslationListArea();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addLayout(missingSearch);
    // Both list areas have stretch 1 and the other rows have none, so extra height is shared
    // equally between the two lists.
    layout->addLayout(missingList, 1);
    layout->addLayout(transSearch);
    layout->addLayout(transList, 1);
}

QGroupBox* DQorLanguageEditor::createFileGroup()
{
    using dialogkit::WithId;
    auto* fileGroup = WithId(new QGroupBox(QStringLiteral("Language File"), this), IDC_FILE_GROUP);
    // ShowCounts finds this label by its identifier and puts the path of the current language file
    // in it.
    auto* path = WithId(new QLabel(QStringLiteral("Static"), fileGroup), IDC_PATH);
    m_name = WithId(new QLineEdit(fileGroup), IDC_NAME);
    m_name->setMinimumWidth(220);
    auto* apply = dialogkit::Button(fileGroup, IDC_APPLY, QStringLiteral("Apply"));
    auto* exportButton = dialogkit::Button(fileGroup, IDC_EXPORT, QStringLiteral("Export"));
    auto* importButton = dialogkit::Button(fileGroup, IDC_IMPORT, QStringLiteral("Import"));
    auto* save = dialogkit::Button(fileGroup, IDC_SAVE, QStringLiteral("Save"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(save);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(WithId(new QLabel(QStringLiteral("Language Name:"), fileGroup), IDC_NAME_LABEL));
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(apply);
    nameRow->addStretch(1);
    nameRow->addWidget(exportButton);
    nameRow->addWidget(importButton);
    auto* fileLayout = new QVBoxLayout(fileGroup);
    fileLayout->addLayout(pathRow);
    fileLayout->addLayout(nameRow);

    connect(apply, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnApply, "Language editor: OnApply"));
    connect(exportButton, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnExport, "Language editor: OnExport"));
    connect(importButton, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnImport, "Language editor: OnImport"));
    connect(save, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnSave, "Language editor: OnSave"));
    return fileGroup;
}

QHBoxLayout* DQorLanguageEditor::createMissingSearchRow()
{
    using dialogkit::WithId;
    m_missingSearch = WithId(new QLineEdit(this), IDC_MISSING_SEARCH);
    auto* nextMissing = IconButton(this, IDC_NEXT_MISSING, QStringLiteral("Next Missing Phrase"));
    auto* missingRow = new QHBoxLayout;
    missingRow->addWidget(new QLabel(QStringLiteral("Search:"), this));
    missingRow->addWidget(m_missingSearch);
    missingRow->addWidget(nextMissing);
    missingRow->addWidget(new QLabel(QStringLiteral("(wildcards: *  ?)"), this));
    missingRow->addStretch(1);
    missingRow->addWidget(WithId(new QLabel(QStringLiteral("Untranslated Phrases:"), this), IDC_MISSING_COUNT));

    connect(nextMissing, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextMissing, "Language editor: OnNextMissing"));
    // This search runs at every change of the text, unlike the two searches of the translation
    // table.
    connect(m_missingSearch, &QLineEdit::textChanged, this,
            GuardedSlot(this, &DQorLanguageEditor::OnMissingSearchChanged, "Language editor: OnMissingSearchChanged"));
    return missingRow;
}

QHBoxLayout* DQorLanguageEditor::createMissingListArea()
{
    m_missingList = dialogkit::WithId(new MissingFancyList(*this), IDC_MISSING_LIST);
    m_missingList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_missingList->InsertColumn(0, QorLang[QStringLiteral("#")], 50);
    m_missingList->InsertColumn(1, QorLang[QStringLiteral("Phrase")], 500);
    m_missingList->headerItem()->setTextAlignment(0, Qt::AlignRight);
    auto* clear = dialogkit::Button(this, IDC_CLEAR, QStringLiteral("Clear"));
    auto* missingArea = new QHBoxLayout;
    missingArea->addWidget(m_missingList, 1);
    auto* missingButtons = new QVBoxLayout;
    missingButtons->addWidget(clear);
    missingButtons->addStretch(1);
    missingArea->addLayout(missingButtons);

    connect(clear, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnClearMissing, "Language editor: OnClearMissing"));
    connect(m_missingList, &QTreeWidget::itemDoubleClicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnAdd, "Language editor: OnAdd"));
    return missingArea;
}

QHBoxLayout* DQorLanguageEditor::createTranslationSearchRow()
{
    using dialogkit::WithId;
    m_englishSearch = WithId(new QLineEdit(this), IDC_ENGLISH_SEARCH);
    m_foreignSearch = WithId(new QLineEdit(this), IDC_FOREIGN_SEARCH);
    auto* transRow = new QHBoxLayout;
    transRow->addWidget(new QLabel(QStringLiteral("Search:"), this));
    transRow->addWidget(m_englishSearch);
    auto* nextEnglish = IconButton(this, IDC_NEXT_ENGLISH, QStringLiteral("Next English Phrase"));
    auto* nextForeign = IconButton(this, IDC_NEXT_FOREIGN, QStringLiteral("Next Foreign Phrase"));
    transRow->addWidget(nextEnglish);
    transRow->addWidget(m_foreignSearch);
    transRow->addWidget(nextForeign);
    transRow->addStretch(1);
    transRow->addWidget(WithId(new QLabel(QStringLiteral("Translation Table:"), this), IDC_TRANS_COUNT));

    // Typing only moves the next search back to the start of the table; Enter or the arrow button
    // runs it. Without the reset, a new pattern would miss matches that lie before the last hit.
    connect(m_englishSearch, &QLineEdit::textChanged, this, [this] { m_englishResume = 0; });
    connect(m_foreignSearch, &QLineEdit::textChanged, this, [this] { m_foreignResume = 0; });
    connect(nextEnglish, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextEnglish, "Language editor: OnNextEnglish"));
    connect(nextForeign, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextForeign, "Language editor: OnNextForeign"));
    connect(m_englishSearch, &QLineEdit::returnPressed, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextEnglish, "Language editor: OnNextEnglish"));
    connect(m_foreignSearch, &QLineEdit::returnPressed, this,
            GuardedSlot(this, &DQorLanguageEditor::OnNextForeign, "Language editor: OnNextForeign"));
    return transRow;
}

QHBoxLayout* DQorLanguageEditor::createTranslationListArea()
{
    m_transList = dialogkit::WithId(new TransFancyList(*this), IDC_TRANS_LIST);
    m_transList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_transList->InsertColumn(0, QorLang[QStringLiteral("#")], 50);
    m_transList->InsertColumn(1, QorLang[QStringLiteral("Phrase")], 250);
    m_transList->InsertColumn(2, QorLang[QStringLiteral("Translation")], 250);
    // Add stands beside the translation list but works on the phrase selected in the upper list,
    // just as a double click there does.
    auto* add = dialogkit::Button(this, IDC_ADD, QStringLiteral("Add"));
    auto* edit = dialogkit::Button(this, IDC_EDIT, QStringLiteral("Edit"));
    edit->setDefault(true);
    auto* remove = dialogkit::Button(this, IDC_DELETE, QStringLiteral("Delete"));
    auto* done = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Done"));
    auto* transButtons = new QVBoxLayout;
    transButtons->addWidget(add);
    transButtons->addWidget(edit);
    transButtons->addWidget(remove);
    transButtons->addStretch(1);
    transButtons->addWidget(done);
    auto* transArea = new QHBoxLayout;
    transArea->addWidget(m_transList, 1);
    transArea->addLayout(transButtons);

    connect(add, &QPushButton::clicked, this, GuardedSlot(this, &DQorLanguageEditor::OnAdd, "Language editor: OnAdd"));
    connect(edit, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnEdit, "Language editor: OnEdit"));
    connect(remove, &QPushButton::clicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnDelete, "Language editor: OnDelete"));
    // Done goes through close(), so closeEvent can stop the timer and store the window position
    // before the dialog is deleted.
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    connect(m_transList, &QTreeWidget::itemDoubleClicked, this,
            GuardedSlot(this, &DQorLanguageEditor::OnEdit, "Language editor: OnEdit"));
    return transArea;
}

DQorLanguageEditor::~DQorLanguageEditor() = default;

void DQorLanguageEditor::showEvent(QShowEvent* event)
{
    // A window can be shown more than once in its life. The flag keeps a later show from refilling
    // the lists, overwriting a name being typed and moving the window back to its stored place.
    if (!m_initialised) {
        m_initialised = true;
        // The captions are translated before the lists and the name field get their contents, so
        // this pass meets the dialog's own texts and not the language data.
        QorWidgetTranslation::Translate(this, 1);
        FillMissing();
        FillTranslations();
        m_table.ClearTag();
        m_name->setText(m_table.GetLanguageName());
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguageEditor"), *this,
                                      PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::CheckMonitors);
        // The window never gets smaller than it opened.
        setMinimumSize(sizeHint());
        m_timer.start(kPendingPeriodMs, this);
    }
    QDialog::showEvent(event);
}

void DQorLanguageEditor::closeEvent(QCloseEvent* event)
{
    // Stopped first, so that no further tick works on the lists while the window is going away.
    m_timer.stop();
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("DQorLanguageEditor"), *this,
                               PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::ShowState
                                   | PersistentWnd::CheckMonitors);
    QDialog::closeEvent(event);
}

// A QBasicTimer has no signal of its own; its ticks arrive here and are told apart by their
// identifier. Other timers belong to the base class and are passed on.
void DQorLanguageEditor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        TakePendingEntries();
    else
        QDialog::timerEvent(event);
}

// Touches the locked queue and no control, because Qt widgets may be used only from the GUI
// thread. The index is the phrase's place among the table's untranslated phrases and later becomes
// its row number.
void DQorLanguageEditor::AddPendingMissingEntry(const QString& english, qsizetype index)
{
    std::lock_guard<std::mutex> guard(m_pendingLock);
    m_pending.push_back({ english, index });
}

// Moves the queued phrases into m_missing and the list. It has to run on the GUI thread, since it
// changes widgets.
void DQorLanguageEditor::TakePendingEntries()
{
    // Letting waiting events run below may bring the timer back; it must not list the same phrases twice.
    if (m_takingPending)
        return;
    std::vector<PendingMissingMapEntry> pending;
    {
        // The swap takes the whole queue at once, and the lock ends before the list work begins.
        // Reporting threads therefore wait only for the swap, and a phrase reported by this same
        // thread during the list work cannot block on a mutex it already holds.
        std::lock_guard<std::mutex> guard(m_pendingLock);
        pending.swap(m_pending);
    }
    if (pending.empty())
        return;
    m_takingPending = true;
    m_missingList->setUpdatesEnabled(false);
    for (const PendingMissingMapEntry& entry : pending) {
        // Makes room when the index lies beyond the end. With 3 phrases and index 5 the list grows
        // to 6, and places 3 and 4 stay empty strings until their own entries arrive.
        if (entry.index >= m_missing.size())
            m_missing.resize(entry.index + 1);
        m_missing[entry.index] = entry.english;
        // New phrases go in at the top, where they are noticed. From here on the position in the
        // list and the row number differ, so code that needs the phrase must go by the row number.
        const int item = m_missingList->InsertItem(0, QString::number(entry.index), DWORD(entry.index));
        m_missingList->SetItemText(item, 1, entry.english);
    }
    m_missingList->setUpdatesEnabled(true);
    ShowCounts();
    // Lets the list repaint at once. The flag is still set during this call, so a tick that
    // arrives here returns and leaves its phrases queued for the next one.
    QCoreApplication::processEvents();
    m_takingPending = false;
}

// Reads the untranslated phrases afresh, after which row number i stands for m_missing[i] again.
// Use it when the table's list has changed in more than one place; OnAdd corrects the rows itself.
void DQorLanguageEditor::FillMissing()
{
    m_missing = m_table.GetMissingPhrases();
    m_missingList->setUpdatesEnabled(false);
    m_missingList->DeleteAllItems();
    for (qsizetype i = 0; i < m_missing.size(); ++i) {
        const int item = m_missingList->InsertItem(int(i), QString::number(i), DWORD(i));
        // The spaces are cut only for display; m_missing keeps the full phrase, which OnAdd needs
        // as the key of the new translation.
        m_missingList->SetItemText(item, 1, m_missing[i].trimmed());
    }
    m_missingList->setUpdatesEnabled(true);
    ShowCounts();
}

void DQorLanguageEditor::FillTranslations()
{
    m_transList->Fill(m_table.GetTranslations());
    ShowCounts();
}

// Shows the number of listed rows, not the size of the table, so phrases still in the queue are
// not counted yet. The casts depend on the create methods giving these three identifiers to QLabel
// objects; another kind of control under one of them would make the casts invalid.
void DQorLanguageEditor::ShowCounts()
{
    QLabel* missing = static_cast<QLabel*>(QorDataExchange::FindControl(*this, IDC_MISSING_COUNT));
    QLabel* trans = static_cast<QLabel*>(QorDataExchange::FindControl(*this, IDC_TRANS_COUNT));
    QLabel* path = static_cast<QLabel*>(QorDataExchange::FindControl(*this, IDC_PATH));
    missing->setText(QorFormat(QorLang[QStringLiteral("Untranslated Phrases:  %d")], m_missingList->GetItemCount()));
    trans->setText(QorFormat(QorLang[QStringLiteral("Translations:  %d")], m_transList->GetItemCount()));
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString file;
    m_table.GetCurrentLanguageInfo(kind, file);
    path->setText(QorFormat(QorLang[QStringLiteral("Path:  %s")], file));
}

// The translation is both input and output: its text is offered for editing and is replaced only
// when the dialog is accepted. exec() runs its own event loop, so timer ticks go on while the
// dialog is open.
bool DQorLanguageEditor::RunEntry(const QString& english, QString& translation)
{
    DQorLanguageTranslationEntry entry(this);
    entry.m_english = english;
    entry.m_translation = translation;
    dialogkit::UseLanguageFont(entry, DQorLanguageTranslationEntry::IDD);
    if (entry.exec() != QDialog::Accepted)
        return false;
    translation = entry.m_translation;
    return true;
}

// Turns the selected untranslated phrase into a translation. The table, m_missing and the row
// numbers all have to lose the same index, or a later selection would find the wrong phrase.
void DQorLanguageEditor::OnAdd()
{
    DWORD row = 0;
    if (!m_missingList->GetSingleSelection(row) || row >= DWORD(m_missing.size())) {
        dialogkit::Message(QStringLiteral("Please select an untranslated phrase first."), Prompt::MB_OK);
        return;
    }
    // This is a copy, because a timer tick during the entry dialog may enlarge m_missing and move
    // its contents.
    const QString english = m_missing[row];
    QString translation;
    if (!RunEntry(english, translation))
        return;
    m_table.AddMap(english, translation);
    m_table.RemoveMissingAt(qsizetype(row));
    m_missing.removeAt(row);
    m_missingList->DeleteItem(m_missingList->GetItemFromRow(row));
    // The later phrases moved up by one in the table; their rows follow.
    const int count = m_missingList->GetItemCount();
    // After row 1 is removed from 0 to 4, the rows 0, 2, 3 and 4 are left, and the last three
    // become 1, 2 and 3. The new numbers are collected first and written in a second pass, so
    // reading is finished before any number changes.
    std::vector<std::pair<int, DWORD>> moved;
    for (int item = 0; item < count; ++item) {
        const DWORD itemRow = m_missingList->GetItemData(item);
        if (itemRow > row)
            moved.emplace_back(item, itemRow - 1);
    }
    for (const auto& [item, newRow] : moved)
        m_missingList->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(newRow));
    FillTranslations();
}

// Does nothing without a selection. RunEntry gives back only a translation, so the English key
// stays the one the row had, and a cancelled dialog leaves the table as it was.
void DQorLanguageEditor::OnEdit()
{
    DWORD row = 0;
    if (!m_transList->GetSingleSelection(row))
        return;
    const QString english = m_transList->English(row);
    QString translation = m_transList->Translation(row);
    if (!RunEntry(english, translation))
        return;
    m_table.AddMap(english, translation);
    FillTranslations();
}

// A deleted translation is not lost from sight: its English phrase goes back to the untranslated
// ones. Both lists are therefore read again, after both changes to the table.
void DQorLanguageEditor::OnDelete()
{
    DWORD row = 0;
    if (!m_transList->GetSingleSelection(row))
        return;
    const QString english = m_transList->English(row);
    m_table.RemoveMap(english);
    m_table.AddMissingMap(english);
    FillMissing();
    FillTranslations();
}

void DQorLanguageEditor::OnClearMissing()
{
    m_table.ClearMissing();
    // Reading the table again brings m_missing, the rows and the count into line together.
    FillMissing();
}

// Writes to the path the table gives as current, without asking for one. A name typed in the name
// field reaches the table only through Apply.
void DQorLanguageEditor::OnSave()
{
    WaitCursor wait;
    QorLanguageSupport::LangType kind = QorLanguageSupport::NoLanguage;
    QString file;
    m_table.GetCurrentLanguageInfo(kind, file);
    m_table.SaveLanguage(file);
}

void DQorLanguageEditor::OnApply()
{
    m_table.SetLanguageName(m_name->text());
}

void DQorLanguageEditor::OnExport()
{
    FileChoice choice;
    choice.open = false;
    choice.initialPath = QStringLiteral("Language File.csv");
    choice.filter = QStringLiteral("Comma delimited text file (*.csv);;All Files (*)");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    // The exported file is opened in the program registered for its type, but only after the
    // export has reported success.
    if (m_table.ExportLanguageData(chosen.first()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(chosen.first()));
}

void DQorLanguageEditor::OnImport()
{
    FileChoice choice;
    choice.open = true;
    choice.title = QStringLiteral("Format:  <English> , <Translation>");
    choice.filter = QStringLiteral("Language File (*.csv);;Language File (*.lan)");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    // With no translations there is nothing to merge with, so the question is left out and 0 is
    // passed. Otherwise Yes gives 1, and No gives 0 to replace the data.
    int merge = 0;
    if (!m_table.GetTranslations().isEmpty())
        merge = dialogkit::Message(QStringLiteral("Merge imported data into existing language?  (Responding No will "
                                                  "replace the current data)"),
                                   Prompt::MB_YESNO | Prompt::MB_ICONQUESTION)
                == Prompt::IDYES;
    m_table.ImportLanguageData(chosen.first(), merge);
    FillTranslations();
}

void DQorLanguageEditor::OnMissingSearchChanged()
{
    // Has to come before the search. If "op" was found at 12, the search would go on from 13, and
    // a change to "ope" would pass over phrase 12 although it may still match.
    m_missingResume = 0;
    OnNextMissing();
}

// The index found in the table serves directly as the row number in the list. The next search
// starts one past the hit, and a failed search clears the selection and goes back to 0. With
// matches at 4 and 9, repeated presses give 4, 9, no selection, then 4 again.
void DQorLanguageEditor::OnNextMissing()
{
    quint64 found = 0;
    if (m_table.SearchMissing(m_missingSearch->text(), found, m_missingResume)) {
        m_missingResume = found + 1;
        m_missingList->SetSingleSelection(DWORD(found));
        m_missingList->EnsureRowVisible(DWORD(found));
    } else {
        m_missingList->SetAllSelections(0);
        m_missingResume = 0;
    }
}

void DQorLanguageEditor::OnNextEnglish()
{
    SearchTranslations(true);
}

void DQorLanguageEditor::OnNextForeign()
{
    SearchTranslations(false);
}

// Serves both search fields, each with its own resume point, so stepping through one does not move
// the other.
void DQorLanguageEditor::SearchTranslations(bool english)
{
    quint64& resume = english ? m_englishResume : m_foreignResume;
    const QString pattern = english ? m_englishSearch->text() : m_foreignSearch->text();
    QString foundEnglish;
    QString foundTranslation;
    // Goes in as the place to start from and comes back as the number of the hit.
    quint64 match = resume;
    if (!m_table.SearchTranslation(pattern, english, foundEnglish, foundTranslation, &match)) {
        m_transList->SetAllSelections(0);
        resume = 0;
        return;
    }
    resume = match + 1;
    // The row is found by its English text, which is unique as a map key, so this does not depend
    // on the hit's number matching a row number. If the list does not hold the text, the selection
    // stays as it was.
    for (int item = 0; item < m_transList->GetItemCount(); ++item) {
        const DWORD row = m_transList->GetItemData(item);
        if (m_transList->English(row) == foundEnglish) {
            m_transList->SetSingleSelection(row);
            m_transList->EnsureRowVisible(row);
            return;
        }
    }
}
