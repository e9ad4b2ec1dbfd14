/*
 * Runs the user's check changes through one path: a press, double click or space key finds the
 * item, UserChange works out the opposite check, and the range, parent and child rules spread it
 * before the item's own box is written. That order matters, because the rules compare the item's
 * old check with its siblings and take the current item as the start of a shift range.
 * SetCheckState is the plain write beneath it all and neither spreads nor announces; PostChange
 * does the announcing, once per change.
 */
#include "qorcore/ui/SelectionTreeCtrl.h"

#include "platform/HandlerCall.h"
#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Leaves the boxes to the tree: the view's own delegate would invert a box on release and on the space key,
// after the tree's rules had already run.
class CheckBoxDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures the box with the style that draws it. An item without a check state yields an empty
    // rectangle, which contains no point, so a click there is not taken for a check.
    QRect CheckRect(const QStyleOptionViewItem& base, const QModelIndex& index) const
    {
        QStyleOptionViewItem option(base);
        initStyleOption(&option, index);
        if (!(option.features & QStyleOptionViewItem::HasCheckIndicator))
            return {};
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        return style ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget) : QRect();
    }

protected:
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }
};

bool onCheckBox(const SelectionTreeCtrl& tree, const QMouseEvent* event)
{
    return event->button() == Qt::LeftButton && tree.ClickCheck(event->position().toPoint());
}

} // namespace

SelectionTreeCtrl::SelectionTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // ClickCheck casts the delegate back to this class without testing it, so a delegate of
    // another class must not take its place.
    setItemDelegate(new CheckBoxDelegate(this));
}

// An item without a box reads -1 here and so gains a checked one. The spreading rules do not run.
int SelectionTreeCtrl::ToggleCheck(QTreeWidgetItem* item)
{
    const int state = GetCheckState(item) == 1 ? 0 : 1;
    SetCheckState(item, state);
    PostChange();
    return state;
}

int SelectionTreeCtrl::SetCheckState(QTreeWidgetItem* item, int checked)
{
    if (!item)
        return 0;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return 1;
}

int SelectionTreeCtrl::GetCheckState(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    const QVariant state = item->data(0, Qt::CheckStateRole);
    if (!state.isValid())
        return -1;
    // A partly checked box counts as checked.
    return state.toInt() == Qt::Unchecked ? 0 : 1;
}

int SelectionTreeCtrl::IsChildNodeOf(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (; item; item = item->parent())
        if (item == ancestor)
            return 1;
    return 0;
}

void SelectionTreeCtrl::ClearTreeBranch(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // takeChildren empties the item first, so no child is deleted while the item still lists it.
    qDeleteAll(item->takeChildren());
}

void SelectionTreeCtrl::SetTreeCheckBoxes(QTreeWidgetItem* item, int state)
{
    if (!m_propagateChecks)
        return;
    SetParentCheckBoxes(item, state);
    SetChildrenCheckBoxes(item, state);
}

void SelectionTreeCtrl::SetParentCheckBoxes(QTreeWidgetItem* item, int state)
{
    // A checked child says nothing about its siblings; an unchecked one means its parent is not wholly chosen.
    if (state != 0 || !item)
        return;
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        SetCheckState(parent, 0);
}

void SelectionTreeCtrl::SetChildrenCheckBoxes(QTreeWidgetItem* item, int state)
{
    if (!item)
        return;
    // SetCheckState also gives a box to a descendant that had none.
    for (int i = 0; i < item->childCount(); ++i) {
        SetCheckState(item->child(i), state);
        SetChildrenCheckBoxes(item->child(i), state);
    }
}

// With shift held, gives the new check to the leaves from the current item up to, but not
// including, the clicked one, which UserChange writes later. With leaves A, B, C and D in view, A
// current and D shift-clicked on, A, B and C are checked here. Items with children are stepped
// over unchanged, and children hidden in a collapsed branch are not reached.
void SelectionTreeCtrl::RangeSelect(QTreeWidgetItem* item, int state)
{
    if (!m_rangeSelect || !item)
        return;
    QTreeWidgetItem* selected = currentItem();
    bool walked = false;
    if (selected && selected != item && m_shiftDown) {
        // The direction is where the target lies in the visible rows as seen from the selected item.
        bool targetAbove = false;
        for (QTreeWidgetItem* above = itemAbove(selected); above; above = itemAbove(above))
            if (above == item) {
                targetAbove = true;
                break;
            }
        // A walk in the wrong direction would miss the target and change the leaves all the way to
        // the end of the tree.
        for (QTreeWidgetItem* step = selected; step && step != item;
             step = targetAbove ? itemAbove(step) : itemBelow(step))
            if (step->childCount() == 0)
                SetCheckState(step, state);
        walked = true;
    }
    CheckParentCheckBox(item);
    if (walked)
        CheckParentCheckBox(item);
}

// Applies to a leaf with a parent, and changes the direct parent only. If the item is going from 0
// to 1 and its two siblings are at 1, no other child holds 0, so the parent becomes 1; with one
// sibling still at 0 the parent is left alone. Siblings without a box read -1 and do not hold the
// parent back.
void SelectionTreeCtrl::CheckParentCheckBox(QTreeWidgetItem* item)
{
    if (!item || item->childCount() > 0 || !item->parent())
        return;
    QTreeWidgetItem* parent = item->parent();
    const int state = GetCheckState(item);
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i) != item && GetCheckState(parent->child(i)) == state)
            return;
    // The item is the last of its family to still hold this check: the change gives them all the other one.
    SetCheckState(parent, state == 1 ? 0 : 1);
}

QTreeWidgetItem* SelectionTreeCtrl::ClickCheck(const QPoint& viewportPos) const
{
    QTreeWidgetItem* item = itemAt(viewportPos);
    if (!item || GetCheckState(item) < 0)
        return nullptr;
    const QModelIndex index = indexFromItem(item);
    // The option is filled as the view fills it for painting, with the item's own row rectangle,
    // so the measured box lies where the drawn one does.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const auto* delegate = static_cast<const CheckBoxDelegate*>(itemDelegate());
    return delegate->CheckRect(option, index).contains(viewportPos) ? item : nullptr;
}

void SelectionTreeCtrl::OnItemChecked(QTreeWidgetItem*, const int&) {}

void SelectionTreeCtrl::UserChange(QTreeWidgetItem* item, bool byClick, Qt::KeyboardModifiers modifiers)
{
    const int current = GetCheckState(item);
    if (current < 0)
        return;
    const int state = current ? 0 : 1;
    // RangeSelect reads shift from this member. It is cleared after the rules, so a later direct
    // call to RangeSelect walks no range.
    m_shiftDown = modifiers.testFlag(Qt::ShiftModifier);
    CallHandler(lcQorEventLoop, "Selection tree: a check change", [&] {
        OnItemChecked(item, state);
        RangeSelect(item, state);
        SetTreeCheckBoxes(item, state);
    });
    m_shiftDown = false;
    // The current item may move only now: done before the rules, it would make the range start and
    // end on the same item.
    if (byClick)
        setCurrentItem(item);
    SetCheckState(item, state);
    PostChange();
}

// Directly connected slots run at once, while the parent's message waits in the event queue, which
// owns it.
void SelectionTreeCtrl::PostChange()
{
    emit checksChanged();
    if (m_changeMessage != 0 && parentWidget())
        QCoreApplication::postEvent(parentWidget(), new MessageEvent(m_changeMessage, 0, 0));
}

void SelectionTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!onCheckBox(*this, event)) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // The base class does not see this press, so UserChange makes the item current in its stead.
    UserChange(ClickCheck(event->position().toPoint()), true, event->modifiers());
    event->accept();
}

void SelectionTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (onCheckBox(*this, event))
        event->accept();
    else
        QTreeWidget::mouseReleaseEvent(event);
}

void SelectionTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click on a box is a click of its own.
    if (onCheckBox(*this, event))
        UserChange(ClickCheck(event->position().toPoint()), true, event->modifiers());
    else
        QTreeWidget::mouseDoubleClickEvent(event);
}

void SelectionTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // The item is already the current one, so shift with space spans no range.
    if (event->key() == Qt::Key_Space && GetCheckState(currentItem()) >= 0) {
        UserChange(currentItem(), false, event->modifiers());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
