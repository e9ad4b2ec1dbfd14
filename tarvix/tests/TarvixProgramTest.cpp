// The tarvix program itself, started offscreen as the demo starts it: a first start whose robot settings file is
// missing tells the user it restored the defaults. Offscreen nobody can answer a message box, so the program must
// answer it itself, go on to listen for the controller, and leave through its exit sequence on SIGTERM.
#include "TarvixTestSupport.h"

#include "tarvix/RobInterface.h"
#include "tools/abbsim/AbbController.h"
#include "tools/tarvixctx/CalibrationSetup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <csignal>

namespace {

using namespace std::chrono_literals;

TEST(TarvixProgram, OffscreenFirstStartAnswersItsMessagesListensAndEndsOnSigterm)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvix");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString data = root.path() + QStringLiteral("/data");
    const QString config = root.path() + QStringLiteral("/config");
    const quint16 robotPort = TarvixSetup::FreeLoopbackPort();
    ASSERT_NE(robotPort, 0);
    {
        QSettings settings(config + QStringLiteral("/Quorvane/Tarvix.ini"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Network Connections"));
        settings.setValue(QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Robot Port"), int(robotPort));
        settings.setValue(QStringLiteral("Instrument Port"), 0);
    }
    {
        // A context on the ABB type, and no robot settings file yet.
        DefaultCalGuard defaultGuard;
        CTarvixApp writer;
        Manipulator model;
        TarvixSetup::BuildCalibrationModel(model);
        TarvixSetup::PrepareContext(*writer.m_pCalDataMap, model, RobInterface::Abb);
        const QString folder = data + QStringLiteral("/Quorvane/Tarvix/Data/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writer.SaveContext(folder + QStringLiteral("Tarvix.spd")));
    }

    QProcess tarvix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    tarvix.setProcessEnvironment(environment);
    tarvix.setProcessChannelMode(QProcess::MergedChannels);
    tarvix.start(program, {});
    ASSERT_TRUE(tarvix.waitForStarted(10000));

    abbsim::AbbController controller;
    const bool connected = controller.Connect("127.0.0.1", robotPort, 20s);
    controller.Close();
    ::kill(pid_t(tarvix.processId()), SIGTERM);
    const bool ended = tarvix.waitForFinished(20000);
    if (!ended) {
        tarvix.kill();
        tarvix.waitForFinished(5000);
    }
    const std::string output = tarvix.readAll().toStdString();
    EXPECT_TRUE(connected) << "the program never listened for the controller\n" << output;
    ASSERT_TRUE(ended) << "SIGTERM did not end the program\n" << output;
    EXPECT_EQ(tarvix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarvix.exitCode(), 0) << output;
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Quorvane/Tarvix/Data/ZKRobotInterface_ABB.bin")));
}

} // namespace
