#pragma once
// Trees whose items may carry a text colour and a font of their own, and be drawn bold.
//
// An item's style lives on the item itself, so it goes when the item goes: a new item never inherits the style of
// a deleted one. A styled item is drawn in its own colour and font on the window background, except while it is
// selected and the tree has the focus, when it keeps the usual selection look so that the user can see it.
#include "platform/Types.h"
#include "qorcore/graphics/FontHelpers.h"

#include <QStyledItemDelegate>
#include <QTreeWidget>

class CTreeCtrlEx : public QTreeWidget
{
    Q_OBJECT
public:
    // The colour value that stands for the window-text colour.
    static constexpr COLORREF kWindowTextColor = 0xFFFFFFFFu;

    explicit CTreeCtrlEx(QWidget* parent = nullptr);

    // An item without a style gets one: SetItemColor with no font of its own (the tree's), SetItemFont with the
    // window-text colour.
    void SetItemColor(QTreeWidgetItem* item, COLORREF color);
    void SetItemFont(QTreeWidgetItem* item, const LogFont& font);
    // The item's colour; kWindowTextColor when it has no style.
    COLORREF GetItemColor(const QTreeWidgetItem* item) const;
    // 1 and the font when the item has a font of its own, else 0.
    int GetItemFont(const QTreeWidgetItem* item, LogFont& font) const;
    void SetItemBold(QTreeWidgetItem* item, int bold);
    int GetItemBold(const QTreeWidgetItem* item) const;
    // Removes the style of every item.
    void DeleteAllItemFonts();

    // How an item is drawn: the style applied to what the view would draw anyway.
    static void ApplyItemStyle(QStyleOptionViewItem& option, const QModelIndex& index, bool treeHasFocus);
};

// The same tree in the role of a view: bordered, filling the frame it lives in.
class CTreeViewEx : public CTreeCtrlEx
{
    Q_OBJECT
public:
    explicit CTreeViewEx(QWidget* parent = nullptr);
    CTreeCtrlEx& GetTreeCtrl() { return *this; }
};
