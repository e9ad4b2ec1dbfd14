/*
 * Runs the language picker, settings and editor dialogs against a QorLanguageSupport table and
 * checks both what they show and what they change in the table. Each test prepares a table, opens
 * a dialog on it and calls the dialog's handlers directly. File choices are queued in m_prompts,
 * and replies to nested dialogs are registered, before the handler that needs them runs. Messages
 * are then read back from m_prompts->shown(), and translations by indexing the table with the
 * English phrase.
 */
#include "DialogTestSupport.h"
#include "qorcore/ui/LanguageDialogs.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Temporary files go in m_dir and scripted prompts in m_prompts, both from DialogTest.
class LanguageDialogs : public DialogTest
{
protected:
    // A user's language file with ten untranslated phrases, so the editor has something to work on.
    void LoadUserLanguage(QorLanguageSupport& table, int missing)
    {
        // The number of phrases comes from the parameter: the tests below ask for 10, 2 and 0.
        const QString path = m_dir.filePath(QStringLiteral("mine.lan"));
        table.OnNewFile(path);
        // Numbering starts at 0, so "Phrase 3" is the fourth phrase and sits at index 3 of the
        // missing list.
        for (int i = 0; i < missing; ++i)
            table.AddMissingMap(QStringLiteral("Phrase %1").arg(i));
    }
};

TEST_F(LanguageDialogs, PickerWithoutStockLanguagesListsOnlyEnglish)
{
    QorLanguageSupport table;
    auto* picker = new DQorLanguagePicker(table);
    picker->show();
    // English has a row of its own even with no stock folder set, and it starts as the current
    // row.
    ASSERT_EQ(picker->List()->count(), 1);
    EXPECT_EQ(picker->List()->item(0)->text(), QStringLiteral("English"));
    EXPECT_EQ(picker->List()->currentRow(), 0);
    picker->close();
}

TEST_F(LanguageDialogs, PickerListsStockLanguagesAndLoadsTheOneChosen)
{
    // Two stock languages made by saving tables into the stock folder.
    const QString stock = m_dir.filePath(QStringLiteral("stock"));
    QDir().mkpath(stock);
    for (const char* name : { "Deutsch", "Svenska" }) {
        QorLanguageSupport made;
        // Each file translates "Close" as its own language name, so one lookup tells which file
        // the table has loaded.
        made.AddMap(QStringLiteral("Close"), QString::fromLatin1(name));
        ASSERT_TRUE(made.SaveLanguage(stock + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".lan")));
    }
    QorLanguageSupport table;
    table.SetStockLangDir(stock + QLatin1Char('/'));
    auto* picker = new DQorLanguagePicker(table);
    picker->show();
    // English comes first, then the two files: Deutsch is row 1 and Svenska row 2.
    ASSERT_EQ(picker->List()->count(), 3);
    // Moving the current row is enough to load a language, with no accept step.
    picker->List()->setCurrentRow(2);
    EXPECT_EQ(table[QStringLiteral("Close")], QStringLiteral("Svenska"));
    picker->List()->setCurrentRow(0);
    // With English the phrase is its own translation, so the lookup gives back the key.
    EXPECT_EQ(table[QStringLiteral("Close")], QStringLiteral("Close"));
    picker->close();
}

TEST_F(LanguageDialogs, NewLanguageFilePlaces)
{
    // Without a stock folder New asks for the file straight away.
    {
        QorLanguageSupport table;
        DQorLangSettings settings(table);
        settings.show();
        const QString path = m_dir.filePath(QStringLiteral("new.lan"));
        // Queued before OnNew, which asks for the file during the call.
        m_prompts->QueueFiles({ path });
        settings.OnNew();
        QorLanguageSupport::LangType kind;
        QString current;
        table.GetCurrentLanguageInfo(kind, current);
        EXPECT_EQ(kind, QorLanguageSupport::UserLanguage);
        EXPECT_EQ(current, path);
    }
    // With one, the stock folder itself is refused.
    {
        const QString stock = m_dir.filePath(QStringLiteral("stock"));
        QDir().mkpath(stock);
        QorLanguageSupport table;
        table.SetStockLangDir(stock + QLatin1Char('/'));
        DQorLangSettings settings(table);
        settings.show();
        // Drops whatever the first block left behind, so that the count of shown prompts below
        // covers this block alone.
        m_prompts->clear();
        m_prompts->QueueFiles({ stock + QStringLiteral("/mine.lan") });
        settings.OnNewLanguageCommand(DQorLangSettings::ID_EMPTY_LANGUAGE);
        ASSERT_EQ(m_prompts->shown().size(), 1u);
        EXPECT_EQ(m_prompts->shown()[0].text,
                  QStringLiteral("New Languages can not be created in the Stock Languages directory.  Pick another "
                                 "location."));
        // The refusal leaves the table without an active language.
        EXPECT_FALSE(table.IsActive());
    }
}

TEST_F(LanguageDialogs, AddingATranslationMovesTheLaterRowsUp)
{
    QorLanguageSupport table;
    LoadUserLanguage(table, 10);
    auto* editor = new DQorLanguageEditor(table);
    editor->show();
    ASSERT_EQ(editor->MissingList().GetItemCount(), 10);
    editor->MissingList().SetSingleSelection(3);
    // Registered before OnAdd because the entry dialog opens and is answered inside that call.
    // When OnAdd returns, the translation is already in the table.
    WhenShown<DQorLanguageTranslationEntry>([](DQorLanguageTranslationEntry& entry) {
        EXPECT_EQ(entry.m_english, QStringLiteral("Phrase 3"));
        static_cast<QLineEdit*>(QorDataExchange::FindControl(entry, DQorLanguageTranslationEntry::IDC_TRANSLATION))
            ->setText(QStringLiteral("Satz 3"));
        entry.accept();
    });
    editor->OnAdd();
    EXPECT_EQ(table[QStringLiteral("Phrase 3")], QStringLiteral("Satz 3"));
    EXPECT_EQ(table.GetMissingPhrases().size(), 9);
    FancyList& list = editor->MissingList();
    ASSERT_EQ(list.GetItemCount(), 9);
    for (int item = 0; item < list.GetItemCount(); ++item) {
        // The item data is the phrase's index in the missing list. Removing index 3 shifts
        // everything behind it down by one, so stored indexes above 3 must drop too or later rows
        // would point at the wrong phrase.
        const DWORD row = list.GetItemData(item);
        // Each row still names its own phrase in the table.
        EXPECT_EQ(list.GetItemText(item, 1), table.GetMissingPhrases().value(row)) << item;
    }
    // Phrase 4 had index 4 and now has 3, while Phrase 2 lies before the gap and keeps its index.
    EXPECT_EQ(list.GetItemText(list.GetItemFromRow(3), 1), QStringLiteral("Phrase 4"));
    EXPECT_EQ(list.GetItemText(list.GetItemFromRow(2), 1), QStringLiteral("Phrase 2"));
    EXPECT_EQ(editor->TransList().GetItemCount(), 1);
    editor->close();
}

TEST_F(LanguageDialogs, AddWithoutASelectionSaysSo)
{
    QorLanguageSupport table;
    LoadUserLanguage(table, 2);
    auto* editor = new DQorLanguageEditor(table);
    editor->show();
    // Nothing has been selected, so OnAdd must stop at a message instead of opening the entry
    // dialog.
    editor->OnAdd();
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Please select an untranslated phrase first."));
    editor->close();
}

TEST_F(LanguageDialogs, UntranslatedSearchStartsOverAfterAMiss)
{
    QorLanguageSupport table;
    LoadUserLanguage(table, 10);
    auto* editor = new DQorLanguageEditor(table);
    editor->show();
    auto* search =
        static_cast<QLineEdit*>(QorDataExchange::FindControl(*editor, DQorLanguageEditor::IDC_MISSING_SEARCH));
    search->setText(QStringLiteral("Phrase ?")); // the text change searches from the start
    // A value no row has, so that the 0 checked below must have been written by
    // GetSingleSelection.
    DWORD row = 99;
    ASSERT_TRUE(editor->MissingList().GetSingleSelection(row));
    EXPECT_EQ(row, 0u);
    editor->OnNextMissing();
    ASSERT_TRUE(editor->MissingList().GetSingleSelection(row));
    EXPECT_EQ(row, 1u);
    // A pattern without a match clears the selection.
    search->setText(QStringLiteral("nothing*"));
    EXPECT_FALSE(editor->MissingList().GetSingleSelection(row));
    // With signals blocked the new text does not start a search by itself, which leaves the first
    // search to OnNextMissing. It lands on row 0 and not on row 2, so the miss has reset the
    // position reached earlier.
    search->blockSignals(true);
    search->setText(QStringLiteral("Phrase*"));
    search->blockSignals(false);
    editor->OnNextMissing();
    ASSERT_TRUE(editor->MissingList().GetSingleSelection(row));
    EXPECT_EQ(row, 0u);
    editor->close();
}

TEST_F(LanguageDialogs, ImportIntoAnEmptyTableDoesNotAsk)
{
    const QString csv = m_dir.filePath(QStringLiteral("import.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line holds the English phrase and then its translation.
    file.write("Close,Schliessen\r\nOpen,Oeffnen\r\n");
    // Closed before the import so that the whole file is on disk when the editor reads it.
    file.close();
    QorLanguageSupport table;
    LoadUserLanguage(table, 0);
    auto* editor = new DQorLanguageEditor(table);
    editor->show();
    m_prompts->QueueFiles({ csv });
    editor->OnImport();
    // Picking the file is not recorded in shown(), so an empty list means that no question or
    // message came up.
    EXPECT_TRUE(m_prompts->shown().empty());
    EXPECT_EQ(editor->TransList().GetItemCount(), 2);
    EXPECT_EQ(table[QStringLiteral("Open")], QStringLiteral("Oeffnen"));
    editor->close();
}

} // namespace
