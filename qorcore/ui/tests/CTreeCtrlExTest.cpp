// Coloured tree items: what the style accessors report, that a style dies with its item, and how a styled item is
// drawn with and without the tree's focus.
#include "qorcore/ui/CTreeCtrlEx.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Built afresh on each call with equal contents, so a test can set one and compare what comes back
// with another.
LogFont courier()
{
    LogFont font;
    font.lfHeight = -13;
    font.lfWeight = 400;
    font.lfFaceName = QStringLiteral("Courier New");
    return font;
}

// An item may have a colour, a font, both or neither. A missing colour reads as kWindowTextColor
// and a missing font as a return of 0, so neither half can be mistaken for the other.
TEST(CTreeCtrlEx, ColourAndFontAreKeptApart)
{
    CTreeCtrlEx tree;
    auto* colourOnly = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("colour") });
    auto* fontOnly = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("font") });
    auto* plain = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("plain") });
    // The lowest byte is red, so this is pure red; the drawing test below expects QColor(255, 0,
    // 0) for the same value.
    tree.SetItemColor(colourOnly, 0x0000FFu);
    tree.SetItemFont(fontOnly, courier());

    LogFont font;
    EXPECT_EQ(tree.GetItemColor(colourOnly), 0x0000FFu);
    EXPECT_EQ(tree.GetItemFont(colourOnly, font), 0);
    EXPECT_EQ(tree.GetItemColor(fontOnly), CTreeCtrlEx::kWindowTextColor);
    ASSERT_EQ(tree.GetItemFont(fontOnly, font), 1);
    EXPECT_EQ(font, courier());
    EXPECT_EQ(tree.GetItemColor(plain), CTreeCtrlEx::kWindowTextColor);
    EXPECT_EQ(tree.GetItemFont(plain, font), 0);

    // Setting one half keeps the other.
    tree.SetItemFont(colourOnly, courier());
    EXPECT_EQ(tree.GetItemColor(colourOnly), 0x0000FFu);
    EXPECT_EQ(tree.GetItemFont(colourOnly, font), 1);

    tree.SetItemBold(plain, 1);
    EXPECT_NE(tree.GetItemBold(plain), 0);
    tree.SetItemBold(plain, 0);
    EXPECT_EQ(tree.GetItemBold(plain), 0);

    // Despite its name it drops the colours as well: the item that had both loses its colour too.
    tree.DeleteAllItemFonts();
    EXPECT_EQ(tree.GetItemColor(colourOnly), CTreeCtrlEx::kWindowTextColor);
    EXPECT_EQ(tree.GetItemFont(fontOnly, font), 0);
}

TEST(CTreeCtrlEx, ANewItemNeverInheritsTheStyleOfADeletedOne)
{
    // Item memory is reused at once: a style kept by item address would reappear on the next items made.
    CTreeCtrlEx tree;
    // No single round is sure to get the freed address again, so the exchange is repeated to make
    // reuse likely.
    for (int round = 0; round < 20; ++round) {
        auto* doomed = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("old") });
        tree.SetItemColor(doomed, 0x00FF00u);
        tree.SetItemFont(doomed, courier());
        // Deleting the item also takes it out of the tree, so each round starts with an empty
        // tree.
        delete doomed;
        auto* fresh = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("new") });
        LogFont font;
        ASSERT_EQ(tree.GetItemColor(fresh), CTreeCtrlEx::kWindowTextColor) << "round " << round;
        ASSERT_EQ(tree.GetItemFont(fresh, font), 0) << "round " << round;
    }
}

// With the focus, the selection wins and the item's colour is held back. Without it, the item is
// drawn in its own colour on the tree's base colour, as if it were not selected.
TEST(CTreeCtrlEx, ASelectedStyledItemShowsTheSelectionOnlyWhileTheTreeHasTheFocus)
{
    CTreeCtrlEx tree;
    auto* item = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("styled") });
    tree.SetItemColor(item, 0x0000FFu); // red
    tree.SetItemBold(item, 1);
    const QModelIndex index = tree.model()->index(0, 0);

    // Builds the drawing options by hand and passes the focus as an argument, so the tree need not
    // be shown or activated. Black is set beforehand to tell an untouched text colour from one the
    // style replaced.
    const auto drawn = [&](bool selected, bool focus) {
        QStyleOptionViewItem option;
        option.widget = &tree;
        // Starts from the item's own font, which is how the bold set above can reach the options.
        option.font = item->font(0);
        option.palette.setColor(QPalette::Text, Qt::black);
        if (selected)
            option.state |= QStyle::State_Selected;
        CTreeCtrlEx::ApplyItemStyle(option, index, focus);
        return option;
    };

    const QStyleOptionViewItem focused = drawn(true, true);
    EXPECT_TRUE(focused.state & QStyle::State_Selected);
    EXPECT_EQ(focused.palette.color(QPalette::Text), QColor(Qt::black));

    // Both selection states must give the same picture; the unselected one shows that the style
    // does not depend on the flag it clears.
    for (const bool selected : { true, false }) {
        const QStyleOptionViewItem unfocused = drawn(selected, false);
        EXPECT_FALSE(unfocused.state & QStyle::State_Selected);
        EXPECT_EQ(unfocused.palette.color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(unfocused.backgroundBrush.color(), tree.palette().color(QPalette::Base));
        EXPECT_EQ(unfocused.font.weight(), QFont::Bold);
    }
}

} // namespace
