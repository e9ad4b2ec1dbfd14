// An instrument interface docking into the main frame of a host running as another program: the simulated host
// with its frame is the other process, the interface and its dialog live here. What counts is the X11 window tree
// itself: docked, the dialog's window hangs below the host's container; undocked, it is a top-level window again
// at the place it had.
#include "WindowShot.h"
#include "testsupport/SimHostFixture.h"

#include "qorcore/ui/CDockManagerClient.h"
#include "qorcore/ui/CDockingBtnCtrl.h"
#include "qorcore/ui/InstDockWrapper.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#ifdef QOR_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dockx11 {

using namespace linktest;

#ifdef QOR_HAVE_XCB
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window's ancestors in the X server's tree, nearest first, the root last.
std::vector<quint32> ParentChain(quint32 window)
{
    std::vector<quint32> chain;
    while (window) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr);
        if (!tree)
            break;
        window = tree->parent;
        free(tree);
        if (window)
            chain.push_back(window);
    }
    return chain;
}

// The window's rectangle: its place in its parent, or on the screen.
QRect Placement(quint32 window, bool onScreen)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr);
    if (!g)
        return {};
    QRect rect(g->x, g->y, g->width, g->height);
    const xcb_window_t root = g->root;
    free(g);
    if (onScreen) {
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            Connection(), xcb_translate_coordinates(Connection(), window, root, 0, 0), nullptr);
        if (t) {
            rect.moveTopLeft(QPoint(t->dst_x, t->dst_y));
            free(t);
        }
    }
    return rect;
}

QPoint OffsetIn(quint32 window, quint32 ancestor)
{
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), window, ancestor, 0, 0), nullptr);
    if (!t)
        return {};
    const QPoint offset(t->dst_x, t->dst_y);
    free(t);
    return offset;
}
#endif

const QColor kDialogColour(250, 240, 200);

class DockAcrossProcessesX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef QOR_HAVE_XCB
        GTEST_SKIP() << "built without the X11 client library";
#else
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb, e.g. under xvfb-run)";
        host = std::make_unique<SimHostProcess>(QStringList{ QStringLiteral("-frame") });
        ASSERT_TRUE(host->started());
        const QByteArray out = host->output();
        const qsizetype at = out.indexOf("FRAME ");
        ASSERT_GE(at, 0);
        const QList<QByteArray> ids = out.mid(at + 6, out.indexOf('\n', at) - at - 6).split(' ');
        ASSERT_EQ(ids.size(), 2);
        frame = ids[0].toUInt();
        container = ids[1].toUInt();

        dialog.setWindowTitle(QStringLiteral("Instrument"));
        auto* rows = new QVBoxLayout(&dialog);
        button = new CDockingBtnCtrl;
        button->setFixedSize(30, 30);
        rows->addWidget(button);
        rows->addWidget(new QLabel(QStringLiteral("Tracker ready")));
        dialog.setAutoFillBackground(true);
        QPalette own = dialog.palette();
        own.setColor(QPalette::Window, kDialogColour);
        dialog.setPalette(own);
        dialog.setGeometry(outside);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialogId = quint32(dialog.winId());

        inst.SetDockWrapper(std::make_unique<InstDockWrapper>(&dialog, button));
        inst.SetHostAddress(QStringLiteral("127.0.0.1"), host->port());
        ASSERT_EQ(inst.ConnectToKV(), 1);
        ASSERT_EQ(inst.ActivateInstQuickSock(), 1);
        ASSERT_TRUE(host->saw("LOGON TestTracker "));
        // The simulated host sends on its only thread and waits until each batch is read, so the interface's dock
        // request must not meet the host's log-on packets still on their way: the wish to dock comes with a
        // second sign-on once the host is idle.
        ASSERT_TRUE(host->saw("SENT KVIPInfo 1"));
        inst.GetDockWrapper().SetShouldDockInterface(1);
        host->command("signon");
#endif
    }

    void TearDown() override
    {
        if (HasFailure() && host)
            std::fprintf(stderr, "The host's report:\n%s\n", host->output().constData());
    }

#ifdef QOR_HAVE_XCB
    bool inHostFrame()
    {
        const std::vector<quint32> chain = ParentChain(dialogId);
        return chain.size() >= 2 && chain[0] == container && chain[1] == frame;
    }
    // Inside the container and placed by the host's last answer. Both sides send on their only thread and wait
    // until the other has read, so the test acts only once the host has said everything it had to say.
    bool dockedInHostFrame()
    {
        return waitUntil([&] { return inHostFrame() && Placement(dialogId, false).topLeft() == QPoint(0, 20); });
    }
    bool ownTopLevelAgain()
    {
        return waitUntil([&] {
            const std::vector<quint32> chain = ParentChain(dialogId);
            return chain.size() == 1 && Placement(dialogId, true) == outside;
        });
    }
    QByteArray hostSaw(quint32 command) const
    {
        return QByteArray("GOT KVIPWindowCommand ") + QByteArray::number(command) + ' ' + QByteArray::number(dialogId);
    }
#endif

    const QRect outside{ 900, 600, 220, 130 };
    ScriptedPromptsGuard guard;
    std::unique_ptr<SimHostProcess> host;
    TestInstrument inst;
    QDialog dialog;
    CDockingBtnCtrl* button = nullptr;
    quint32 frame = 0;
    quint32 container = 0;
    quint32 dialogId = 0;
};

#ifdef QOR_HAVE_XCB
TEST_F(DockAcrossProcessesX11, DocksAtSignOnAndUndocksByTheHostTheButtonAndItsEnd)
{
    // The stored wish docks at sign-on: the request names the dialog's window, the host answers with its container.
    ASSERT_TRUE(host->saw(hostSaw(CDockManagerClient::kDock)));
    ASSERT_TRUE(dockedInHostFrame());
    EXPECT_EQ(inst.GetDockWrapper().IsDocked(), 1);
    EXPECT_EQ(Placement(dialogId, false).size(), outside.size());
    EXPECT_TRUE(dialog.isVisible());

    // The host undocks it: back at its own place, and the host is told.
    host->command("wcmd 40009 " + QByteArray::number(frame));
    ASSERT_TRUE(ownTopLevelAgain());
    EXPECT_TRUE(host->saw(hostSaw(CDockManagerClient::kUndock)));
    EXPECT_EQ(inst.GetDockWrapper().IsDocked(), 0);

    // The button docks it again and undocks it.
    button->click();
    ASSERT_TRUE(dockedInHostFrame());
    button->click();
    ASSERT_TRUE(ownTopLevelAgain());
    EXPECT_TRUE(host->saw(hostSaw(CDockManagerClient::kUndock)));

    // A dock that goes away while docked puts the dialog back and tells the host.
    button->click();
    ASSERT_TRUE(dockedInHostFrame());
    inst.SetDockWrapper(nullptr);
    EXPECT_TRUE(ownTopLevelAgain());
    EXPECT_TRUE(host->saw(hostSaw(CDockManagerClient::kUndock)));
}

TEST_F(DockAcrossProcessesX11, CommandsNamingOtherWindowsOrOutsideADockChangeNothing)
{
    // Packets are served in order: once the one sent last has arrived, the commands before it were handled.
    const auto served = [&] {
        host->command("rcmeasure");
        return waitUntil([&] { return inst.calls.removeAll(QStringLiteral("rcmeasure")) > 0; });
    };
    ASSERT_TRUE(dockedInHostFrame());
    dialog.windowHandle()->setPosition(30, 50);
    // Placing at a window that is not the container, undocking from one that is not the frame and attaching to
    // one of this process's own windows are refused.
    host->command("wcmd 40007 " + QByteArray::number(frame));
    host->command("wcmd 40009 " + QByteArray::number(container));
    host->command("wcmd 40010 " + QByteArray::number(dialogId));
    ASSERT_TRUE(served());
    EXPECT_TRUE(inHostFrame());
    EXPECT_EQ(Placement(dialogId, false).topLeft(), QPoint(30, 50));
    EXPECT_EQ(inst.GetDockWrapper().IsDocked(), 1);

    button->click();
    ASSERT_TRUE(ownTopLevelAgain());
    // Undocked, an attach to the container does not pull the dialog in.
    host->command("wcmd 40010 " + QByteArray::number(container));
    ASSERT_TRUE(served());
    EXPECT_EQ(ParentChain(dialogId).size(), 1u);
}

TEST_F(DockAcrossProcessesX11, ScreenshotOfTheInterfaceDockedInTheHostFrame)
{
    ASSERT_TRUE(dockedInHostFrame());
    dialog.repaint();
    QCoreApplication::processEvents();
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(WId(frame)).toImage();
    windowshot::Save(picture, QStringLiteral("dock-across-processes"));
    ASSERT_FALSE(picture.isNull());
    // The dialog's own colour shows inside the container, where the host placed it.
    const QPoint inFrame = OffsetIn(dialogId, frame);
    EXPECT_EQ(inFrame, OffsetIn(container, frame) + QPoint(0, 20));
    EXPECT_EQ(QColor(picture.pixel(inFrame + QPoint(outside.width() - 8, outside.height() - 8))), kDialogColour);
}
#endif

} // namespace dockx11
