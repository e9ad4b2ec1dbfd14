// An instrument interface's window docking into the host's main frame through the toolkit's dock: the frame named
// at sign-on, the host's dock and undock commands, its other window states and placements, and the docked state
// in the settings file.
#include "HostFrameFixture.h"

#include "qorcore/link/process/KVIBWinApp.h"
#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIPWindowPos.h"
#include "qorcore/link/messages/KVIPWindowState.h"
#include "qorcore/link/process/KVInstBase.h"
#include "qorcore/ui/CDockingBtnCtrl.h"
#include "qorcore/ui/InstDockWrapper.h"

#include "platform/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>

namespace {

using docktest::HostFrame;
using docktest::settle;

// Type 7 is the same number that signOn puts into its packet.
class Instrument : public KVInstBase
{
public:
    Instrument() { SetInstrumentType(7); }
};

// Ties the instrument and its window together for the code that asks the application for them. It
// holds references only, so both must outlive it.
class App : public KVIBWinApp
{
public:
    explicit App(Instrument& inst, QWidget& window) : m_inst(inst), m_window(window) {}
    KVInstBase* GetKVIB() override { return &m_inst; }
    // A widget has no window handle until its native window exists, which is why SetUp shows the
    // window before any test runs.
    QWindow* GetMainWindow() override { return m_window.windowHandle(); }

private:
    Instrument& m_inst;
    QWidget& m_window;
};

// Puts the instrument, its window and the host frame in one process. Docking still runs through
// posted commands, so the helpers call settle before a test looks at the result.
class InstDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousPrompts = QorPrompts::Install(std::make_unique<ScriptedPrompts>());
        host.show();
        window.setGeometry(700, 200, 200, 120);
        button = new CDockingBtnCtrl(&window);
        button->setGeometry(5, 5, 30, 30);
        window.show();
        auto owned = std::make_unique<InstDockWrapper>(&window, button);
        // Ownership moves to the instrument below; this raw pointer is valid only until another
        // wrapper is installed.
        dock = owned.get();
        dock->Wrapper().SetAdapterAddressSource([] { return std::optional<QStringList>(QStringList{ "10.1.2.3" }); });
        inst.SetDockWrapper(std::move(owned));
        inst.SetHostAddress(QStringLiteral("127.0.0.1"), 0);
        // Settings go to the temporary folder, so each test starts without a stored file.
        inst.SetPersistenceFolder(dir.path());
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previousPrompts)); }

    // Signs on with the given frame handle, 0 meaning none. The frame answers a dock request with
    // further posted commands, hence the settle at the end.
    void signOn(qint32 frame)
    {
        KVIPSignOn packet;
        packet.instrumentTypeId = 7;
        packet.mainWindowHandle = frame;
        inst.HandleKVIPSignOn(packet);
        settle();
    }
    void windowState(int command)
    {
        KVIPWindowState packet;
        packet.m_showCommand = command;
        inst.OnKVIPWindowState(packet);
        settle();
    }
    qint32 hostHandle() { return qint32(host.winId()); }
    QByteArray storedDockFlag()
    {
        inst.SaveSettings();
        QFile file(inst.GetSettingsPath());
        // The version byte and four texts (a 4-byte prefix and two bytes a character each), then the flag.
        const int at = 1 + 4 + 2 * int(inst.GetClientName().size()) + 4 + 2 * int(inst.GetHostAddress().size()) + 8;
        return file.open(QIODevice::ReadOnly) ? file.readAll().mid(at, 4) : QByteArray();
    }

    std::unique_ptr<QorPrompts> m_previousPrompts;
    QTemporaryDir dir;
    HostFrame host;
    QDialog window;
    CDockingBtnCtrl* button = nullptr;
    InstDockWrapper* dock = nullptr;
    // Members are destroyed in reverse order, so the instrument and the wrapper it owns go while
    // the window and its button still exist.
    Instrument inst;
    App app{ inst, window };
};

// Removing the wrapper destroys the one SetUp made, so dock must not be used until it is pointed
// at the new one.
TEST_F(InstDockTest, TheStoredWishDocksAtSignOnAndTheHostsCommandsUndockAndDockAgain)
{
    // Version 2: client "LT", the host texts, the discarded text, docked. Read before the toolkit's dock is
    // installed, the wish carries over to it.
    inst.SetDockWrapper(nullptr);
    {
        QFile file(inst.GetSettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // fromHex skips the spaces, which only set the fields apart.
        file.write(QByteArray::fromHex("02 fffeff024c005400 fffeff00 fffeff00 fffeff00 01000000"));
    }
    ASSERT_EQ(inst.LoadSettings(false), 1);
    auto owned = std::make_unique<InstDockWrapper>(&window, button);
    dock = owned.get();
    inst.SetDockWrapper(std::move(owned));
    ASSERT_EQ(dock->ShouldDock(), 1);
    // The stored host text was empty, so the local address is set again before sign-on.
    inst.SetHostAddress(QStringLiteral("127.0.0.1"), 0);

    signOn(hostHandle());
    ASSERT_EQ(dock->IsDocked(), 1);
    EXPECT_EQ(window.parentWidget(), host.container);
    // The frame saw a single request; attaching and showing are its replies to the window and are
    // not recorded here.
    EXPECT_EQ(host.received, std::vector<quint32>{ CDockManagerClient::kDock });
    EXPECT_EQ(storedDockFlag().toHex(' '), QByteArray("01 00 00 00"));

    windowState(12345); // docked already: no second press
    EXPECT_EQ(host.received.size(), 1u);

    // 12346 undocks and 12345 docks. Repeating the command for the state already reached sends the
    // frame nothing, so the second 12346 below adds no entry.
    windowState(12346);
    ASSERT_EQ(dock->IsDocked(), 0);
    EXPECT_TRUE(window.isWindow());
    // Undocked, the window is back where it was before it docked.
    EXPECT_EQ(window.geometry(), QRect(700, 200, 200, 120));
    EXPECT_EQ(storedDockFlag().toHex(' '), QByteArray("00 00 00 00"));
    windowState(12346);
    EXPECT_EQ(host.received, (std::vector<quint32>{ CDockManagerClient::kDock, CDockManagerClient::kUndock }));

    windowState(12345);
    EXPECT_EQ(dock->IsDocked(), 1);
    EXPECT_EQ(window.parentWidget(), host.container);
}

// Each case spoils one condition for docking and expects the window to stay top-level with no
// command sent to the frame.
TEST_F(InstDockTest, OnlyTheHostFrameOfALocalHostIsDockedInto)
{
    QWidget stranger;
    stranger.show();
    struct Case
    {
        const char* what;
        std::function<qint32()> frame;
        const char* hostAddress;
    };
    const Case cases[] = {
        { "no frame named", [] { return 0; }, "127.0.0.1" },
        { "a window that is no host frame", [&] { return qint32(stranger.winId()); }, "127.0.0.1" },
        { "the interface's own window", [&] { return qint32(window.winId()); }, "127.0.0.1" },
        { "a host on another computer", [&] { return hostHandle(); }, "10.7.7.7" },
    };
    for (const Case& c : cases) {
        // The wish is renewed for every case, so a window that stays undocked does so because of
        // the frame or the host address.
        dock->SetShouldDockInterface(1);
        inst.SetHostAddress(QString::fromLatin1(c.hostAddress), 0);
        signOn(c.frame());
        EXPECT_EQ(dock->IsDocked(), 0) << c.what;
        EXPECT_TRUE(window.isWindow()) << c.what;
        EXPECT_TRUE(host.received.empty()) << c.what;
    }
    EXPECT_FALSE(button->isEnabled()); // the remote host, last
}

TEST_F(InstDockTest, AFrameOfAnotherProgramIsRefusedWhereWindowsCannotBeEmbedded)
{
    if (CDockManagerClient::CanEmbedForeignWindows())
        GTEST_SKIP() << "this platform embeds; the X11 tests dock into another program";
    // No window of this process: the native window of a host frame in another program.
    const qint32 foreign = 0x03e00007;
    dock->SetShouldDockInterface(1);
    signOn(foreign);
    // The handle is remembered although it cannot be used, and the wish to dock survives the
    // refusal; only the button is disabled.
    EXPECT_EQ(dock->Wrapper().GetForeignMainFrame(), foreign);
    EXPECT_EQ(dock->CheckDockability(inst), 0);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(dock->IsDocked(), 0);
    EXPECT_EQ(dock->ShouldDock(), 1);
    EXPECT_TRUE(host.received.empty());
}

TEST_F(InstDockTest, OtherWindowStatesAndPlacementsReachTheMainWindow)
{
    struct Case
    {
        int command;
        bool visible;
        Qt::WindowStates state;
    };
    // The order matters: 1 has to bring the window back from maximized and 9 from minimized, which
    // also leaves it in its normal state for the placements below.
    const Case cases[] = {
        { 0, false, Qt::WindowNoState },  { 3, true, Qt::WindowMaximized }, { 1, true, Qt::WindowNoState },
        { 6, true, Qt::WindowMinimized }, { 9, true, Qt::WindowNoState },
    };
    for (const Case& c : cases) {
        windowState(c.command);
        EXPECT_EQ(window.isVisible(), c.visible) << c.command;
        // The state is compared only for a visible window; after command 0 just the hiding counts.
        if (c.visible) {
            EXPECT_EQ(window.windowState(), c.state) << c.command;
        }
    }
    EXPECT_EQ(dock->IsDocked(), 0);

    // The host places the window 22 pixels above the point it names, right-aligned to it when asked.
    KVIPWindowPos place;
    place.m_x = 300;
    place.m_y = 222;
    place.m_width = 250;
    place.m_height = 150;
    place.m_rightAlign = 0;
    inst.OnKVIPWindowPos(place);
    settle();
    // The top edge is 222 - 22 = 200, while x and the size are taken as given.
    EXPECT_EQ(window.geometry(), QRect(300, 200, 250, 150));
    place.m_rightAlign = 1;
    place.m_x = 900;
    inst.OnKVIPWindowPos(place);
    settle();
    // Right-aligned, m_x names the right side: the left edge is 900 less the width of 250 and a
    // gap of 3, which is 647.
    EXPECT_EQ(window.geometry(), QRect(900 - 250 - 3, 200, 250, 150));
}

} // namespace
