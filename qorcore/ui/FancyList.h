#pragma once
// The toolkit's report list: a flat list of rows with columns, optional check boxes, sorting by a clicked column
// through an overridable comparison, and selection by row identifier. A row identifier is the item data the owner
// gives a row when inserting it (32-bit, unique in the list); it stays with the row while sorting moves the row's
// item index. Derived lists react through the virtual hooks.
#include "platform/Arrays.h"

#include <QPoint>
#include <QTreeWidget>

class FancyList : public QTreeWidget
{
    Q_OBJECT
public:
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

    // Sorting: a click on a column sorts it ascending, a second click on the same column descending.
    void SetSortParameters(int column, bool ascending);
    void Sort();
    void Sort(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    void OnColumnClick(int column);

protected:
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

private:
    void ItemChanged(QTreeWidgetItem* item, int column);

    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_storedSelectionValid = false;
    DWORD m_storedSelection = 0;
    bool m_checkBoxes = false;
};
