#include "qorcore/ui/FancyList.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// A list whose rows sort by a number kept per row, and that records every hook call.
class RecordingList : public FancyList
{
public:
    std::map<DWORD, int> keys;
    std::vector<std::pair<DWORD, int>> checks;
    std::vector<std::pair<DWORD, int>> rightClicks;
    int selectionChanges = 0;

protected:
    int SortCompareOperator(int, DWORD row1, DWORD row2, bool ascending) override
    {
        const int result = keys[row1] < keys[row2] ? -1 : keys[row1] > keys[row2] ? 1 : 0;
        return ascending ? result : -result;
    }
    void OnCheckChange(DWORD row, int state) override { checks.emplace_back(row, state); }
    void OnSelectionChanged() override { ++selectionChanges; }
    void OnRClick(const QPoint&, DWORD row, int column) override { rightClicks.emplace_back(row, column); }
};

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
            list.keys[row] = values[i];
            const int item = list.InsertItem(i, QStringLiteral("row %1").arg(i), row);
            list.SetItemText(item, 1, QString::number(values[i]));
        }
        list.checks.clear();
    }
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
    list.OnColumnClick(1);
    EXPECT_EQ(Order(), (std::vector<DWORD>{ 101, 102, 100 }));
    list.OnColumnClick(1);
    EXPECT_EQ(Order(), (std::vector<DWORD>{ 100, 102, 101 }));
    EXPECT_FALSE(list.IsSortAscending());
    list.OnColumnClick(1);
    EXPECT_TRUE(list.IsSortAscending());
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
    list.DeleteAllItems();
    for (DWORD row : { 102u, 101u, 100u })
        list.InsertItem(list.GetItemCount(), QString::number(row), row);
    list.RestoreSingleSelection();
    CDWordArray rows;
    ASSERT_EQ(list.GetSelectedRows(rows), 1);
    EXPECT_EQ(rows.values(), (std::vector<DWORD>{ 101 }));

    list.StoreSingleSelection();
    list.DeleteItem(list.GetItemFromRow(101));
    list.SetAllSelections(0);
    list.RestoreSingleSelection();
    EXPECT_EQ(list.GetSelectedRows(rows), 0);
}

TEST_F(FancyListTest, DuplicateRowIdentifiersAreReportedOnce)
{
    list.InsertItem(3, QStringLiteral("again"), 101);
    list.SetAllSelections(1);
    CDWordArray rows;
    list.GetSelectedRows(rows);
    EXPECT_EQ(rows.values(), (std::vector<DWORD>{ 100, 101, 102 }));
}

TEST_F(FancyListTest, RightButtonOnARowReportsItsRowAndColumn)
{
    list.resize(300, 200);
    list.show();
    const QRect cell = list.visualItemRect(list.topLevelItem(2));
    const QPoint inSecondColumn(list.columnViewportPosition(1) + 5, cell.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, inSecondColumn, list.viewport()->mapToGlobal(inSecondColumn),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    const QPoint belowRows(10, 190);
    QMouseEvent miss(QEvent::MouseButtonPress, belowRows, list.viewport()->mapToGlobal(belowRows), Qt::RightButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &miss);
    EXPECT_EQ(list.rightClicks, (std::vector<std::pair<DWORD, int>>{ { 102, 1 } }));
}

} // namespace
