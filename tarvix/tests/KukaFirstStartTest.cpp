// A first start: no context file and nothing prepared. The application comes up on the KUKA type with the KR 5
// model the build put beside the program, and a connect (the operator's, or the reconnect after a context exists)
// waits for the simulated KUKA controller and serves it.
#include "TarvixTestSupport.h"

#include "qorcore/foundation/QorProfile.h"
#include "tarvix/KukaRobot.h"
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixAppServices.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/ZKCalDataMap.h"
#include "tools/kukasim/KukaSession.h"
#include "tools/tarvixctx/CalibrationSetup.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <thread>

namespace {

using namespace std::chrono_literals;

class KukaFirstStart : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root() + QStringLiteral("config"));
        m_port = TarvixSetup::FreeLoopbackPort();
        ASSERT_NE(m_port, 0);
        const std::unique_ptr<QSettings> profile =
            QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
        profile->setValue(QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
        profile->setValue(QStringLiteral("Robot Port"), int(m_port));
        profile->setValue(QStringLiteral("Instrument Port"), 0);
        // The program folder holds what the build installs beside the program.
        const QString built =
            QCoreApplication::applicationDirPath() + QStringLiteral("/Robot Models/Kuka KR 5.ManipKin");
        ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("bin/Robot Models")));
        ASSERT_TRUE(QFile::copy(built, root() + QStringLiteral("bin/Robot Models/Kuka KR 5.ManipKin")))
            << built.toStdString();
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    quint16 m_port = 0;
};

TEST_F(KukaFirstStart, ComesUpOnTheKr5ModelAndServesAKukaController)
{
    CTarvixApp& app = startApp();
    app.CreateRobInterface();
    TarvixAppServices services(app);
    CTarvixDlg dialog(services);
    dialog.OnInitDialog();
    ASSERT_FALSE(QFileInfo::exists(app.ContextFile()));
    EXPECT_EQ(app.CalDataMap()->m_robotType, int(RobInterface::Kuka));
    const Manipulator& model = app.CalDataMap()->ActiveCal().Model();
    EXPECT_EQ(model.GetSegmentCount(), 8);
    EXPECT_EQ(model.GetSegment(2).JointVar.encoderLimitMax, 65.0);
    EXPECT_EQ(countLogLines(QStringLiteral("KukaRobot::BuildDefault: Default file located")), 1);

    // The controller's program on a thread of its own, as on its own machine.
    kukasim::KukaSession controller("127.0.0.1", m_port, 10000ms);
    bool connected = false;
    bool answered = false;
    controllersim::Reply base;
    std::thread program([&] {
        connected = controller.Connect(20s);
        answered = connected && controller.Ping(10s);
        if (connected)
            base = controller.GetBaseFrame(77);
    });
    QStringList info;
    const bool linked = services.ConnectRobot(info, false);
    program.join();

    EXPECT_TRUE(linked);
    EXPECT_EQ(info, QStringList{ QStringLiteral("KUKA robot connected") });
    ASSERT_NE(app.GetRobInterface(), nullptr);
    EXPECT_NE(dynamic_cast<KukaRobot*>(app.GetRobInterface()->GetRobot()), nullptr);
    ASSERT_TRUE(connected) << controller.LastError();
    EXPECT_TRUE(answered) << controller.LastError();
    // The calibration asked for does not exist: the robot interface's answer, through the driver.
    EXPECT_TRUE(base.answered);
    EXPECT_EQ(base.errorCode, RobInterface::kNotAvailable);
    EXPECT_EQ(base.calId, -1);
    controller.Close();
    dialog.OnFileExit();
}

// The reconnect tick after a closed link. The link still listens, so the tick leaves it (and the driver) as it is:
// a controller back before the tick keeps its program, whether the link that closed was a controller that
// restarted or a stray connection that sent nothing, and a controller that comes after the tick is served.
enum class Comeback { ControllerRestarted, StrayThenController, ControllerAfterTheTick };

class KukaReconnect : public KukaFirstStart, public ::testing::WithParamInterface<Comeback>
{};

TEST_P(KukaReconnect, ATickAfterAClosedLinkLeavesTheListeningLinkAlone)
{
    const Comeback comeback = GetParam();
    CTarvixApp& app = startApp();
    app.CreateRobInterface();
    TarvixAppServices services(app);
    CTarvixDlg dialog(services);
    dialog.OnInitDialog();

    // A controller connects and runs.
    kukasim::KukaSession first("127.0.0.1", m_port, 10000ms);
    bool firstRan = false;
    std::thread program([&] { firstRan = first.Connect(20s) && first.Ping(10s); });
    QStringList info;
    ASSERT_TRUE(services.ConnectRobot(info, false));
    program.join();
    ASSERT_TRUE(firstRan) << first.LastError();

    // While no event runs here (so the tick cannot come yet), the link closes and a controller is back at once;
    // before it, a stray connection may come and go.
    first.Close();
    if (comeback == Comeback::StrayThenController) {
        QTcpSocket stray;
        stray.connectToHost(QHostAddress::LocalHost, m_port);
        ASSERT_TRUE(stray.waitForConnected(5000));
        stray.abort();
    }
    kukasim::KukaSession back("127.0.0.1", m_port, 10000ms);
    if (comeback != Comeback::ControllerAfterTheTick) {
        ASSERT_TRUE(back.Connect(10s)) << back.LastError();
        ASSERT_TRUE(back.Ping(10s)) << back.LastError();
    }

    // A controller that is back watches its link until the tick has been handled; a program aborted by it connects
    // again, which ends the wait of the connect the tick started.
    std::atomic<bool> tickHandled{ false };
    std::mutex tickLock;
    std::condition_variable tickDone;
    bool waitedFor = false;
    bool aborted = false;
    std::string abortedWith;
    std::thread watch([&] {
        if (comeback == Comeback::ControllerAfterTheTick) {
            // Nobody is back: a tick that started a connect waits for a controller, for good unless one comes.
            {
                std::unique_lock<std::mutex> lock(tickLock);
                waitedFor = !tickDone.wait_for(lock, 10s, [&] { return tickHandled.load(); });
            }
            if (waitedFor && back.Connect(20s))
                back.Ping(10s);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!tickHandled && back.IsConnected() && std::chrono::steady_clock::now() < deadline)
            back.WaitForClose(50ms);
        if (!back.IsConnected()) {
            aborted = true;
            abortedWith = back.LastError();
            if (back.Connect(20s))
                back.Ping(10s);
        }
    });
    const auto pumpUntil = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    };
    const bool armed = pumpUntil([&] { return dialog.IsReconnectTimerArmed(); });
    const bool ticked = armed && pumpUntil([&] { return !dialog.IsReconnectTimerArmed(); });
    {
        const std::lock_guard<std::mutex> lock(tickLock);
        tickHandled = true;
    }
    tickDone.notify_all();
    watch.join();

    ASSERT_TRUE(armed) << "the closed link did not arm the reconnect timer";
    ASSERT_TRUE(ticked) << "the reconnect timer never fired";
    EXPECT_FALSE(aborted) << "the tick ended the link of the controller that was back: " << abortedWith;
    EXPECT_FALSE(waitedFor) << "the tick started a connect, which waited for a controller";
    if (comeback == Comeback::ControllerAfterTheTick) {
        ASSERT_TRUE(back.Connect(10s)) << back.LastError();
    }
    EXPECT_TRUE(back.Ping(10s)) << back.LastError();
    back.Close();
    dialog.OnFileExit();
}

std::string ComebackName(const ::testing::TestParamInfo<Comeback>& param)
{
    static const char* const names[] = { "ControllerRestarted", "StrayThenController", "ControllerAfterTheTick" };
    return names[int(param.param)];
}

INSTANTIATE_TEST_SUITE_P(EachComeback, KukaReconnect,
                         ::testing::Values(Comeback::ControllerRestarted, Comeback::StrayThenController,
                                           Comeback::ControllerAfterTheTick),
                         ComebackName);

} // namespace
