/*
 * Keeps a text colour and a font per item in private data roles of column 0 and turns them into
 * paint options when the view draws. Each setter reads the item's current pair, changes one half
 * and stores the pair again. The delegate installed by the constructor hands each index to
 * ApplyItemStyle, which reads the same roles through the model. Bold takes another path: it sits
 * in the item's ordinary font, so clearing the styles leaves it alone and styled painting has to
 * carry it over.
 */
#include "qorcore/ui/CTreeCtrlEx.h"

#include <QApplication>
#include <QPalette>

// QVariant can hold a LogFont only once the type is declared; store and styleOf depend on that for
// kFontRole.
Q_DECLARE_METATYPE(LogFont)

namespace {

struct ColorFont
{
    COLORREF itemColor = CTreeCtrlEx::kWindowTextColor;
    LogFont itemFont; // an empty face name means the tree's own font
};

// Item data roles of the style; past Qt's own roles.
constexpr int kStyledRole = Qt::UserRole + 0x5431;
constexpr int kColorRole = kStyledRole + 1;
constexpr int kFontRole = kStyledRole + 2;

// A flag of its own marks a styled item, because a stored colour or font may equal the defaults
// and so cannot tell the two apart.
bool hasStyle(const QTreeWidgetItem* item)
{
    return item && item->data(0, kStyledRole).toBool();
}

// Takes the raw variants so that items and model indexes share one decoding. Without the flag the
// other two are ignored and the defaults come back.
ColorFont styleOf(const QVariant& styled, const QVariant& color, const QVariant& font)
{
    ColorFont style;
    if (!styled.toBool())
        return style;
    style.itemColor = COLORREF(color.toULongLong());
    style.itemFont = font.value<LogFont>();
    return style;
}

ColorFont styleOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    return styleOf(item->data(0, kStyledRole), item->data(0, kColorRole), item->data(0, kFontRole));
}

void store(QTreeWidgetItem* item, const ColorFont& style)
{
    item->setData(0, kStyledRole, true);
    item->setData(0, kColorRole, qulonglong(style.itemColor));
    item->setData(0, kFontRole, QVariant::fromValue(style.itemFont));
}

// Invalid variants make the flag read as false again. Recurses through the children, collapsed
// ones included; the bold setting is not in these roles and stays.
void clearStyles(QTreeWidgetItem* item)
{
    item->setData(0, kStyledRole, QVariant());
    item->setData(0, kColorRole, QVariant());
    item->setData(0, kFontRole, QVariant());
    for (int i = 0; i < item->childCount(); ++i)
        clearStyles(item->child(i));
}

// Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is dropped, so
// kWindowTextColor would turn white here and must be sorted out by the caller first.
QColor toQColor(COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

class StyledItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills in the font, palette and state from the model, so the item style has
        // to come after it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        CTreeCtrlEx::ApplyItemStyle(*option, index, option->widget && option->widget->hasFocus());
    }
};

} // namespace

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    setItemDelegate(new StyledItemDelegate(this));
}

void CTreeCtrlEx::SetItemColor(QTreeWidgetItem* item, COLORREF color)
{
    if (!item)
        return;
    ColorFont style = styleOf(item);
    style.itemColor = color;
    store(item, style);
}

void CTreeCtrlEx::SetItemFont(QTreeWidgetItem* item, const LogFont& font)
{
    if (!item)
        return;
    ColorFont style = styleOf(item);
    style.itemFont = font;
    store(item, style);
}

COLORREF CTreeCtrlEx::GetItemColor(const QTreeWidgetItem* item) const
{
    return styleOf(item).itemColor;
}

// Leaves font untouched when it returns 0, which includes an item that was given only a colour.
int CTreeCtrlEx::GetItemFont(const QTreeWidgetItem* item, LogFont& font) const
{
    if (!hasStyle(item))
        return 0;
    const ColorFont style = styleOf(item);
    if (style.itemFont.lfFaceName.isEmpty())
        return 0;
    font = style.itemFont;
    return 1;
}

void CTreeCtrlEx::SetItemBold(QTreeWidgetItem* item, int bold)
{
    if (!item)
        return;
    QFont font = item->font(0);
    font.setBold(bold != 0);
    item->setFont(0, font);
}

int CTreeCtrlEx::GetItemBold(const QTreeWidgetItem* item) const
{
    return item && item->font(0).bold() ? 1 : 0;
}

void CTreeCtrlEx::DeleteAllItemFonts()
{
    QTreeWidgetItem* root = invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i)
        clearStyles(root->child(i));
}

void CTreeCtrlEx::ApplyItemStyle(QStyleOptionViewItem& option, const QModelIndex& index, bool treeHasFocus)
{
    if (!index.data(kStyledRole).toBool())
        return;
    // While the tree has the focus the selection look wins: the user must see where the selection is.
    if ((option.state & QStyle::State_Selected) && treeHasFocus)
        return;
    const ColorFont style = styleOf(index.data(kStyledRole), index.data(kColorRole), index.data(kFontRole));
    // Read before the font is replaced below, since the base option is where SetItemBold's choice
    // arrives.
    const bool bold = option.font.bold();
    if (!style.itemFont.lfFaceName.isEmpty())
        option.font = style.itemFont.ToQFont();
    else if (option.widget)
        option.font = option.widget->font();
    if (bold)
        option.font.setWeight(QFont::Bold);
    const QPalette palette = option.widget ? option.widget->palette() : QApplication::palette();
    const QColor text = style.itemColor == kWindowTextColor ? palette.color(QPalette::WindowText)
                                                            : toQColor(style.itemColor);
    // With the state cleared the style draws the item as unselected, on the Base brush set below
    // instead of the highlight.
    option.state &= ~QStyle::State_Selected;
    option.palette.setColor(QPalette::Text, text);
    option.palette.setColor(QPalette::HighlightedText, text);
    option.backgroundBrush = palette.brush(QPalette::Base);
}

CTreeViewEx::CTreeViewEx(QWidget* parent) : CTreeCtrlEx(parent)
{
    setFrameShape(QFrame::StyledPanel);
}
