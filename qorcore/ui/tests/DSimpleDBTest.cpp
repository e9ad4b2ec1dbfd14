/*
 * Exercises the dialog that lists the items of a SimpleDB and lets the user add, edit, copy,
 * delete or choose one. The tests call its handlers and then compare the store with the visible
 * list, since both must change together. EditedItem's static flag decides how its editor answers,
 * so confirmed and cancelled edits run without a real editor window. For modal runs, the steps are
 * registered with WhenShown before DSimpleDB::Run blocks, and answers to questions are queued in
 * advance.
 */
#include "DialogTestSupport.h"
#include "WindowShot.h"
#include "qorcore/ui/DSimpleDB.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/FancyList.h"
#include "qorcore/ui/QorDataExchange.h"

#include "platform/CArchive.h"

#include <QPushButton>

namespace {

// An item whose editor answers as the test says, and renames the item when confirmed.
class EditedItem : public SimpleDBItem
{
    // Supplies the run-time class that m_store is built with, from which the store creates its
    // items.
    DECLARE_SERIAL(EditedItem)
public:
    using SimpleDBItem::operator=;
    // The name grows only on a confirmed edit, so it shows what was accepted, while the counter
    // rises on a cancelled edit too.
    int Properties() override
    {
        ++edits;
        if (confirm)
            SetName(GetName() + QStringLiteral(" edited"));
        return confirm ? 1 : 0;
    }
    QString GetSummary() const override { return QStringLiteral("[%1]").arg(GetName()); }
    QString GetTypeString() const override { return QStringLiteral("Part"); }

    // Static because the store creates the items itself, so a test has no instance to set up
    // beforehand. SetUp resets both values.
    static inline bool confirm = true;
    static inline int edits = 0;
};

}  // namespace

IMPLEMENT_SERIAL(EditedItem, SimpleDBItem, 0)

namespace {

class DSimpleDBTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        EditedItem::confirm = true;
        EditedItem::edits = 0;
        // AddNew gives the index of the new item and does not call the editor, so the edit count
        // still starts from 0.
        for (const char* name : {"a", "b"})
            m_store.GetAt(m_store.AddNew())->SetName(QString::fromLatin1(name));
    }

    // The first column shows GetSummary(), so an item named a reads "[a]".
    static QStringList Lines(DSimpleDB& dialog)
    {
        QStringList lines;
        for (int i = 0; i < dialog.List().GetItemCount(); ++i)
            lines << dialog.List().GetItemText(i, 0);
        return lines;
    }
    static QPushButton* ButtonOf(DSimpleDB& dialog, int id)
    {
        return qobject_cast<QPushButton*>(QorDataExchange::FindControl(dialog, id));
    }

    SimpleDB m_store{RUNTIME_CLASS(EditedItem)};
};

TEST_F(DSimpleDBTest, AddEditCopyAndDeleteGoThroughTheItemsEditor)
{
    DSimpleDB dialog(m_store, false, -1);
    dialog.show();
    EXPECT_EQ(Lines(dialog), (QStringList{QStringLiteral("[a]"), QStringLiteral("[b]")}));

    dialog.OnAdd();
    EXPECT_EQ(m_store.GetSize(), 3);
    // The name is built from the type string and the new count, "Part" and 3, before the confirmed
    // editor adds its suffix.
    EXPECT_EQ(m_store[2]->GetName(), QStringLiteral("Part 3 edited"));

    dialog.OnEdit();  // nothing selected
    dialog.OnCopy();
    dialog.OnDelete();
    // The single edit is the one from OnAdd; without a selection the three calls above do nothing.
    EXPECT_EQ(EditedItem::edits, 1);
    EXPECT_EQ(m_store.GetSize(), 3);

    dialog.List().SetSingleSelection(0);
    dialog.OnCopy();
    // A copy goes in directly after its source, not at the end, which moves b from index 1 to 2.
    EXPECT_EQ(Lines(dialog), (QStringList{QStringLiteral("[a]"), QStringLiteral("[a (copy) edited]"),
                                          QStringLiteral("[b]"), QStringLiteral("[Part 3 edited]")}));

    // When the editor is cancelled, the copied or added item is dropped again, so the size stays
    // at 4.
    EditedItem::confirm = false;
    dialog.List().SetSingleSelection(1);
    dialog.OnCopy();
    dialog.OnAdd();
    dialog.OnEdit();
    EXPECT_EQ(m_store.GetSize(), 4);
    EXPECT_EQ(m_store[1]->GetName(), QStringLiteral("a (copy) edited"));

    dialog.List().SetSingleSelection(1);
    dialog.OnDelete();  // at once, without a question
    EXPECT_TRUE(m_prompts->shown().empty());
    // With index 1 deleted, b moves up into its place. value() gives an empty string if the list
    // is too short, so a failure does not crash the test.
    EXPECT_EQ(Lines(dialog).value(1), QStringLiteral("[b]"));

    m_prompts->QueueAnswer(Prompt::IDNO);
    dialog.OnDeleteAll();
    EXPECT_EQ(m_store.GetSize(), 3);
    m_prompts->QueueAnswer(Prompt::IDYES);
    dialog.OnDeleteAll();
    EXPECT_EQ(m_store.GetSize(), 0);
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
    ASSERT_EQ(m_prompts->shown().size(), 2u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Delete all 3 items?\nAre you sure?"));
}

TEST_F(DSimpleDBTest, SelectModeReturnsTheChosenIndex)
{
    WhenShown<DSimpleDB>([](DSimpleDB& dialog) {
        dialog.List().SetSingleSelection(1);
        ButtonOf(dialog, DSimpleDB::IDC_SELECT)->click();
    });
    // The 9 is the value passed in by the caller; choosing row 1 replaces it.
    EXPECT_EQ(DSimpleDB::Run(m_store, true, 9), 1);

    // "Select" without a selection keeps the dialog open and forgets the value given; "Done" then closes it.
    WhenShown<DSimpleDB>([](DSimpleDB& dialog) {
        ButtonOf(dialog, DSimpleDB::IDC_SELECT)->click();
        EXPECT_TRUE(dialog.isVisible());
        ButtonOf(dialog, dialogkit::IDCANCEL)->click();
    });
    EXPECT_EQ(DSimpleDB::Run(m_store, true, 9), -1);
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Please make a selection."));

    WhenShown<DSimpleDB>([](DSimpleDB& dialog) {
        EXPECT_FALSE(ButtonOf(dialog, DSimpleDB::IDC_SELECT)->isVisible());
        dialog.reject();
    });
    // Outside select mode the value passed in comes back untouched, even when the dialog is
    // rejected.
    EXPECT_EQ(DSimpleDB::Run(m_store, false, 9), 9);
}

TEST_F(DSimpleDBTest, BaseItemsCannotBeAddedOrCopied)
{
    // For a store of plain base items the dialog must refuse to add or copy, so the one item made
    // through AddNew stays alone, with an empty summary.
    SimpleDB bare(RUNTIME_CLASS(SimpleDBItem));
    bare.AddNew();
    DSimpleDB dialog(bare, false, -1);
    dialog.show();
    dialog.OnAdd();
    dialog.List().SetSingleSelection(0);
    dialog.OnCopy();
    dialog.OnEdit();
    EXPECT_EQ(bare.GetSize(), 1);
    EXPECT_EQ(dialog.List().GetItemText(0, 0), QString());
}

using DSimpleDBScreenshot = DSimpleDBTest;

TEST_F(DSimpleDBScreenshot, SelectMode)
{
    DSimpleDB dialog(m_store, true, -1);
    const QImage picture = windowshot::Take(dialog, QStringLiteral("database-items"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
    dialog.close();
}

}  // namespace
