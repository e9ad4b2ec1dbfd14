/*
 * Shows a flat table on a QTreeWidget, with check boxes, sorting, tool tips, label editing and
 * export, and adds a small tree with a recursive walker. Each table item carries the caller's row
 * number in column 0; hooks and selection calls use that number, which stays with the item when
 * sorting changes its position. Qt's signals and the delegate turn user actions into hook calls
 * such as OnCheckChange. Several internal changes block the list's own signals so that hooks do
 * not hear of them, while the model, a separate object, still updates the view.
 */
#include "qorcore/ui/FancyList.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/WindowHelpers.h"

#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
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

// Draws each cell with the colours and font the list's hook gives it, and hands an edited label to the list's
// hook instead of writing it into the cell.
class FancyListDelegate : public QStyledItemDelegate
{
public:
    explicit FancyListDelegate(FancyList& list) : QStyledItemDelegate(&list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The editable flag holds for a whole item, so the other columns are refused here.
        if (index.column() != 0)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return;
        // The model is not written, so the cell keeps its old text until the hook, or code it
        // informs, sets a new one.
        m_list.OnLabelEdited(index.data(kRowRole).value<quint32>(), edit->text());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The row number is stored in column 0 alone, so a cell in another column has to look it
        // up through its sibling.
        const DWORD row = index.sibling(index.row(), 0).data(kRowRole).value<quint32>();
        QColor text(Qt::black);
        QColor back(Qt::white);
        QFont* font = nullptr;
        const int specified = m_list.GetItemCustomDrawSpecs(row, index.column(), text, back, font);
        option->palette.setColor(QPalette::Text, text);
        option->backgroundBrush = back;
        // The colours count whatever the hook returns; the font needs both a non-zero result and a
        // pointer. It is copied, so the delegate takes no ownership.
        if (specified && font)
            option->font = *font;
    }

private:
    FancyList& m_list;
};

FancyList::FancyList(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new FancyListDelegate(*this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setColumnCount(0);
    // Header clicks are switched on by hand, because Qt's own sorting, which would do so, is off;
    // OnColumnClick sorts instead.
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        CallHandler(lcQorEventLoop, "FancyList: a column click", [&] { OnColumnClick(column); });
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        CallHandler(lcQorEventLoop, "FancyList: an item change", [&] { ItemChanged(item, column); });
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            [this] { CallHandler(lcQorEventLoop, "FancyList: the selection", [this] { OnSelectionChanged(); }); });
}

FancyList::~FancyList() = default;

void FancyList::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        // Without the block, resetting an item that was ticked would reach OnCheckChange.
        const QSignalBlocker quiet(this);
        if (on) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kLastCheckRole, 0);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // An item shows a box whenever this role holds a value, so clearing the flag alone
            // would leave a box that cannot be clicked.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

int FancyList::InsertColumn(int column, const QString& title, int width)
{
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    // Titles are gathered first because setHeaderLabels assigns them by position: inserting B at 1
    // into A, C gives A, B, C. A column past the end has been clamped to an append, and a negative
    // width leaves the default one.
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
    // Positions out of range are clamped: in a list of 3, -1 inserts at the top and 99 at the end.
    // The returned position holds only until an insert, delete or sort moves the item.
    index = std::clamp(index, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kRowRole, QVariant::fromValue<quint32>(row));
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kLastCheckRole, 0);
    }
    if (m_labelEditing)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    const QSignalBlocker quiet(this);
    insertTopLevelItem(index, item);
    return index;
}

bool FancyList::SetItemText(int item, int column, const QString& text)
{
    QTreeWidgetItem* it = topLevelItem(item);
    // Column 0 is allowed even before any column exists, since InsertItem puts an item's text
    // there.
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
    // A missing item gives 0, which can also be a real row number; check the position first where
    // the difference matters.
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
        // Items that share a row number give one entry, in order of first appearance.
        if (std::find(have.begin(), have.end(), row) == have.end())
            rows.Add(row);
    }
    return rows.GetSize() > 0 ? 1 : 0;
}

void FancyList::SetSelectedRows(const CDWordArray& rows)
{
    // Repainting is held back until the end, but each change of the selection still emits its
    // signal, so OnSelectionChanged may run several times unless the caller blocks signals, as
    // Sort does.
    setUpdatesEnabled(false);
    clearSelection();
    for (const DWORD row : rows.values()) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            if (GetItemData(i) != row)
                continue;
            QTreeWidgetItem* item = topLevelItem(i);
            item->setSelected(true);
            // Moves the keyboard position along without touching the selection, which a plain
            // setCurrentItem would replace; it ends on the last match.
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
    // With several items selected the topmost counts; row is left untouched when there is none.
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
        // The row number is kept and not the position, so the selection can be restored after a
        // sort or a refill.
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

// Orders the items by comparing their row numbers through SortCompareOperator, then takes them all
// out and adds them again in the new order. The selection is saved by row number first, since
// taking items out drops it.
void FancyList::Sort(int column, bool ascending)
{
    SetSortParameters(column, ascending);
    StartedSorting();
    CDWordArray selected;
    GetSelectedRows(selected);
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        items.push_back(item);
        // Indexes the items so that CellText need not search the list for every comparison. For
        // duplicate row numbers emplace keeps the first item, as GetItemFromRow does.
        m_sortItems.emplace(item->data(0, kRowRole).value<quint32>(), item);
    }
    // The comparison may read the rows' cells, so the items stay in the list until the order is known.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // A negative result puts a before b, and ties keep their present order, so sorting by one
        // column and then another leaves the first order inside equal groups. The comparison must
        // be consistent, as std::stable_sort requires.
        return SortCompareOperator(column, a->data(0, kRowRole).value<quint32>(), b->data(0, kRowRole).value<quint32>(),
                                   ascending)
               < 0;
    });
    // Emptied at once, because the pointers are good only while the items exist; later reads go
    // back to the plain search.
    m_sortItems.clear();
    {
        const QSignalBlocker quiet(this);
        while (topLevelItemCount() > 0)
            takeTopLevelItem(0);
        for (QTreeWidgetItem* item : items)
            addTopLevelItem(item);
        SetSelectedRows(selected);
    }
    FinishedSorting();
}

QString FancyList::CellText(DWORD row, int column) const
{
    const auto found = m_sortItems.find(row);
    if (found != m_sortItems.end())
        return found->second->text(column);
    return GetItemText(GetItemFromRow(row), column);
}

void FancyList::OnColumnClick(int column)
{
    // A new column starts ascending and the same column flips, so repeated clicks give ascending,
    // descending, ascending.
    if (column != m_sortColumn || !m_sortAscending)
        Sort(column, true);
    else
        Sort(column, false);
}

void FancyList::SetColumnSortType(int column, SortType type)
{
    m_sortTypes[column] = type;
}

int FancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    const auto type = m_sortTypes.find(column);
    if (type == m_sortTypes.end() || type->second == NoSort)
        return 0;
    const QString a = CellText(row1, column);
    const QString b = CellText(row2, column);
    int result = 0;
    if (type->second == TextSort) {
        result = a.compare(b, Qt::CaseInsensitive);
    } else {
        double x = 0.0, y = 0.0;
        const bool xNumber = QorDDXFunctions::ScanDouble(a, x);
        const bool yNumber = QorDDXFunctions::ScanDouble(b, y);
        // Cells that are not numbers rank after the numbers and equal to each other: 10, n/a, 9
        // becomes 9, 10, n/a. Descending negates the result, which gives n/a, 10, 9.
        if (xNumber != yNumber)
            result = xNumber ? -1 : 1;
        else if (xNumber)
            result = x < y ? -1 : x > y ? 1 : 0;
    }
    return ascending ? result : -result;
}

void FancyList::OnCheckChange(DWORD, int) {}

void FancyList::OnRClick(const QPoint&, DWORD, int) {}

void FancyList::ItemChanged(QTreeWidgetItem* item, int column)
{
    if (!item || column != 0 || !m_checkBoxes)
        return;
    const int now = CheckIndex(*item);
    const int before = item->data(0, kLastCheckRole).toInt();
    // The signal also fires for changed text, flags and stored data, so only a difference from the
    // last reported state counts.
    if (now == before)
        return;
    {
        // Storing the role would raise itemChanged again from inside this handler. The block ends
        // before the hook runs, so check changes made in the hook are reported as usual.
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
        // Runs before the base class handles the press, so the hook finds the selection as it was
        // before this click.
        if (item && column >= 0)
            OnRClick(viewport()->mapToGlobal(at), item->data(0, kRowRole).value<quint32>(), column);
    }
    QTreeWidget::mousePressEvent(event);
}

int FancyList::GetItemCustomDrawSpecs(DWORD, int, QColor& textColour, QColor& backColour, QFont*& font)
{
    textColour = QColor(Qt::black);
    backColour = QColor(Qt::white);
    font = nullptr;
    return 1;
}

int FancyList::GetToolTip(DWORD, int, QString&)
{
    return 0;
}

void FancyList::OnLabelEdited(DWORD, const QString&) {}

void FancyList::EnableLabelEditing(bool on)
{
    m_labelEditing = on;
    const QSignalBlocker quiet(this);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        // Items present now are updated here; InsertItem applies m_labelEditing to later ones.
        item->setFlags(on ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::NoEditTriggers);
}

bool FancyList::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_toolTips)
        return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = itemAt(help->pos());
    const int column = columnAt(help->pos().x());
    QString text;
    // No item, no column, a zero result or an empty text all mean no tip; one that is still
    // showing is hidden and the event ends here.
    if (!item || column < 0 || !GetToolTip(item->data(0, kRowRole).value<quint32>(), column, text) || text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text.left(kMaxToolTipLength), viewport(), visualItemRect(item));
    return true;
}

int FancyList::GetColumnText(int column, QString& text) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    // Titles are cut to 255 characters; for a column out of range text stays as the caller passed
    // it.
    text = headerItem()->text(column).left(255);
    return 1;
}

int FancyList::GetWholeItemText(int item, QString& text) const
{
    // Appends to text, so callers can gather several items in one string and must start with an
    // empty one. Cells A and B add "A B ", with a space after the last cell too.
    for (int column = 0; column < columnCount(); ++column)
        text += GetItemText(item, column) + QLatin1Char(' ');
    return 1;
}

void FancyList::DeleteAllColumns()
{
    clear();
    setColumnCount(0);
    setHeaderLabels({});
}

int FancyList::CopyRowsToClipboard(const CDWordArray& rows) const
{
    QString text;
    for (const DWORD row : rows.values()) {
        const int item = GetItemFromRow(row);
        if (item < 0)
            continue;
        GetWholeItemText(item, text);
        text += QLatin1String("\r\n");
    }
    CopyToClipboard(text);
    return 1;
}

int FancyList::CopySelectionsToClipboard()
{
    QString text;
    bool any = false;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (!topLevelItem(i)->isSelected())
            continue;
        any = true;
        GetWholeItemText(i, text);
        text += QLatin1String("\r\n");
    }
    // The question comes up only when nothing is selected. Declining it, or accepting it with an
    // empty list, leaves text empty, and the clipboard is not touched.
    if (!any
        && QorPrompts::Instance().AskYesNo(
            QorLang[QStringLiteral("Nothing selected.  Do you wish to copy everything to the clipboard?")])) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            GetWholeItemText(i, text);
            text += QLatin1String("\r\n");
        }
    }
    if (text.isEmpty())
        return 0;
    CopyToClipboard(text);
    return 1;
}

bool FancyList::GetSelectedRowCol(QPoint& screenPoint, DWORD& row, int& column) const
{
    // Goes by the mouse pointer's present position, not by the selection. screenPoint is filled in
    // even when the result is false; row and column only on a hit.
    screenPoint = QCursor::pos();
    const QPoint at = viewport()->mapFromGlobal(screenPoint);
    QTreeWidgetItem* item = itemAt(at);
    const int hitColumn = columnAt(at.x());
    if (!item || hitColumn < 0)
        return false;
    row = item->data(0, kRowRole).value<quint32>();
    column = hitColumn;
    return true;
}

QString FancyList::ItemLine(int item, const QString& separator) const
{
    QString line;
    if (m_checkBoxes)
        line += (GetCheck(item) ? QStringLiteral("X ") : QStringLiteral(" ")) + separator;
    const int columns = columnCount();
    // With Comma, a ticked item with cells A and B gives "X ,A,B" and a line break, the first part
    // coming from the check box.
    for (int column = 0; column < columns; ++column)
        line += GetItemText(item, column) + (column + 1 == columns ? QStringLiteral("\n") : separator);
    return line;
}

void FancyList::GetAsStringArray(ListFmt format, CStringArray& lines) const
{
    lines.RemoveAll();
    const QString separator = format == DoubleTab   ? QStringLiteral("\t\t")
                              : format == SingleTab ? QStringLiteral("\t")
                              : format == Comma     ? QStringLiteral(",")
                                                    : QStringLiteral(" ");
    const int columns = columnCount();
    const auto ending = [&](int column) { return column + 1 == columns ? QStringLiteral("\n") : separator; };
    QString title;
    if (m_checkBoxes)
        title += QorLang[QStringLiteral("Check")] + separator;
    for (int column = 0; column < columns; ++column) {
        QString text;
        if (GetColumnText(column, text))
            title += text;
        title += ending(column);
    }
    lines.Add(title);
    for (int item = 0; item < topLevelItemCount(); ++item)
        lines.Add(ItemLine(item, separator));
    QString blank;
    for (int column = 0; column < columns; ++column)
        blank += ending(column);
    // Three lines without any text close the array, so a list of 5 items gives 1 + 5 + 3 = 9
    // lines.
    for (int i = 0; i < 3; ++i)
        lines.Add(blank);
}

void FancyList::GetAsCSVFile(TextFileContainer& file) const
{
    const int columns = columnCount();
    CStringArray cells;
    if (m_checkBoxes)
        cells.Add(QStringLiteral("Check"));
    for (int column = 0; column < columns; ++column) {
        QString text;
        if (GetColumnText(column, text))
            cells.Add(text);
    }
    QString row;
    StringHelper::SetCSVItemsIntoRow(cells, row);
    file.AddLine(row);
    for (int item = 0; item < topLevelItemCount(); ++item) {
        cells.RemoveAll();
        if (m_checkBoxes)
            cells.Add(GetCheck(item) ? QStringLiteral("X") : QString());
        // Empty cells are added as well, so that later values stay under their titles.
        for (int column = 0; column < columns; ++column)
            cells.Add(GetItemText(item, column));
        row.clear();
        StringHelper::SetCSVItemsIntoRow(cells, row);
        file.AddLine(row);
    }
}

bool FancyTree::TreeWalkerProcess::Walk(QTreeWidgetItem* item)
{
    if (!item)
        return true;
    // Children come before their parent, and the first process call that returns false ends the
    // whole walk. The loop goes by index, so process must not add or remove items among the
    // siblings.
    for (int i = 0; i < item->childCount(); ++i)
        if (!Walk(item->child(i)))
            return false;
    return process(item);
}

namespace {

class Expander : public FancyTree::TreeWalkerProcess
{
public:
    Expander(FancyTree& tree, bool expand) : TreeWalkerProcess(tree), m_expand(expand) {}
    bool process(QTreeWidgetItem* item) override
    {
        item->setExpanded(m_expand);
        return true;
    }

private:
    bool m_expand;
};

constexpr int kObjectRole = Qt::UserRole;

} // namespace

FancyTree::FancyTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
}

QTreeWidgetItem* FancyTree::AddTreeItem(QTreeWidgetItem* parent, QTreeWidgetItem* insertAfter, const QString& text,
                                        int image, CObject* data, int hasChildren)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    // Stored as an untyped pointer made from a CObject*, so GetItemData has to cast back to that
    // same type. The tree does not own the object, and deleting the item leaves it alive.
    item->setData(0, kObjectRole, QVariant::fromValue<void*>(data));
    if (image >= 0 && image < m_images.size())
        item->setIcon(0, m_images.at(image));
    // Shows the expand mark before any child exists, for children that are added later.
    if (hasChildren)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    const int siblings = parent ? parent->childCount() : topLevelItemCount();
    // Appends unless insertAfter is found under this parent: with 4 siblings, inserting after
    // index 1 gives 2, while an item from another branch has index -1 and falls back to 4.
    int at = siblings;
    if (insertAfter) {
        const int after = parent ? parent->indexOfChild(insertAfter) : indexOfTopLevelItem(insertAfter);
        if (after >= 0)
            at = after + 1;
    }
    if (parent)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
    return item;
}

CObject* FancyTree::GetItemData(const QTreeWidgetItem* item)
{
    return item ? static_cast<CObject*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
}

void FancyTree::ExpandItems(QTreeWidgetItem* item, bool expand)
{
    if (!item)
        return;
    setUpdatesEnabled(false);
    Expander(*this, expand).Walk(item);
    setUpdatesEnabled(true);
}
