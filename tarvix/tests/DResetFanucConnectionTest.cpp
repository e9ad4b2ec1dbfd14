// The FANUC robot list and the add dialog: filling the list from the component, selecting, adding, browsing,
// removing ticked robots, and the keys and close box that must not end the list.
#include "FanucRobotTestSupport.h"
#include "TarvixTestSupport.h"

#include "qorcore/ui/IPAddressCtrl.h"
#include "qorcore/ui/QorDataExchange.h"
#include "tarvix/DAddFanucRobot.h"
#include "tarvix/DResetFanucConnection.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using FanucTest::TestBridge;

namespace {

// Presses every button below the dialog whose text matches exactly. When none matches nothing
// happens, and a wrong label shows only in the checks that follow. A button that opens a modal
// dialog keeps this call from returning until that dialog ends.
void Click(QWidget& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text)
            button->click();
}

// Looks a button up by control id and gives null when there is none, so a caller that uses the
// result directly relies on the id being present.
QPushButton* ButtonWithId(QWidget& dialog, int id)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (QorDataExchange::ControlId(*button) == id)
            return button;
    return nullptr;
}

class DResetFanucConnectionTest : public ::testing::Test
{
protected:
    // Two robots share the name "weld" but differ in path and address, so the tests can tell a
    // choice by row from a choice by name.
    DResetFanucConnectionTest()
    {
        bridge.robots = { { "p/paint", "paint", "10.0.0.1" },
                          { "p/weld", "weld", "10.0.0.2" },
                          { "p/weld2", "weld", "10.0.0.3" } };
    }

    ScriptedPromptsGuard m_prompts;
    TestBridge bridge;
};

} // namespace

TEST_F(DResetFanucConnectionTest, ListsTheComponentsRobotsAndSelectsThePresetName)
{
    DResetFanucConnection dialog(&bridge);
    // Set before show, because showing the dialog fills the list and looks for this name.
    dialog.m_nameStr = QStringLiteral("weld");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reset Fanuc Connection"));
    QTableWidget& list = *dialog.RobotList();
    EXPECT_EQ(QorDataExchange::ControlId(list), DResetFanucConnection::IDC_ROBOT_LIST);
    EXPECT_EQ(list.horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(list.horizontalHeaderItem(1)->text(), QStringLiteral("IP Address"));
    EXPECT_EQ(list.columnWidth(0), 180);
    EXPECT_EQ(list.columnWidth(1), 180);
    ASSERT_EQ(list.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.item(row, 0)->text(), bridge.robots[std::size_t(row)].NameStr);
        EXPECT_EQ(list.item(row, 1)->text(), bridge.robots[std::size_t(row)].IpStr);
        // The first column carries the robot's index in the component's list, which stays unique
        // where names repeat.
        EXPECT_EQ(list.item(row, 0)->data(Qt::UserRole).toInt(), row);
        EXPECT_EQ(list.item(row, 0)->checkState(), Qt::Unchecked);
    }
    // The first row of the name is the one marked.
    EXPECT_EQ(dialog.SelectionMark(), 1);
    EXPECT_EQ(list.currentRow(), 1);
    // With no row ticked there is nothing to remove.
    EXPECT_FALSE(ButtonWithId(dialog, DResetFanucConnection::IDC_REMOVE_ROBOT)->isEnabled());

    // Filling again does not add rows.
    dialog.FillList();
    EXPECT_EQ(list.rowCount(), 3);
    // One listing came from showing the dialog and one from the call above.
    EXPECT_EQ(bridge.listings, 2);
}

TEST_F(DResetFanucConnectionTest, SelectTakesTheSelectedRobotAndBrowseEmptiesBoth)
{
    {
        DResetFanucConnection dialog(&bridge);
        dialog.m_pathStr = QStringLiteral("old/path");
        // No robot has this name, so the dialog opens without a selected row.
        dialog.m_nameStr = QStringLiteral("nobody");
        dialog.show();
        // Nothing selected: nothing happens.
        Click(dialog, QStringLiteral("Select Robot"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.m_pathStr, QStringLiteral("old/path"));

        // Row 2 is the second "weld". Getting "p/weld2" below proves that the path comes from the
        // selected row and not from the first match of the name.
        dialog.RobotList()->selectRow(2);
        Click(dialog, QStringLiteral("Select Robot"));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog.m_pathStr, QStringLiteral("p/weld2"));
        EXPECT_EQ(dialog.m_nameStr, QStringLiteral("weld"));
    }
    {
        DResetFanucConnection dialog(&bridge);
        dialog.m_pathStr = QStringLiteral("p/weld");
        dialog.m_nameStr = QStringLiteral("weld");
        dialog.show();
        // Browse ends the dialog as rejected but also empties the path and name it was given, so
        // the caller can tell it by the empty strings.
        Click(dialog, QStringLiteral("Browse"));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_TRUE(dialog.m_pathStr.isEmpty());
        EXPECT_TRUE(dialog.m_nameStr.isEmpty());
    }
}

TEST_F(DResetFanucConnectionTest, AddRobotAsksForNameAndAddressAndListsTheNewRobot)
{
    DResetFanucConnection dialog(&bridge);
    dialog.show();
    // The operator first presses OK with the address missing, which keeps the dialog open, then completes it.
    bool keptOpen = false;
    // Pressing Add Robot runs a modal loop and does not return until the add dialog closes, so the
    // operator's steps are queued first and run inside that loop.
    QTimer::singleShot(0, [&] {
        auto* add = qobject_cast<DAddFanucRobot*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, not the test.
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->windowTitle(), QStringLiteral("Add New Robot"));
        EXPECT_EQ(QorDataExchange::ControlId(*add->NameEdit()), DAddFanucRobot::IDC_EDIT_NAME);
        EXPECT_EQ(QorDataExchange::ControlId(*add->AddressEdit()), DAddFanucRobot::IDC_IPADDRESS);
        add->NameEdit()->setText(QStringLiteral("glue"));
        Click(*add, QStringLiteral("OK"));
        // Read between the two presses, since the second OK closes the dialog.
        keptOpen = add->isVisible();
        add->AddressEdit()->setText(QStringLiteral("10.0.0.7"));
        Click(*add, QStringLiteral("OK"));
    });
    Click(dialog, QStringLiteral("Add Robot"));
    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(dialog.RobotList()->rowCount(), 4);
    EXPECT_EQ(dialog.RobotList()->item(3, 0)->text(), QStringLiteral("glue"));
    EXPECT_EQ(dialog.RobotList()->item(3, 1)->text(), QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(dialog.isVisible());

    // Cancel adds nothing.
    QTimer::singleShot(0, [] {
        auto* add = qobject_cast<DAddFanucRobot*>(QApplication::activeModalWidget());
        ASSERT_NE(add, nullptr);
        add->NameEdit()->setText(QStringLiteral("spare"));
        Click(*add, QStringLiteral("Cancel"));
    });
    Click(dialog, QStringLiteral("Add Robot"));
    // The count is still the three robots from the fixture plus "glue"; "spare" was dropped.
    EXPECT_EQ(bridge.robots.size(), 4u);
}

TEST_F(DResetFanucConnectionTest, RemoveTakesEveryTickedRobotAndSaysItIsInoperable)
{
    DResetFanucConnection dialog(&bridge);
    dialog.show();
    // Rows 0 and 2 are ticked and row 1 is not, so the removal has to skip a row between them.
    dialog.RobotList()->item(0, 0)->setCheckState(Qt::Checked);
    dialog.RobotList()->item(2, 0)->setCheckState(Qt::Checked);
    dialog.OnBnClickedRemoveRobot();
    // The component is asked by name, in row order: row 0 gives "paint" and row 2 gives "weld".
    EXPECT_EQ(bridge.removed, (QStringList{ QStringLiteral("paint"), QStringLiteral("weld") }));
    EXPECT_EQ(dialog.RobotList()->rowCount(), 0);
    // Two robots were ticked, but the message appears once.
    ASSERT_EQ(m_prompts.prompts().shown().size(), 1u);
    EXPECT_EQ(m_prompts.prompts().shown()[0].text, QStringLiteral("This function is currently inoperable"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DResetFanucConnectionTest, EnterEscapeAndCloseDoNotEndTheList)
{
    DResetFanucConnection dialog(&bridge);
    dialog.m_nameStr = QStringLiteral("weld");
    dialog.show();
    for (int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers the key straight to the dialog and returns when it is handled, so
        // neither focus nor an event loop is needed.
        QApplication::sendEvent(&dialog, &press);
        EXPECT_TRUE(dialog.isVisible()) << key;
    }
    // close returns false when the dialog refuses the close event.
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    // The preset name survives, unlike after Browse.
    EXPECT_EQ(dialog.m_nameStr, QStringLiteral("weld"));
}
