// The robot selection: the local address it proposes, the FANUC-only reset box, the keys that must not close it,
// and a prompted connect from the application where the operator chooses ABB and a controller then connects.
#include "RobServicesStandIn.h"
#include "TarvixTestSupport.h"
#include "WindowShot.h"

#include "qorcore/foundation/QorProfile.h"
#include "tarvix/AbbRobot.h"
#include "tarvix/DRobSel.h"
#include "tarvix/RobInterface.h"
#include "tools/abbsim/AbbController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// What the operator does: picks an entry of the type list, presses OK.
void Choose(DRobSel& dialog, int robotType)
{
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the signal is emitted by hand. The robot type serves directly as the index, so
    // the list must keep the order of the type values.
    dialog.RobotTypeList()->setCurrentIndex(robotType);
    emit dialog.RobotTypeList()->activated(robotType);
}

// Finds the button by its text; if none reads "OK" the dialog simply stays open.
void ClickOk(DRobSel& dialog)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("OK"))
            button->click();
}

class DRobSelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops here when the directory could not be made, so the settings path is never set to an
        // unusable one.
        ASSERT_TRUE(m_settingsDir.isValid());
        // The new path applies only to settings objects created afterwards, so it is set before a
        // dialog or Profile opens any.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }
    void TearDown() override
    {
        // Points the settings back at the user's configuration directory before the temporary one
        // is deleted with the fixture.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // Opens a new object on each call. Used as a temporary it is destroyed at the end of the
    // statement, which writes its changes out, so the next reader sees them.
    static std::unique_ptr<QSettings> Profile()
    {
        return QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
    }
    static QString StoredAddress() { return Profile()->value(QStringLiteral("IP Address")).toString(); }

    QTemporaryDir m_settingsDir;
    RobServicesStandIn services;
};

// One address lies outside the robot network 192.168.0 and two lie on it, so "the last one"
// differs from "the first one".
const QStringList kThreeAddresses{ "10.0.0.5", "192.168.0.20", "192.168.0.31" };

TEST_F(DRobSelFixture, ProposesTheStoredAddressOrTheLastOnTheRobotNetwork)
{
    struct Case
    {
        QStringList addresses;
        QString stored; // empty: no profile value
        QString text;
        int index;
        int listed;
    };
    const Case cases[] = {
        { kThreeAddresses, {}, "192.168.0.31", 2, 3 },
        { kThreeAddresses, "10.0.0", "10.0.0.5", 0, 3 },
        // An address no adapter has stays in the box; the selection is the last robot-network address.
        { kThreeAddresses, "172.16.4.4", "172.16.4.4", 2, 3 },
        { { "10.0.0.5" }, {}, "192.168.0", -1, 1 },
        // An adapter without an address adds nothing.
        { { "0.0.0.0", "10.0.0.5" }, "10.0.0.5", "10.0.0.5", 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addresses.join(QLatin1Char(' ')).toStdString() + " / " + c.stored.toStdString());
        // The cases share one settings directory, so a value left by the case before has to be
        // removed.
        if (c.stored.isEmpty())
            Profile()->remove(QStringLiteral("IP Address"));
        else
            Profile()->setValue(QStringLiteral("IP Address"), c.stored);
        // The lambda supplies the adapter addresses, so the outcome does not depend on the machine
        // running the test.
        DRobSel dialog(services, nullptr, [&] { return c.addresses; });
        dialog.show();
        EXPECT_EQ(dialog.m_addressText, c.text);
        EXPECT_EQ(dialog.m_addressIndex, c.index);
        EXPECT_EQ(dialog.AddressList()->count(), c.listed);
        EXPECT_EQ(dialog.AddressList()->currentText(), c.text);
        EXPECT_EQ(dialog.AddressList()->currentIndex(), c.index);
    }
}

TEST_F(DRobSelFixture, OkTakesTypeAddressAndResetWhichOnlyFanucOffers)
{
    DRobSel dialog(services, nullptr, [] { return kThreeAddresses; });
    dialog.m_robotType = RobInterface::Kuka;
    dialog.show();
    // The preset type has become the list index, the reverse of what Choose relies on.
    EXPECT_EQ(dialog.RobotTypeList()->currentIndex(), int(RobInterface::Kuka));
    EXPECT_EQ(dialog.RobotTypeList()->count(), 4);
    EXPECT_EQ(dialog.RobotTypeList()->itemText(1), QStringLiteral("ABB IRC5"));
    EXPECT_FALSE(dialog.ResetCheck()->isVisible());

    Choose(dialog, RobInterface::Fanuc);
    EXPECT_TRUE(dialog.ResetCheck()->isVisible());
    dialog.ResetCheck()->setChecked(true);
    // Switching away hides and clears it, so a reset asked for FANUC never reaches another driver.
    Choose(dialog, RobInterface::Abb);
    EXPECT_FALSE(dialog.ResetCheck()->isVisible());
    EXPECT_FALSE(dialog.ResetCheck()->isChecked());
    Choose(dialog, RobInterface::Fanuc);
    EXPECT_FALSE(dialog.ResetCheck()->isChecked());
    // Ticked again, because the switch to ABB cleared the first tick.
    dialog.ResetCheck()->setChecked(true);

    // This address is not in the list, so OK has to take the typed text and not the selected
    // entry.
    dialog.AddressList()->setEditText(QStringLiteral("192.168.0.77"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.m_robotType, int(RobInterface::Fanuc));
    EXPECT_TRUE(dialog.m_resetConnection);
    EXPECT_EQ(dialog.m_addressText, QStringLiteral("192.168.0.77"));
    EXPECT_EQ(StoredAddress(), QStringLiteral("192.168.0.77"));
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Attempting to connect to FANUC robot"));
    EXPECT_EQ(services.CountLogLines(QStringLiteral("192.168.0.77")), 1);
}

TEST_F(DRobSelFixture, EnterAndEscapeDoNothingAndTheCloseButtonCancels)
{
    DRobSel dialog(services, nullptr, [] { return kThreeAddresses; });
    dialog.show();
    for (int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
        EXPECT_TRUE(dialog.isVisible()) << key;
    }
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // The settings directory is new for each test, so an empty value means that cancelling stored
    // nothing.
    EXPECT_TRUE(StoredAddress().isEmpty());
    EXPECT_TRUE(services.statusTexts.isEmpty());
}

// Runs the whole application against a simulated controller on this machine, with its network
// settings in a temporary directory.
class ConnectRobotThroughSelection : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        const std::unique_ptr<QSettings> profile =
            QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
        profile->setValue(QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
        // Port 0 lets the system pick a free port; the test reads the real one from the driver's
        // ListeningPort.
        profile->setValue(QStringLiteral("Robot Port"), 0);
    }
    void TearDown() override
    {
        // The controller hangs up before the application is cleaned up. m_app is still null when
        // the test never started it.
        controller.Close();
        if (m_app)
            m_app->CleanUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QTemporaryDir m_settingsDir;
    abbsim::AbbController controller;
};

TEST_F(ConnectRobotThroughSelection, ChoosingAbbStartsItsDriverAndAControllerConnects)
{
    CTarvixApp& app = startApp();
    app.CreateRobInterface();
    RobInterface& ri = *app.GetRobInterface();
    // Starts from another type than ABB, so the type checked at the end must come from the
    // selection.
    ri.SetRobType(RobInterface::Simulation);
    QStringList statusTexts;
    // The handler writes to a local list, so it is taken out again before the test returns.
    app.SetRobotStatusHandler([&](const QString& text) { statusTexts << text; });

    bool chosen = false;
    bool controllerConnected = false;
    // Runs inside the driver's wait: connects once the driver listens.
    std::function<void()> connectController = [&] {
        auto* abb = dynamic_cast<AbbRobot*>(ri.GetRobot());
        if (!abb || abb->ListeningPort() == 0) {
            QTimer::singleShot(1, connectController);
            return;
        }
        controllerConnected = controller.Connect("127.0.0.1", abb->ListeningPort(), 2s);
    };
    // Runs inside the selection dialog's loop: the operator picks ABB IRC5 and presses OK.
    std::function<void()> operate = [&] {
        auto* dialog = qobject_cast<DRobSel*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(1, operate);
            return;
        }
        EXPECT_EQ(dialog->RobotTypeList()->currentIndex(), int(RobInterface::Simulation));
        Choose(*dialog, RobInterface::Abb);
        ClickOk(*dialog);
        chosen = true;
        // Queued only after OK, so it runs in the event loop of the connect that follows.
        QTimer::singleShot(0, connectController);
    };
    // ConnectRobot does not return until the connect has ended, so the operator's part is queued
    // before the call.
    QTimer::singleShot(0, operate);

    QStringList info;
    EXPECT_TRUE(ri.ConnectRobot(info, true));
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(controllerConnected) << controller.LastError();
    EXPECT_EQ(ri.GetRobType(), int(RobInterface::Abb));
    EXPECT_EQ(ri.GetSettingsFileName(), QStringLiteral("ZKRobotInterface_ABB.bin"));
    EXPECT_EQ(info, QStringList{ QStringLiteral("ABB robot connected") });
    ASSERT_FALSE(statusTexts.isEmpty());
    // The first text is the attempt, reported with the chosen robot type.
    EXPECT_EQ(statusTexts.first(), QStringLiteral("Attempting to connect to ABB robot"));
    app.SetRobotStatusHandler({});
}

// The dialog as the operator sees it with FANUC chosen (the reset box shown).
TEST_F(DRobSelFixture, ScreenshotWithFanucChosen)
{
    DRobSel dialog(services, nullptr, [] { return kThreeAddresses; });
    dialog.m_robotType = RobInterface::Fanuc;
    const QImage picture = windowshot::Take(dialog, QStringLiteral("tarvix-robot-selection"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
    // A check box counts as visible only while its dialog is shown, so this relies on the picture
    // having been taken with the dialog open.
    EXPECT_TRUE(dialog.ResetCheck()->isVisible());
}

} // namespace
