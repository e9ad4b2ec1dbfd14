// Docking a dialog into a simulated host frame: whether the host counts as local, the automatic dock, the round
// trip of window commands, commands that must be ignored, the caption guard, and the dock button's arithmetic.
#include "HostFrameFixture.h"

#include "qorcore/ui/CDockManagerClient.h"
#include "qorcore/ui/CDockingBtnCtrl.h"
#include "qorcore/ui/DockWrapper.h"
#include "qorcore/ui/HostFrameChannel.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <vector>

namespace {

using docktest::HostFrame;
using docktest::settle;

// Counts the caption presses that get as far as the dialog's own event handling. A press swallowed
// on the way, as the caption guard does while docked, leaves the count alone.
class Dialog : public QDialog
{
public:
    int captionPresses = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::NonClientAreaMouseButtonPress)
            ++captionPresses;
        return QDialog::event(e);
    }
};

// Sends a made-up press on the caption; y is -5 because the caption lies above the client area.
// sendEvent delivers it before returning, so the count can be read at once.
void pressCaption(QWidget& window)
{
    QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(10, -5), QPointF(10, -5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
}

// A dialog with its dock button, wired to a simulated host frame. Members are destroyed in reverse
// order, so the wrapper goes first, while the dialog, its button and the host still exist.
class DockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.show();
        // This is the undocked place; the tests expect exactly this rectangle back after
        // undocking.
        dialog.setGeometry(700, 200, 200, 120);
        button = new CDockingBtnCtrl(&dialog);
        button->setGeometry(5, 5, 30, 30);
        wrapper.SetDockingBtnCtrl(button);
        // The host is shown before its frame is looked up here, and the wrapper keeps this frame
        // to tell the host's commands from those of other windows.
        wrapper.SetKVMainFrameHandle(CDockManagerClient::GetMeridexFrameWnd());
        wrapper.RouteCommandsOf(&dialog);
        // A fixed address list keeps the result independent of the network cards of the machine
        // running the tests.
        wrapper.SetAdapterAddressSource([] { return std::optional<QStringList>(QStringList{ "10.1.2.3" }); });
        dialog.show();
    }

    HostFrame host;
    Dialog dialog;
    CDockingBtnCtrl* button = nullptr;
    DockWrapper wrapper;
};

TEST(DockWrapper, TheHostMustRunOnThisComputer)
{
    struct Case
    {
        const char* what;
        const char* host;
        const char* listen;
        // No value means the adapters could not be read, which is different from an empty list,
        // meaning there are none.
        std::optional<QStringList> adapters;
        int expected;
    };
    const Case cases[] = {
        { "loopback", "127.0.0.1", "10.1.2.3", QStringList{ "10.1.2.3" }, 1 },
        { "the listening address", "192.168.5.5", "192.168.5.5", QStringList{}, 1 },
        { "an adapter, blanks and case aside", " 10.9.9.9", "127.0.0.1", QStringList{ "10.1.2.3", "10.9.9.9" }, 1 },
        { "another computer", "10.7.7.7", "10.1.2.3", QStringList{ "10.1.2.3" }, 0 },
        { "loopback when the adapters cannot be read", "127.0.0.1", "", std::nullopt, 1 },
        { "another computer when the adapters cannot be read", "10.7.7.7", "", std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        QWidget dialog;
        auto* button = new CDockingBtnCtrl(&dialog);
        DockWrapper wrapper;
        wrapper.SetDockingBtnCtrl(button);
        wrapper.SetAdapterAddressSource([&] { return c.adapters; });
        // The button starts in the opposite state, so the check below proves that CheckDockability
        // both enables and disables it.
        button->setEnabled(!c.expected);
        EXPECT_EQ(wrapper.CheckDockability(QString::fromLatin1(c.host), QString::fromLatin1(c.listen)), c.expected)
            << c.what;
        EXPECT_EQ(button->isEnabled(), bool(c.expected)) << c.what;
    }
}

TEST_F(DockTest, AStoredDockRequestDocksOnceAndTheButtonUndocks)
{
    // The stored wish is used up by the first successful check: it docks the dialog through the
    // button and then reads 0, so a later check does not dock on its own account.
    wrapper.SetShouldDockInterface(1);
    ASSERT_EQ(wrapper.CheckDockability(QStringLiteral("127.0.0.1"), QString()), 1);
    settle();
    ASSERT_EQ(wrapper.IsDocked(), 1);
    EXPECT_EQ(wrapper.ShouldDock(), 0);
    EXPECT_EQ(host.received, std::vector<quint32>{ CDockManagerClient::kDock });
    EXPECT_EQ(dialog.parentWidget(), host.container);
    // The host places the docked dialog at (0, 20) in its container; the button meanwhile
    // remembers the old screen rectangle for the way back.
    EXPECT_EQ(dialog.pos(), QPoint(0, 20));
    EXPECT_EQ(button->GetUndockedRect(), QRect(700, 200, 200, 120));

    // Asked again while docked: no second click.
    wrapper.SetShouldDockInterface(1);
    EXPECT_EQ(wrapper.CheckDockability(QStringLiteral("127.0.0.1"), QString()), 1);
    settle();
    EXPECT_EQ(host.received.size(), 1u);

    button->click();
    settle();
    EXPECT_EQ(wrapper.IsDocked(), 0);
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.geometry(), QRect(700, 200, 200, 120));
    EXPECT_EQ(host.received, (std::vector<quint32>{ CDockManagerClient::kDock, CDockManagerClient::kUndock }));
}

TEST_F(DockTest, TheHostCanUndockTheDialog)
{
    button->setEnabled(true);
    wrapper.CheckDockability(QStringLiteral("127.0.0.1"), QString());
    // click() does nothing on a disabled button, so the button has to be enabled by now.
    button->click();
    settle();
    ASSERT_EQ(wrapper.IsDocked(), 1);
    EXPECT_TRUE(HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kUndock, &host));
    // The state is read without settling first: the command has been handled by the time
    // SendCommand returns.
    EXPECT_EQ(wrapper.IsDocked(), 0);
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(host.received.back(), CDockManagerClient::kUndock);
    // The button refreshes its docked state when it is painted, so it has to be redrawn before the
    // state is read.
    button->update();
    settle();
    EXPECT_FALSE(button->DockedState()) << "the button no longer shows docked once it is drawn";
}

TEST_F(DockTest, CommandsOutsideADockOrFromOtherWindowsAreIgnored)
{
    QWidget stranger;
    stranger.show();
    // A result of 0 means the wrapper did not take the command.
    EXPECT_EQ(wrapper.OnCommand(&dialog, 1234, &host), 0) << "other commands are the dialog's own";

    // No dock under way: the host's own container is refused too.
    EXPECT_TRUE(HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kAttach, host.container));
    EXPECT_TRUE(dialog.isWindow());

    wrapper.CheckDockability(QStringLiteral("127.0.0.1"), QString());
    button->click();
    settle();
    ASSERT_EQ(dialog.parentWidget(), host.container);
    // A window outside the host frame cannot take the dialog or move it.
    HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kAttach, &stranger);
    // Had this been obeyed, the dialog could have left (0, 20), which is why the position is
    // checked as well as the parent.
    HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kShowDocked, &stranger);
    HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kUndock, &stranger);
    EXPECT_EQ(dialog.parentWidget(), host.container);
    EXPECT_EQ(dialog.pos(), QPoint(0, 20));
    EXPECT_EQ(wrapper.IsDocked(), 1);
}

TEST_F(DockTest, TheCaptionCannotBeDraggedWhileDocked)
{
    wrapper.CheckDockability(QStringLiteral("127.0.0.1"), QString());
    QDialog other;
    button->click();
    settle();
    pressCaption(dialog);
    EXPECT_EQ(dialog.captionPresses, 0);

    // Undocking some other dialog changes nothing: the guard stays and nothing is sent.
    const size_t sent = host.received.size();
    // The frame is the right one but the dialog is not the docked one, so the call returns 0. Both
    // the dialog and the sender have to match before anything is undone.
    EXPECT_EQ(wrapper.GetDockManagerClient().UnDockWithApp(&host, &other), 0);
    pressCaption(dialog);
    EXPECT_EQ(dialog.captionPresses, 0);
    EXPECT_EQ(host.received.size(), sent);

    // Once undocked, the same press gets through. This shows that the zero counts above came from
    // the guard and not from an event that could not arrive.
    button->click();
    settle();
    pressCaption(dialog);
    EXPECT_EQ(dialog.captionPresses, 1);
}

TEST(CDockingBtnCtrl, BitmapPlacement)
{
    struct Case
    {
        const char* what;
        QSize bitmap;
        bool stretch;
        Qt::Alignment alignment;
        bool pressed;
        // Where the picture lands in the item. Centring uses the 38 x 28 left inside the borders:
        // 1 + (38 - 20) / 2 = 10 across and 1 + (28 - 10) / 2 = 10 down, and a pressed button
        // moves both by one. Right and bottom give 1 + 36 - 20 = 17 and 1 + 26 - 10 = 17.
        QRect target;
        // The first bitmap pixel that is drawn; it leaves (0, 0) only when the bitmap exceeds the
        // face. Centred, 50 x 40 skips (50 - 36) / 2 = 7 and (40 - 26) / 2 = 7, leaving 43 x 33.
        // Aligned right and bottom it skips the full excess of 14 each way, leaving 36 x 26.
        QPoint source;
    };
    // A 40 x 30 item with borders of 1: the face is 36 x 26.
    const Case cases[] = {
        { "centred", { 20, 10 }, false, Qt::AlignCenter, false, { 1 + 9, 1 + 9, 20, 10 }, { 0, 0 } },
        { "centred, pressed", { 20, 10 }, false, Qt::AlignCenter, true, { 11, 11, 20, 10 }, { 0, 0 } },
        { "odd spare space rounds down", { 21, 11 }, false, Qt::AlignCenter, false, { 1 + 8, 1 + 8, 21, 11 }, {} },
        { "left and top", { 20, 10 }, false, Qt::AlignLeft | Qt::AlignTop, false, { 3, 3, 20, 10 }, { 0, 0 } },
        { "right and bottom", { 20, 10 }, false, Qt::AlignRight | Qt::AlignBottom, false, { 17, 17, 20, 10 }, {} },
        { "too large, centred: its middle shows", { 50, 40 }, false, Qt::AlignCenter, false, { 3, 3, 43, 33 },
          { 7, 7 } },
        { "too large, right: its right part shows", { 50, 40 }, false, Qt::AlignRight | Qt::AlignBottom, false,
          { 3, 3, 36, 26 }, { 14, 14 } },
        { "stretched", { 50, 40 }, true, Qt::AlignCenter, false, { 3, 3, 35, 25 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        const DockBitmapPlacement p =
            CDockingBtnCtrl::PlaceBitmap(QRect(0, 0, 40, 30), c.bitmap, 1, 1, c.stretch, c.alignment, c.pressed);
        EXPECT_EQ(p.target, c.target) << c.what;
        EXPECT_EQ(p.source, c.source) << c.what;
    }

    // With 24 x 24 as the second size the limit is 30 x 30. A larger size is cut down to it, while
    // one that is equal or smaller is returned unchanged and not enlarged.
    EXPECT_EQ(CDockingBtnCtrl::FittedSize({ 31, 30 }, { 24, 24 }), QSize(30, 30));
    EXPECT_EQ(CDockingBtnCtrl::FittedSize({ 30, 30 }, { 24, 24 }), QSize(30, 30));
    EXPECT_EQ(CDockingBtnCtrl::FittedSize({ 10, 10 }, { 24, 24 }), QSize(10, 10));

    // Dithering makes a chequerboard: pixels whose x + y is even take the given colour and the
    // others keep their own, so (0, 0) and (1, 1) turn white.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const QImage dithered = CDockingBtnCtrl::Dithered(image, Qt::white);
    EXPECT_EQ(dithered.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(dithered.pixelColor(1, 0), QColor(Qt::black));
    EXPECT_EQ(dithered.pixelColor(0, 1), QColor(Qt::black));
    EXPECT_EQ(dithered.pixelColor(1, 1), QColor(Qt::white));
}

} // namespace
