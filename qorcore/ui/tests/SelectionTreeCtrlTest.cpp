// Check boxes that spread: clicks and the space key on a small tree, shift ranges in both directions, and the
// change message the parent receives.
#include "qorcore/ui/SelectionTreeCtrl.h"

#include "platform/MessageWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr unsigned kChanged = WM_USER + 77;

// Stands in for the tree's owner and counts the change messages that reach it.
class Parent : public QWidget
{
public:
    int changes = 0;

protected:
    bool event(QEvent* e) override
    {
        // The type is tested first, because the cast is valid only for a MessageEvent. Other
        // events go on to QWidget.
        if (e->type() == MessageEvent::eventType() && static_cast<MessageEvent*>(e)->message == kChanged) {
            ++changes;
            return true;
        }
        return QWidget::event(e);
    }
};

// root
//   A: a1 a2 a3
//   B: b1 b2
class SelectionTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Owned by the parent widget, so nothing deletes it here. The items map holds plain
        // pointers into this tree and owns nothing.
        tree = new SelectionTreeCtrl(&parent);
        tree->SetChangeMessage(kChanged);
        parent.resize(300, 300);
        tree->resize(300, 300);
        const auto add = [this](QTreeWidgetItem* under, const char* name) {
            auto* item = under ? new QTreeWidgetItem(under, QStringList{ QString::fromLatin1(name) })
                               : new QTreeWidgetItem(tree, QStringList{ QString::fromLatin1(name) });
            // Gives the item its check box; an item that never got a state reports -1, as
            // TreeHelpers shows.
            tree->SetCheckState(item, 0);
            items[name] = item;
            return item;
        };
        QTreeWidgetItem* root = add(nullptr, "root");
        QTreeWidgetItem* a = add(root, "A");
        QTreeWidgetItem* b = add(root, "B");
        for (const char* n : { "a1", "a2", "a3" })
            add(a, n);
        for (const char* n : { "b1", "b2" })
            add(b, n);
        // clickBox needs real row rectangles, and rows inside a collapsed branch have none.
        tree->expandAll();
        parent.show();
        QApplication::processEvents();
    }

    // Names must exist in the tree: operator[] would add a null item for an unknown one.
    void check(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            tree->SetCheckState(items[n], 1);
    }

    // The checked items, in tree order, as one text.
    std::string checked() const
    {
        std::string out;
        // Walks the tree and not the items map, whose sorting would put B before a1 and root last.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (tree->GetCheckState(*it) == 1)
                out += (out.empty() ? "" : " ") + (*it)->text(0).toStdString();
        return out;
    }

    // Finds the box by asking ClickCheck at each x along the row until it returns the item, so the
    // test does not depend on the style's indentation. Then it sends a press and a release at that
    // point.
    void clickBox(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeWidgetItem* item = items[name];
        const QRect row = tree->visualItemRect(item);
        QPoint at;
        for (int x = row.left(); x < row.right(); ++x)
            if (tree->ClickCheck(QPoint(x, row.center().y())) == item) {
                // Two pixels past the first hit, to land inside the box and not on its edge.
                at = QPoint(x + 2, row.center().y());
                break;
            }
        ASSERT_FALSE(at.isNull()) << "no check box found for " << name;
        QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        // Item views take mouse input on the viewport, not on the tree itself. sendEvent returns
        // only after the event was handled, so results can be checked at once.
        QApplication::sendEvent(tree->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &release);
    }

    // The key acts on the current item, so a test sets that first.
    void pressSpace()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(tree, &key);
    }

    Parent parent;
    SelectionTreeCtrl* tree = nullptr;
    std::map<std::string, QTreeWidgetItem*> items;
};

TEST_F(SelectionTreeTest, ClicksSpreadToChildrenAndParents)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> before;
        const char* clicked;
        const char* after;
    };
    // In the third row a3 completes the group, so A is checked, but root is not because B is still
    // unchecked. In the fourth, unchecking a2 clears A and root while a1, a3 and the whole B
    // branch keep their checks.
    const Case cases[] = {
        { "checking a group checks its leaves", {}, "A", "A a1 a2 a3" },
        { "checking a leaf checks no ancestor by itself", {}, "a1", "a1" },
        { "checking the last unchecked leaf checks its parent", { "a1", "a2" }, "a3", "A a1 a2 a3" },
        { "unchecking a leaf unchecks every ancestor", { "root", "A", "a1", "a2", "a3", "B", "b1", "b2" }, "a2",
          "a1 a3 B b1 b2" },
        { "unchecking a group unchecks its leaves and ancestors", { "root", "A", "a1", "a2", "a3" }, "A", "" },
    };
    for (const Case& c : cases) {
        for (auto& [name, item] : items)
            tree->SetCheckState(item, 0);
        // Without a current item at the start, the check at the end of the loop proves that the
        // click itself made the item current.
        tree->setCurrentItem(nullptr);
        check(c.before);
        clickBox(c.clicked);
        EXPECT_EQ(checked(), c.after) << c.what;
        EXPECT_EQ(tree->currentItem(), items[c.clicked]) << c.what;
    }

    tree->SetPropagateChecks(false);
    for (auto& [name, item] : items)
        tree->SetCheckState(item, 0);
    clickBox("A");
    EXPECT_EQ(checked(), "A") << "without propagation a group's leaves stay as they are";
}

TEST_F(SelectionTreeTest, TheSpaceKeyFollowsTheSameRulesAsAClick)
{
    // The rules read the check before the change, so the key path decides the parent as a click does.
    check({ "a1", "a2" });
    tree->setCurrentItem(items["a3"]);
    pressSpace();
    EXPECT_EQ(checked(), "A a1 a2 a3");

    for (auto& [name, item] : items)
        tree->SetCheckState(item, 0);
    tree->SetPropagateChecks(false);
    // a1 is the only checked child of A. Unchecking it clears A too, so this rule towards the
    // parent holds even with propagation off.
    check({ "A", "a1" });
    tree->setCurrentItem(items["a1"]);
    pressSpace();
    EXPECT_EQ(checked(), "") << "unchecking the last checked child unchecks the parent";
}

TEST_F(SelectionTreeTest, ShiftClickChecksTheLeavesBetweenTheSelectedItemAndTheTarget)
{
    struct Case
    {
        const char* what;
        const char* selected;
        const char* clicked;
        const char* after;
    };
    // Leaves between the two ends are checked in either direction, both ends included: from b2 up
    // to a2 that is b2, b1, a3 and a2. In the first row A stays unchecked although all its leaves
    // get checked. In the third the clicked a3 completes the group, and A is checked with it.
    const Case cases[] = {
        { "downwards, from the selected leaf to the one above the target", "a1", "b1", "a1 a2 a3 b1" },
        { "upwards, groups are passed over", "b2", "a2", "a2 a3 b1 b2" },
        { "from a group, the group itself is not a leaf", "A", "a3", "A a1 a2 a3" },
    };
    for (const Case& c : cases) {
        for (auto& [name, item] : items)
            tree->SetCheckState(item, 0);
        tree->SetPropagateChecks(false);
        // The current item is the start of the range and must be set before the click, which would
        // otherwise have no known start.
        tree->setCurrentItem(items[c.selected]);
        clickBox(c.clicked, Qt::ShiftModifier);
        EXPECT_EQ(checked(), c.after) << c.what;
    }

    for (auto& [name, item] : items)
        tree->SetCheckState(item, 0);
    tree->setCurrentItem(items["a1"]);
    // Now a1 and a2 stay unchecked, although a1 is current and shift is held.
    tree->SetRangeSelect(false);
    clickBox("a3", Qt::ShiftModifier);
    EXPECT_EQ(checked(), "a3") << "with ranges off shift-click is a click";
}

TEST_F(SelectionTreeTest, EveryChangePostsTheChangeMessageToTheParent)
{
    clickBox("a1");
    tree->setCurrentItem(items["b1"]);
    pressSpace();
    EXPECT_EQ(tree->ToggleCheck(items["b2"]), 1);
    // The messages are posted, not sent, so they reach the parent only when the queue is flushed.
    // The three are one each for the click, the space key and ToggleCheck; the SetCheckState calls
    // of SetUp add none.
    QCoreApplication::sendPostedEvents(&parent);
    EXPECT_EQ(parent.changes, 3);

    // Message number 0 turns reporting off, so the next click leaves the count at 3.
    tree->SetChangeMessage(0);
    clickBox("a2");
    QCoreApplication::sendPostedEvents(&parent);
    EXPECT_EQ(parent.changes, 3);
}

TEST(SelectionTreeCtrl, TreeHelpers)
{
    SelectionTreeCtrl tree;
    auto* top = new QTreeWidgetItem(&tree, QStringList{ QStringLiteral("top") });
    auto* mid = new QTreeWidgetItem(top, QStringList{ QStringLiteral("mid") });
    auto* leaf = new QTreeWidgetItem(mid, QStringList{ QStringLiteral("leaf") });
    EXPECT_TRUE(SelectionTreeCtrl::IsChildNodeOf(leaf, top));
    // An item counts as part of its own branch, so the test means "the same or below", at any
    // depth.
    EXPECT_TRUE(SelectionTreeCtrl::IsChildNodeOf(leaf, leaf));
    EXPECT_FALSE(SelectionTreeCtrl::IsChildNodeOf(top, leaf));
    EXPECT_EQ(tree.GetCheckState(leaf), -1);
    tree.SetCheckState(leaf, 1);
    EXPECT_EQ(tree.GetCheckState(leaf), 1);
    // Empties the branch but keeps top itself. Don't use mid and leaf after this call.
    SelectionTreeCtrl::ClearTreeBranch(top);
    EXPECT_EQ(top->childCount(), 0);
}

} // namespace
