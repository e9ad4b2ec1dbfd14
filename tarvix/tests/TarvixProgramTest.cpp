// The tarvix program itself, started offscreen as the demo starts it: a first start whose robot settings file is
// missing tells the user it restored the defaults. Offscreen nobody can answer a message box, so the program must
// answer it itself, go on to listen for the controller, and leave through its exit sequence on SIGTERM.
#include "TarvixTestSupport.h"
#include "TestFiles.h"

#include "tarvix/RobInterface.h"
#include "tools/abbsim/AbbController.h"
#include "tools/tarvixctx/CalibrationSetup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <chrono>
#include <csignal>

namespace {

using namespace std::chrono_literals;

// The program offscreen on a temporary data root and configuration: the robot listens on a free loopback port, and
// the context is on the given robot type (ABB unless told).
class TarvixProcess
{
public:
    explicit TarvixProcess(int robotType = RobInterface::Abb)
    {
        EXPECT_TRUE(m_root.isValid());
        m_robotPort = TarvixSetup::FreeLoopbackPort();
        EXPECT_NE(m_robotPort, 0);
        QSettings settings(m_root.path() + QStringLiteral("/config/Quorvane/Tarvix.ini"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Network Connections"));
        settings.setValue(QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Robot Port"), int(m_robotPort));
        settings.setValue(QStringLiteral("Instrument Port"), 0);
        settings.sync();

        DefaultCalGuard defaultGuard;
        CTarvixApp writer;
        Manipulator model;
        TarvixSetup::BuildCalibrationModel(model);
        TarvixSetup::PrepareContext(*writer.CalDataMap(), model, robotType);
        EXPECT_TRUE(QDir().mkpath(DataFolder()));
        EXPECT_TRUE(writer.SaveContext(DataFolder() + QStringLiteral("Tarvix.spd")));
    }

    ~TarvixProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString DataFolder() const { return m_root.path() + QStringLiteral("/data/Quorvane/Tarvix/Data/"); }
    quint16 RobotPort() const { return m_robotPort; }
    QProcess& Process() { return m_process; }

    bool Start()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvix");
        EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, {});
        return m_process.waitForStarted(10000);
    }

private:
    QTemporaryDir m_root;
    quint16 m_robotPort = 0;
    QProcess m_process;
};

// Whether something accepts connections on the loopback port within the patience. The controller stand-in's connect
// sends nothing, and the connection is closed at once, so a driver that waits for its controller still waits.
bool Listens(quint16 port, std::chrono::seconds patience)
{
    abbsim::AbbController probe;
    const bool listened = probe.Connect("127.0.0.1", port, patience);
    probe.Close();
    return listened;
}

// Each driver that waits for its controller to connect, SIGTERM while it waits: the program leaves through its
// exit sequence at once and writes the robot type's settings file.
class TarvixProgramWaiting : public ::testing::TestWithParam<int>
{};

TEST_P(TarvixProgramWaiting, ForItsControllerEndsOnSigterm)
{
    TarvixProcess tarvix(GetParam());
    ASSERT_TRUE(tarvix.Start());

    const bool listened = Listens(tarvix.RobotPort(), 20s);
    ::kill(pid_t(tarvix.Process().processId()), SIGTERM);
    const bool ended = tarvix.Process().waitForFinished(20000);
    const std::string output = tarvix.Process().readAll().toStdString();
    EXPECT_TRUE(listened) << "the program never listened for the controller\n" << output;
    ASSERT_TRUE(ended) << "SIGTERM did not end the program\n" << output;
    EXPECT_EQ(tarvix.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarvix.Process().exitCode(), 0) << output;
    EXPECT_TRUE(QFileInfo::exists(tarvix.DataFolder() + RobInterface::SettingsFileNameOf(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(EachListeningDriver, TarvixProgramWaiting,
                         ::testing::Values(int(RobInterface::Abb), int(RobInterface::Kuka)),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == RobInterface::Abb ? "Abb" : "Kuka");
                         });

// An empty robot settings file cannot be read: the program says so, moves the file aside and ends by itself, not
// after a controller happened to connect.
TEST(TarvixProgram, AnUnreadableRobotSettingsFileEndsTheProgramWithoutAController)
{
    TarvixProcess tarvix;
    ASSERT_TRUE(TestFiles::WriteAll(tarvix.DataFolder() + QStringLiteral("ZKRobotInterface_ABB.bin"), QByteArray()));
    ASSERT_TRUE(tarvix.Start());

    const bool ended = tarvix.Process().waitForFinished(20000);
    if (!ended) {
        // What the program did when it waited on: the first controller's first message reached it.
        abbsim::AbbController controller;
        if (controller.Connect("127.0.0.1", tarvix.RobotPort(), 5s)) {
            abbsim::AbbMessage reply;
            controller.RoundTrip(abbsim::AbbMessage(2, controller.NextCounter()), reply, 5s);
        }
        tarvix.Process().waitForFinished(5000);
    }
    const std::string output = tarvix.Process().readAll().toStdString();
    ASSERT_TRUE(ended) << "the program waited for a controller after asking to quit; after its first message it "
                       << (tarvix.Process().state() == QProcess::NotRunning ? "ended" : "still ran") << " (status "
                       << int(tarvix.Process().exitStatus()) << ", code " << tarvix.Process().exitCode() << ")\n"
                       << output;
    EXPECT_EQ(tarvix.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarvix.Process().exitCode(), 0) << output;
    EXPECT_NE(output.find("Settings file not compatible"), std::string::npos) << output;
    EXPECT_TRUE(QFileInfo::exists(tarvix.DataFolder() + QStringLiteral("ZKRobotInterface_ABB1.bin")));
}

} // namespace
