/*
 * Exercises the list and tree widgets through their public calls and through the hooks that
 * derived classes override. List rows carry an identifier that stays with them while their
 * position changes, so the tests look up selections, checks and sort results by identifier. Small
 * derived classes record hook calls or supply colours, tooltips and sort keys. The clipboard tests
 * also swap the process-wide prompts for scripted ones and put the old ones back afterwards.
 */
#include "platform/Prompts.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/ui/FancyList.h"
#include "qorcore/ui/WindowHelpers.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// A list whose rows sort by a number kept per row, and that records every hook call.
class RecordingList : public FancyList
{
public:
    // Sort key by row identifier. Lookup through operator[] adds a missing row with key 0, so each
    // inserted row needs its key set first.
    std::map<DWORD, int> keys;
    std::vector<std::pair<DWORD, int>> checks;
    std::vector<std::pair<DWORD, int>> rightClicks;
    int selectionChanges = 0;

protected:
    // The column is ignored, so sorting by either column gives the order of the keys. The override
    // applies the direction itself by negating the result; equal keys give 0 both ways.
    int SortCompareOperator(int, DWORD row1, DWORD row2, bool ascending) override
    {
        const int result = keys[row1] < keys[row2] ? -1 : keys[row1] > keys[row2] ? 1 : 0;
        return ascending ? result : -result;
    }
    void OnCheckChange(DWORD row, int state) override { checks.emplace_back(row, state); }
    void OnSelectionChanged() override { ++selectionChanges; }
    void OnRClick(const QPoint&, DWORD row, int column) override { rightClicks.emplace_back(row, column); }
};

// Three rows with identifiers 100, 101 and 102 and values 30, 10 and 20. Positions, identifiers
// and values are all different numbers, so mixing them up makes a test fail.
class FancyListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.InsertColumn(0, QStringLiteral("Name"), 80);
        list.InsertColumn(1, QStringLiteral("Value"), 80);
        list.SetCheckBoxes(true);
        const int values[] = { 30, 10, 20 };
        for (int i = 0; i < 3; ++i) {
            const DWORD row = DWORD(100 + i);
            // The key goes in before the row, so it is there for any comparison made once the row
            // exists.
            list.keys[row] = values[i];
            // The returned position, not i, is used for the second column, since a list may place
            // a row elsewhere than asked.
            const int item = list.InsertItem(i, QStringLiteral("row %1").arg(i), row);
            list.SetItemText(item, 1, QString::number(values[i]));
        }
        // Drops any check reports made while filling, so a test sees only the ones it causes.
        list.checks.clear();
    }
    // Row identifiers from top to bottom, the form in which the tests compare an order.
    std::vector<DWORD> Order() const
    {
        std::vector<DWORD> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemData(i));
        return rows;
    }

    RecordingList list;
};

TEST_F(FancyListTest, ColumnClicksSortAscendingThenDescendingThroughTheComparison)
{
    // Ascending by value is 10, 20, 30, which are rows 101, 102 and 100. The second click on the
    // same column reverses them.
    list.OnColumnClick(1);
    EXPECT_EQ(Order(), (std::vector<DWORD>{ 101, 102, 100 }));
    list.OnColumnClick(1);
    EXPECT_EQ(Order(), (std::vector<DWORD>{ 100, 102, 101 }));
    EXPECT_FALSE(list.IsSortAscending());
    list.OnColumnClick(1);
    EXPECT_TRUE(list.IsSortAscending());
    // Column 1 is now descending for the second time. Column 0 must start ascending all the same,
    // not carry on from that direction.
    list.OnColumnClick(1);
    list.OnColumnClick(0); // another column after a descending sort: ascending
    EXPECT_EQ(list.GetSortColumn(), 0);
    EXPECT_TRUE(list.IsSortAscending());
}

TEST_F(FancyListTest, SortingKeepsRowsTextChecksAndSelection)
{
    list.SetCheck(list.GetItemFromRow(100), true);
    list.SetSingleSelection(102);
    list.Sort(1, true);
    // Positions are stale after a sort, so the item is looked up again: row 100 holds 30, the
    // largest value, and has moved from 0 to 2.
    const int item = list.GetItemFromRow(100);
    EXPECT_EQ(item, 2);
    EXPECT_TRUE(list.GetCheck(item));
    EXPECT_EQ(list.GetItemText(item, 1), QStringLiteral("30"));
    DWORD selected = 0;
    ASSERT_TRUE(list.GetSingleSelection(selected));
    EXPECT_EQ(selected, 102u);
}

TEST_F(FancyListTest, CheckChangesReachTheHookOnlyWhenTheStateChanges)
{
    // Position 1 is row 101. The second call sets the state it already has and must not be
    // reported, so three calls give two reports; selecting a row adds none.
    list.SetCheck(1, true);
    list.SetCheck(1, true);
    list.SetCheck(1, false);
    list.SetSingleSelection(100);
    EXPECT_EQ(list.checks, (std::vector<std::pair<DWORD, int>>{ { 101, 1 }, { 101, 0 } }));
    EXPECT_GT(list.selectionChanges, 0);
}

TEST_F(FancyListTest, StoredSelectionSurvivesARefillAndAVanishedRowLeavesNone)
{
    list.SetSingleSelection(101);
    list.StoreSingleSelection();
    // This destroys the selected item itself, so the selection can only come back through the
    // stored row identifier.
    list.DeleteAllItems();
    for (DWORD row : { 102u, 101u, 100u })
        list.InsertItem(list.GetItemCount(), QString::number(row), row);
    list.RestoreSingleSelection();
    CDWordArray rows;
    ASSERT_EQ(list.GetSelectedRows(rows), 1);
    EXPECT_EQ(rows.values(), (std::vector<DWORD>{ 101 }));

    list.StoreSingleSelection();
    list.DeleteItem(list.GetItemFromRow(101));
    // Deleting the selected row may let the view select a neighbour. Clearing that first means
    // anything selected at the end would have come from the restore.
    list.SetAllSelections(0);
    list.RestoreSingleSelection();
    EXPECT_EQ(list.GetSelectedRows(rows), 0);
}

TEST_F(FancyListTest, DuplicateRowIdentifiersAreReportedOnce)
{
    // Two of the four items now share identifier 101. With all of them selected, the result holds
    // it once.
    list.InsertItem(3, QStringLiteral("again"), 101);
    list.SetAllSelections(1);
    CDWordArray rows;
    list.GetSelectedRows(rows);
    EXPECT_EQ(rows.values(), (std::vector<DWORD>{ 100, 101, 102 }));
}

TEST_F(FancyListTest, RightButtonOnARowReportsItsRowAndColumn)
{
    // Cell rectangles and column positions are only meaningful once the list has a size and has
    // been laid out.
    list.resize(300, 200);
    list.show();
    const QRect cell = list.visualItemRect(list.topLevelItem(2));
    const QPoint inSecondColumn(list.columnViewportPosition(1) + 5, cell.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, inSecondColumn, list.viewport()->mapToGlobal(inSecondColumn),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    // Height 190 in a list 200 high lies below the three rows, so this press hits no item and must
    // not reach the hook.
    const QPoint belowRows(10, 190);
    QMouseEvent miss(QEvent::MouseButtonPress, belowRows, list.viewport()->mapToGlobal(belowRows), Qt::RightButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &miss);
    EXPECT_EQ(list.rightClicks, (std::vector<std::pair<DWORD, int>>{ { 102, 1 } }));
}

// Uses the list's own comparison, without an override, so the sort type set for each column
// decides the order.
TEST(FancyListSortTypes, TextAndNumberColumnsSortByTheirType)
{
    FancyList list;
    list.InsertColumn(0, QStringLiteral("Name"));
    list.InsertColumn(1, QStringLiteral("Value"));
    list.SetColumnSortType(0, FancyList::TextSort);
    list.SetColumnSortType(1, FancyList::NumberSort);
    // As text, "10" would come before "9". By value the order is -2.5, 9, 10, which are rows 3, 1
    // and 0, and "n/a" in row 2 follows because it has no value.
    const char* cells[][2] = { { "beta", "10" }, { "Alpha", "9" }, { "gamma", "n/a" }, { "delta", "-2.5" } };
    for (DWORD row = 0; row < 4; ++row) {
        list.InsertItem(int(row), QString::fromLatin1(cells[row][0]), row);
        list.SetItemText(int(row), 1, QString::fromLatin1(cells[row][1]));
    }
    const auto order = [&] {
        std::vector<DWORD> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemData(i));
        return rows;
    };
    // Descending is the exact reverse of ascending, so the cell that is not a number then comes
    // first. Each case starts from the order the previous one left, so the result must not depend
    // on the starting order.
    const struct
    {
        int column;
        bool ascending;
        std::vector<DWORD> rows;
    } cases[] = {
        { 0, true, { 1, 0, 3, 2 } }, // text without case: Alpha beta delta gamma
        { 0, false, { 2, 3, 0, 1 } },
        { 1, true, { 3, 1, 0, 2 } }, // numbers by value, not as text; the non-number last
        { 1, false, { 2, 0, 1, 3 } },
    };
    for (const auto& c : cases) {
        list.Sort(c.column, c.ascending);
        EXPECT_EQ(order(), c.rows) << c.column << c.ascending;
    }
}

TEST_F(FancyListTest, TextExportHasTitleItemsAndThreeSeparatorLines)
{
    // With check boxes on, the export gains a leading column: "X " for a checked row and a single
    // blank for the others. The closing lines hold one separator each, however many columns there
    // are.
    list.SetCheck(0, true);
    CStringArray lines;
    list.GetAsStringArray(FancyList::Comma, lines);
    EXPECT_EQ(lines.values(),
              (std::vector<QString>{ QStringLiteral("Check,Name,Value\n"), QStringLiteral("X ,row 0,30\n"),
                                     QStringLiteral(" ,row 1,10\n"), QStringLiteral(" ,row 2,20\n"),
                                     QStringLiteral(",\n"), QStringLiteral(",\n"), QStringLiteral(",\n") }));

    // This list has no check boxes, so its lines must come without the Check column.
    FancyList plain;
    plain.InsertColumn(0, QStringLiteral("A"));
    plain.InsertColumn(1, QStringLiteral("B"));
    plain.InsertItem(0, QStringLiteral("a"), 7);
    plain.SetItemText(0, 1, QStringLiteral("b"));
    const struct
    {
        FancyList::ListFmt format;
        const char* separator;
    } formats[] = {
        { FancyList::DoubleTab, "\t\t" },
        { FancyList::SingleTab, "\t" },
        { FancyList::Comma, "," },
        { FancyList::Space, " " },
    };
    for (const auto& f : formats) {
        plain.GetAsStringArray(f.format, lines);
        const QString sep = QString::fromLatin1(f.separator);
        // One title, one item and three closing lines. The array still held other lines from the
        // previous call, so the count also shows that the export replaces its contents. It is an
        // ASSERT because indexes up to 4 are read next.
        ASSERT_EQ(lines.GetSize(), 5);
        EXPECT_EQ(lines[0], QStringLiteral("A") + sep + QStringLiteral("B\n"));
        EXPECT_EQ(lines[1], QStringLiteral("a") + sep + QStringLiteral("b\n"));
        EXPECT_EQ(lines[4], sep + QStringLiteral("\n"));
    }
}

// The CSV form differs from the text export: the check mark is a bare X or nothing, there are no
// closing separator lines, and only the cell that contains a comma is put in quotes.
TEST_F(FancyListTest, CommaSeparatedExportQuotesCellsWithCommas)
{
    list.SetCheck(1, true);
    list.SetItemText(2, 0, QStringLiteral("a,b"));
    TextFileContainer file;
    list.GetAsCSVFile(file);
    CStringArray lines;
    file.Get(lines);
    EXPECT_EQ(lines.values(), (std::vector<QString>{ QStringLiteral("Check,Name,Value"), QStringLiteral(",row 0,30"),
                                                     QStringLiteral("X,row 1,10"), QStringLiteral(",\"a,b\",20") }));
}

// Adds scripted prompts and a known clipboard text to the list fixture, so a test can answer the
// copy question and see whether anything was copied.
class ClipboardListTest : public FancyListTest
{
protected:
    void SetUp() override
    {
        FancyListTest::SetUp();
        auto prompts = std::make_unique<ScriptedPrompts>();
        // The plain pointer is taken before ownership moves to Install. It stays valid until
        // TearDown installs the previous prompts again.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
        // Known text on the clipboard makes "nothing copied" something a test can check.
        CopyToClipboard(QStringLiteral("before"));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }
    static QString Clipboard()
    {
        QString text;
        PasteFromClipboard(text);
        return text;
    }

    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(ClipboardListTest, NothingSelectedAndNoCopiesNothing)
{
    // The answer is queued first because the question is asked and answered inside the copy call.
    m_prompts->QueueAnswer(Prompt::IDNO);
    EXPECT_EQ(list.CopySelectionsToClipboard(), 0);
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text,
              QStringLiteral("Nothing selected.  Do you wish to copy everything to the clipboard?"));
}

TEST_F(ClipboardListTest, CopiesTheSelectionOrEverythingOnYes)
{
    m_prompts->QueueAnswer(Prompt::IDYES);
    EXPECT_EQ(list.CopySelectionsToClipboard(), 1);
    EXPECT_EQ(Clipboard(), QStringLiteral("row 0 30 \r\nrow 1 10 \r\nrow 2 20 \r\n"));

    list.SetSingleSelection(102);
    // Row 102 is the only one selected, so a single line is copied. No answer is queued any more,
    // which fits, as no question may come.
    EXPECT_EQ(list.CopySelectionsToClipboard(), 1);
    EXPECT_EQ(Clipboard(), QStringLiteral("row 2 20 \r\n"));
    EXPECT_EQ(m_prompts->shown().size(), 1u); // a selection needs no question

    CDWordArray rows;
    for (DWORD row : { 102u, 555u, 100u })
        rows.Add(row);
    EXPECT_EQ(list.CopyRowsToClipboard(rows), 1); // the unknown row is skipped, the array's order kept
    EXPECT_EQ(Clipboard(), QStringLiteral("row 2 20 \r\nrow 0 30 \r\n"));
}

// A list that colours one cell, gives long tooltips and records label edits.
class HookedList : public FancyList
{
public:
    std::vector<std::pair<DWORD, QString>> edits;

protected:
    // The base class fills in the usual colours and font first; only the background of row 8,
    // column 1 is then replaced.
    int GetItemCustomDrawSpecs(DWORD row, int column, QColor& text, QColor& back, QFont*& font) override
    {
        FancyList::GetItemCustomDrawSpecs(row, column, text, back, font);
        if (row == 8 && column == 1)
            back = QColor(0, 0, 255);
        return 1;
    }
    // Gives "row/column " followed by 100 letters, well over the length a tooltip may show, with
    // the cell's place at the front so that it survives the cut.
    int GetToolTip(DWORD row, int column, QString& text) override
    {
        text = QStringLiteral("%1/%2 ").arg(row).arg(column) + QString(100, QLatin1Char('t'));
        return 1;
    }
    void OnLabelEdited(DWORD row, const QString& text) override { edits.emplace_back(row, text); }
};

class HookedListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.InsertColumn(0, QStringLiteral("Name"), 100);
        list.InsertColumn(1, QStringLiteral("Value"), 100);
        for (DWORD row : { 7u, 8u }) {
            const int item = list.InsertItem(list.GetItemCount(), QStringLiteral("r%1").arg(row), row);
            list.SetItemText(item, 1, QStringLiteral("v"));
        }
        list.resize(300, 150);
        list.show();
        // The tests below read pixels and cell positions, so they wait until the window is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    HookedList list;
};

TEST_F(HookedListTest, CellColoursComeFromTheHook)
{
    const QImage picture = list.viewport()->grab().toImage();
    const QRect coloured = list.visualItemRect(list.topLevelItem(1));
    // 90 pixels into a column 100 wide is well clear of the short text at its left, so the pixel
    // shows the background alone.
    const QPoint inColouredCell(list.columnViewportPosition(1) + 90, coloured.center().y());
    const QPoint inPlainCell(list.columnViewportPosition(1) + 90,
                             list.visualItemRect(list.topLevelItem(0)).center().y());
    EXPECT_EQ(QColor(picture.pixel(inColouredCell)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(picture.pixel(inPlainCell)), QColor(Qt::white));
}

TEST_F(HookedListTest, TooltipsOnlyWhenEnabledAndCutTo79Characters)
{
    const QPoint at(list.columnViewportPosition(1) + 5, list.visualItemRect(list.topLevelItem(0)).center().y());
    QHelpEvent before(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &before);
    // Tooltips have not been enabled yet, so the text of the cell in row 7, column 1 must not
    // appear.
    EXPECT_FALSE(QToolTip::text().startsWith(QStringLiteral("7/1")));

    list.EnableToolTips(true);
    QHelpEvent after(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &after);
    // The hook's text is 4 + 100 = 104 characters long; the first 79 are kept, the prefix and 75
    // letters.
    EXPECT_EQ(QToolTip::text(), (QStringLiteral("7/1 ") + QString(100, QLatin1Char('t'))).left(79));
    // The tooltip is shared by the whole application, so it is hidden before other tests look at
    // it.
    QToolTip::hideText();
}

TEST_F(HookedListTest, AnEditedLabelGoesToTheHookNotTheCell)
{
    list.EnableLabelEditing(true);
    list.editItem(list.topLevelItem(1), 0);
    // The view makes its editor a child of the viewport, which is where it can be found while the
    // edit is open.
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(); // the view commits the edit through a queued call
    EXPECT_EQ(list.edits, (std::vector<std::pair<DWORD, QString>>{ { 8, QStringLiteral("renamed") } }));
    // The list only reports the new text. The cell keeps "r8" until the owner of the data changes
    // it.
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("r8"));
}

// Records the order in which a walk visits the items.
class RecordingWalker : public FancyTree::TreeWalkerProcess
{
public:
    using TreeWalkerProcess::TreeWalkerProcess;
    QStringList visited;
    QString stopAt;
    // Records the item before deciding, so the one that stops the walk is still among those
    // visited. Returning false ends the walk.
    bool process(QTreeWidgetItem* item) override
    {
        visited << item->text(0);
        return item->text(0) != stopAt;
    }
};

TEST(FancyTree, WalkVisitsChildrenBeforeTheirParentAndCanStop)
{
    FancyTree tree;
    QTreeWidgetItem* root = tree.AddTreeItem(nullptr, nullptr, QStringLiteral("root"), -1, nullptr, 0);
    QTreeWidgetItem* b = tree.AddTreeItem(root, nullptr, QStringLiteral("b"), -1, nullptr, 0);
    // Without a sibling to follow, an item goes to the end, so root holds b and then a until the
    // next but one line puts "after b" between them.
    QTreeWidgetItem* a = tree.AddTreeItem(root, nullptr, QStringLiteral("a"), -1, nullptr, 0);
    tree.AddTreeItem(b, nullptr, QStringLiteral("b1"), -1, nullptr, 0);
    tree.AddTreeItem(root, b, QStringLiteral("after b"), -1, nullptr, 0); // inserted right after b
    tree.AddTreeItem(a, nullptr, QStringLiteral("a1"), -1, nullptr, 0);

    RecordingWalker walker(tree);
    EXPECT_TRUE(walker.Walk(root));
    // Each item comes after everything below it: b1 before b, a1 before a, and root at the end.
    EXPECT_EQ(walker.visited, QStringList({ "b1", "b", "after b", "a1", "a", "root" }));

    RecordingWalker stopping(tree);
    stopping.stopAt = QStringLiteral("after b");
    // A stopped walk returns false and leaves out the rest, including root, although its first
    // children were visited.
    EXPECT_FALSE(stopping.Walk(root));
    EXPECT_EQ(stopping.visited, QStringList({ "b1", "b", "after b" }));
    // Starting from no item visits nothing and counts as a completed walk.
    EXPECT_TRUE(RecordingWalker(tree).Walk(nullptr));
}

TEST(FancyTree, ExpandItemsOpensAndClosesTheWholeSubtree)
{
    FancyTree tree;
    // A made-up pointer that is only stored and compared, not dereferenced, so no real object is
    // needed.
    CObject* data = reinterpret_cast<CObject*>(0x1234);
    QTreeWidgetItem* root = tree.AddTreeItem(nullptr, nullptr, QStringLiteral("root"), -1, data, 0);
    QTreeWidgetItem* child = tree.AddTreeItem(root, nullptr, QStringLiteral("child"), -1, nullptr, 0);
    // The last argument is 1 here, which makes the item show an expand indicator although it has
    // no children yet.
    QTreeWidgetItem* lazy = tree.AddTreeItem(child, nullptr, QStringLiteral("lazy"), -1, nullptr, 1);
    QTreeWidgetItem* other = tree.AddTreeItem(nullptr, nullptr, QStringLiteral("other"), -1, nullptr, 1);
    EXPECT_EQ(FancyTree::GetItemData(root), data);
    EXPECT_EQ(lazy->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    tree.ExpandItems(root, true);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(child->isExpanded());
    EXPECT_TRUE(lazy->isExpanded());
    // A second top-level item lies outside the subtree of root and must stay closed.
    EXPECT_FALSE(other->isExpanded());
    // Closing starts at the given item and goes down: child and lazy close, while root above them
    // stays open.
    tree.ExpandItems(child, false);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(child->isExpanded());
    EXPECT_FALSE(lazy->isExpanded());
    tree.ExpandItems(nullptr, true); // nothing to do
}

} // namespace
