#include "qorcore/ui/FancyList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>
#include <vector>

namespace {
constexpr int kRowRole = Qt::UserRole;
// The check state the list last reported for an item, so that only a real change reaches OnCheckChange.
constexpr int kLastCheckRole = Qt::UserRole + 1;

int CheckIndex(const QTreeWidgetItem& item)
{
    return item.checkState(0) == Qt::Checked ? 1 : 0;
}
} // namespace

FancyList::FancyList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setColumnCount(0);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        ItemChanged(item, column);
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

FancyList::~FancyList() = default;

void FancyList::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const QSignalBlocker quiet(this);
        if (on) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kLastCheckRole, 0);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

int FancyList::InsertColumn(int column, const QString& title, int width)
{
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    QStringList titles;
    for (int c = 0; c < count; ++c)
        titles << headerItem()->text(c);
    titles.insert(column, title);
    setColumnCount(count + 1);
    setHeaderLabels(titles);
    if (width >= 0)
        setColumnWidth(column, width);
    return column;
}

int FancyList::InsertItem(int index, const QString& text, DWORD row)
{
    index = std::clamp(index, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kRowRole, QVariant::fromValue<quint32>(row));
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kLastCheckRole, 0);
    }
    const QSignalBlocker quiet(this);
    insertTopLevelItem(index, item);
    return index;
}

bool FancyList::SetItemText(int item, int column, const QString& text)
{
    QTreeWidgetItem* it = topLevelItem(item);
    if (!it || column < 0 || column >= std::max(1, columnCount()))
        return false;
    it->setText(column, text);
    return true;
}

QString FancyList::GetItemText(int item, int column) const
{
    const QTreeWidgetItem* it = topLevelItem(item);
    return it ? it->text(column) : QString();
}

DWORD FancyList::GetItemData(int item) const
{
    const QTreeWidgetItem* it = topLevelItem(item);
    return it ? it->data(0, kRowRole).value<quint32>() : 0;
}

bool FancyList::DeleteItem(int item)
{
    if (item < 0 || item >= topLevelItemCount())
        return false;
    delete takeTopLevelItem(item);
    return true;
}

void FancyList::DeleteAllItems()
{
    clear();
}

bool FancyList::SetCheck(int item, bool checked)
{
    QTreeWidgetItem* it = topLevelItem(item);
    if (!it || !m_checkBoxes)
        return false;
    it->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked); // reaches OnCheckChange as a click does
    return true;
}

bool FancyList::GetCheck(int item) const
{
    const QTreeWidgetItem* it = topLevelItem(item);
    return it && m_checkBoxes && it->checkState(0) == Qt::Checked;
}

int FancyList::GetItemFromRow(DWORD row) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (GetItemData(i) == row)
            return i;
    return -1;
}

bool FancyList::EnsureRowVisible(DWORD row)
{
    const int item = GetItemFromRow(row);
    if (item < 0)
        return false;
    scrollToItem(topLevelItem(item), QAbstractItemView::EnsureVisible);
    return true;
}

int FancyList::GetSelectedRows(CDWordArray& rows) const
{
    rows.RemoveAll();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (!topLevelItem(i)->isSelected())
            continue;
        const DWORD row = GetItemData(i);
        const auto& have = rows.values();
        if (std::find(have.begin(), have.end(), row) == have.end())
            rows.Add(row);
    }
    return rows.GetSize() > 0 ? 1 : 0;
}

void FancyList::SetSelectedRows(const CDWordArray& rows)
{
    setUpdatesEnabled(false);
    clearSelection();
    for (const DWORD row : rows.values()) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            if (GetItemData(i) != row)
                continue;
            QTreeWidgetItem* item = topLevelItem(i);
            item->setSelected(true);
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
    }
    setUpdatesEnabled(true);
}

void FancyList::SetAllSelections(int select)
{
    setUpdatesEnabled(false);
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setSelected(select != 0);
    setUpdatesEnabled(true);
}

bool FancyList::GetSingleSelection(DWORD& row) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) {
            row = GetItemData(i);
            return true;
        }
    }
    return false;
}

void FancyList::SetSingleSelection(DWORD row)
{
    CDWordArray rows;
    rows.Add(row);
    SetSelectedRows(rows);
}

void FancyList::StoreSingleSelection()
{
    m_storedSelectionValid = false;
    m_storedSelection = 0;
    DWORD row = 0;
    if (GetSingleSelection(row)) {
        m_storedSelection = row;
        m_storedSelectionValid = true;
    }
}

void FancyList::RestoreSingleSelection()
{
    if (!m_storedSelectionValid)
        return;
    SetSingleSelection(m_storedSelection);
    EnsureRowVisible(m_storedSelection);
}

void FancyList::SetSortParameters(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
}

void FancyList::Sort()
{
    Sort(m_sortColumn, m_sortAscending);
}

void FancyList::Sort(int column, bool ascending)
{
    SetSortParameters(column, ascending);
    StartedSorting();
    CDWordArray selected;
    GetSelectedRows(selected);
    std::vector<QTreeWidgetItem*> items;
    {
        const QSignalBlocker quiet(this);
        while (topLevelItemCount() > 0)
            items.push_back(takeTopLevelItem(0));
        std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return SortCompareOperator(column, a->data(0, kRowRole).value<quint32>(),
                                       b->data(0, kRowRole).value<quint32>(), ascending) < 0;
        });
        for (QTreeWidgetItem* item : items)
            addTopLevelItem(item);
        SetSelectedRows(selected);
    }
    FinishedSorting();
}

void FancyList::OnColumnClick(int column)
{
    if (column != m_sortColumn || !m_sortAscending)
        Sort(column, true);
    else
        Sort(column, false);
}

int FancyList::SortCompareOperator(int, DWORD, DWORD, bool)
{
    return 0;
}

void FancyList::OnCheckChange(DWORD, int)
{
}

void FancyList::OnRClick(const QPoint&, DWORD, int)
{
}

void FancyList::ItemChanged(QTreeWidgetItem* item, int column)
{
    if (!item || column != 0 || !m_checkBoxes)
        return;
    const int now = CheckIndex(*item);
    const int before = item->data(0, kLastCheckRole).toInt();
    if (now == before)
        return;
    {
        const QSignalBlocker quiet(this);
        item->setData(0, kLastCheckRole, now);
    }
    OnCheckChange(item->data(0, kRowRole).value<quint32>(), now);
}

void FancyList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->position().toPoint();
        QTreeWidgetItem* item = itemAt(at);
        const int column = columnAt(at.x());
        if (item && column >= 0)
            OnRClick(viewport()->mapToGlobal(at), item->data(0, kRowRole).value<quint32>(), column);
    }
    QTreeWidget::mousePressEvent(event);
}
