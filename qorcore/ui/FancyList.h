#pragma once
// The toolkit's report list: a flat list of rows with columns, optional check boxes, sorting by a clicked column
// through an overridable comparison, and selection by row identifier. A row identifier is the item data the owner
// gives a row when inserting it (32-bit, unique in the list); it stays with the row while sorting moves the row's
// item index. Derived lists react through the virtual hooks.
#include "platform/Arrays.h"

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QTreeWidget>
#include <map>
#include <unordered_map>

class QFont;
class TextFileContainer;

class FancyList : public QTreeWidget
{
    Q_OBJECT
public:
    // The separator between the columns of GetAsStringArray.
    enum ListFmt { DoubleTab = 0, SingleTab = 1, Comma = 2, Space = 3 };

    explicit FancyList(QWidget* parent = nullptr);
    ~FancyList() override;

    // The plain list operations.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const { return m_checkBoxes; }
    int InsertColumn(int column, const QString& title, int width = -1);
    int GetColumnCount() const { return columnCount(); }
    // Inserts a row at that item index (clamped to the list) and returns its index.
    int InsertItem(int index, const QString& text, DWORD row);
    bool SetItemText(int item, int column, const QString& text);
    QString GetItemText(int item, int column) const;
    DWORD GetItemData(int item) const;
    int GetItemCount() const { return topLevelItemCount(); }
    bool DeleteItem(int item);
    void DeleteAllItems();
    bool SetCheck(int item, bool checked);
    bool GetCheck(int item) const;

    // Row identifiers.
    int GetItemFromRow(DWORD row) const;
    bool EnsureRowVisible(DWORD row);
    // The rows of the selected items in item order, each once; 0 when nothing is selected.
    int GetSelectedRows(CDWordArray& rows) const;
    void SetSelectedRows(const CDWordArray& rows);
    void SetAllSelections(int select);
    bool GetSingleSelection(DWORD& row) const;
    void SetSingleSelection(DWORD row);
    // Keep the selected row across a refill of the list.
    void StoreSingleSelection();
    void RestoreSingleSelection();

    // Sorting: a click on a column sorts it ascending, a second click on the same column descending. The order
    // comes from SortCompareOperator; the base compares the cell texts of columns given a sort type (text without
    // case, or numbers read in the C locale with non-numbers after them) and keeps the order of the others.
    enum SortType { NoSort, TextSort, NumberSort };
    void SetColumnSortType(int column, SortType type);
    void SetSortParameters(int column, bool ascending);
    void Sort();
    void Sort(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    void OnColumnClick(int column);

    // Texts of the list.
    // The title of a column; 0 when the column is beyond the header's count.
    int GetColumnText(int column, QString& text) const;
    // Appends each cell's text and one space (also after the last cell); does not clear the text first.
    int GetWholeItemText(int item, QString& text) const;
    void DeleteAllColumns();
    // Puts the whole item text of each listed row found, in the array's order, each ended by "\r\n", on the
    // clipboard (also when the text is empty).
    int CopyRowsToClipboard(const CDWordArray& rows) const;
    // The selected rows, or after asking the user every row; 0 when nothing was copied.
    virtual int CopySelectionsToClipboard();
    // Where the mouse was at the current event (screen coordinates) and the row and column under it.
    bool GetSelectedRowCol(QPoint& screenPoint, DWORD& row, int& column) const;
    // The list as lines of text: a title line, one line per item, then three lines of separators alone.
    void GetAsStringArray(ListFmt format, CStringArray& lines) const;
    // The list as comma-separated rows: titles, then one row per item.
    void GetAsCSVFile(TextFileContainer& file) const;

    // Tooltips per cell (from GetToolTip) are asked for only once the owner enables them.
    void EnableToolTips(bool on) { m_toolTips = on; }
    // Lets the user edit the first cell of a row; the result reaches OnLabelEdited, not the cell.
    void EnableLabelEditing(bool on);

    // The longest tooltip a cell shows.
    static constexpr int kMaxToolTipLength = 79;

protected:
    // Colours and font of one cell; a zero result or a null font leaves the font as it is. The colours the hook
    // writes are used either way.
    virtual int GetItemCustomDrawSpecs(DWORD row, int column, QColor& textColour, QColor& backColour, QFont*& font);
    // The tooltip of a cell; 0 for none.
    virtual int GetToolTip(DWORD row, int column, QString& text);
    virtual void OnLabelEdited(DWORD row, const QString& newText);
    // Negative, zero or positive as row1 goes before, with or after row2. The base keeps the order.
    virtual int SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending);
    virtual void StartedSorting() {}
    virtual void FinishedSorting() {}
    // state: 0 unchecked, 1 checked.
    virtual void OnCheckChange(DWORD row, int state);
    virtual void OnSelectionChanged() {}
    // The right mouse button was pressed on a row; screenPoint in screen coordinates.
    virtual void OnRClick(const QPoint& screenPoint, DWORD row, int column);

    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class FancyListDelegate;
    void ItemChanged(QTreeWidgetItem* item, int column);
    QString ItemLine(int item, const QString& separator) const;
    // The text of a row's cell; quick while a sort runs.
    QString CellText(DWORD row, int column) const;

    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_storedSelectionValid = false;
    DWORD m_storedSelection = 0;
    bool m_checkBoxes = false;
    std::map<int, SortType> m_sortTypes;
    std::unordered_map<DWORD, QTreeWidgetItem*> m_sortItems; // filled only while sorting
    bool m_toolTips = false;
    bool m_labelEditing = false;
};

// The toolkit's tree: items added in one call with their data object and a recursive expand or collapse.

class FancyTree : public QTreeWidget
{
    Q_OBJECT
public:
    // Visits the items of a subtree, children before their parent; process returning false stops the walk.
    class TreeWalkerProcess
    {
    public:
        explicit TreeWalkerProcess(FancyTree& tree) : m_tree(tree) {}
        virtual ~TreeWalkerProcess() = default;
        virtual bool process(QTreeWidgetItem* item) = 0;
        // Walks the subtree of item (nothing for null); false when a process call stopped it.
        bool Walk(QTreeWidgetItem* item);

    protected:
        FancyTree& m_tree;
    };

    explicit FancyTree(QWidget* parent = nullptr);

    // The images that AddTreeItem's image index picks from.
    void SetImageList(const QList<QIcon>& images) { m_images = images; }
    // Inserts an item under parent (top level when null) after insertAfter (last when null or not a child of
    // parent), with the object as its data. An image >= 0 is its picture; hasChildren shows the expand button
    // before any child exists. Returns the new item.
    QTreeWidgetItem* AddTreeItem(QTreeWidgetItem* parent, QTreeWidgetItem* insertAfter, const QString& text,
                                 int image, CObject* data, int hasChildren);
    static CObject* GetItemData(const QTreeWidgetItem* item);
    // Expands or collapses item and every item below it.
    void ExpandItems(QTreeWidgetItem* item, bool expand);

private:
    QList<QIcon> m_images;
};
