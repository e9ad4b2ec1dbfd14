#pragma once
// A whole calibration in one process over real loopback sockets: the application object, its robot interface and
// the main dialog's logic turn on this thread's event loop, as in the program; the simulated measuring host (a
// true robot with known errors) turns on a thread of its own, as the other process of the link does (a send waits
// for its receiver to read, which an end on the same loop could not do); the simulated controller (ABB unless the
// options name another) runs the scripted calibration on a thread of its own, because its client blocks on its
// socket as a controller's program would. Shared by the end-to-end tests and the benchmark; nothing in it asserts.
#include "platform/Prompts.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorProfile.h"
#include "qorcore/link/transport/LinkSettings.h"
#include "testsupport/LinkTestUtil.h"
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/TarvixAppServices.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKInstrument.h"
#include "tools/abbsim/AbbSession.h"
#include "tools/controllersim/CalibrationScript.h"
#include "tools/controllersim/PoseSource.h"
#include "tools/tarvixctx/CalibrationSetup.h"
#include "tools/zkhost/SimHost.h"
#include "tools/zkhost/TrueRobot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EndToEnd {

using controllersim::Reply;
using controllersim::Six;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCalId = 5;
constexpr int kTool = 1;
// The controller's tool: 150 mm along the flange's z axis; the true tool is off by the errors' tool part.
constexpr double kToolZ = 150.0;

struct Options
{
    int poses = 30;
    unsigned seed = 1;
    int outlierPose = -1; // this pose index (1-based) is measured this far off along z
    double outlierMm = 0.0;
    int maxOutliers = 0; // the outlier loop's settings in the calibration (0: off)
    double avgTolerance = 0.0;
    double maxTolerance = 0.0;
    int hostRestartAfterPose = -1;    // the host drops its heartbeat after this pose and logs on again
    bool simulatedInstrument = false; // "ZK_SIM": no host, the application simulates the measurements
    int controllerDropAfterPose = -1; // the controller closes its link after this pose and connects again
    int pollBurst = 0;                // status polls timed after the run
    int robotType = RobInterface::Abb;
    // Makes the controller's session before the application starts, and writes into the profile ("Network
    // Connections") what the driver needs to find that controller; robotPort is where Tarvix's robot link listens.
    // Empty: the simulated ABB controller.
    std::function<std::unique_ptr<controllersim::ControllerSession>(QSettings& profile, quint16 robotPort)> controller;
};

using Outcome = controllersim::ScriptOutcome;

class Rig
{
public:
    Rig()
    {
        CCrashHandler::DisableCrashHandling();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/config"));
        m_previousPrompts = QorPrompts::Install(std::make_unique<ScriptedPrompts>());
    }

    ~Rig()
    {
        Exit();
        m_host.reset();
        m_app.reset();
        QorPrompts::Install(std::move(m_previousPrompts));
        SetDevFlagCommandLine({});
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Prepares the first start as a user would (model, robot type, ports in the settings), starts the application
    // and its main dialog, and logs the host on. False (and why) when any of it fails.
    bool Start(const Options& options, std::string& why)
    {
        m_options = options;
        m_robotPort = TarvixSetup::FreeLoopbackPort();
        if (m_robotPort == 0)
            return Fail(why, "no free port");
        {
            const std::unique_ptr<QSettings> profile =
                QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
            QSettings& settings = *profile;
            settings.setValue(QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("Robot Port"), int(m_robotPort));
            settings.setValue(QStringLiteral("Instrument Port"), 0);
            m_controller = options.controller ? options.controller(settings, m_robotPort)
                                              : std::make_unique<abbsim::AbbSession>("127.0.0.1", m_robotPort);
            if (!m_controller)
                return Fail(why, "no controller");
        }
        SetDevFlagCommandLine(options.simulatedInstrument ? QStringList{ QStringLiteral("-DEV:ZK_SIM") }
                                                          : QStringList{});

        TarvixSetup::BuildCalibrationModel(m_model);
        m_app = std::make_unique<CTarvixApp>();
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        if (!m_app->Startup(m_dir.path() + QStringLiteral("/bin/tarvix"), m_dir.path()))
            return Fail(why, "the application did not start");
        {
            // What tarvixctx writes: the context a user's first start needs.
            ZKCalDataMap prepared;
            TarvixSetup::PrepareContext(prepared, m_model, options.robotType, options.maxOutliers, options.avgTolerance,
                                        options.maxTolerance);
            CriticalSectionLock lock(m_app->CalLock());
            m_app->CalDataMap()->Swap(prepared);
            QString error;
            if (!m_app->SaveContext({}, &error))
                return Fail(why, "context not written: " + error.toStdString());
            m_app->CalDataMap()->Clear();
        }
        m_app->CreateRobInterface();
        m_services = std::make_unique<TarvixAppServices>(*m_app);
        m_dialog = std::make_unique<CTarvixDlg>(*m_services);
        m_dialog->OnInitDialog();

        m_truth.SetNominal(m_model);
        m_truth.SetTrueTool(Transform(0, 0, 0, 0, 0, kToolZ));
        m_truth.SetErrors(TrueRobotErrors::Default());
        if (options.outlierPose >= 0)
            m_truth.SetOutlier(options.outlierPose, options.outlierMm);
        if (options.simulatedInstrument)
            return true;

        const quint16 instrumentPort = m_app->GetRobInterface()->GetInstrument().ListeningPort();
        if (instrumentPort == 0)
            return Fail(why, "the instrument link does not listen");
        m_host = m_hostThread.Make<SimHost>(m_truth);
        const bool loggedOn = m_hostThread.Run([&] {
            LinkSettings loopback;
            loopback.bindAddress = QHostAddress(QHostAddress::LocalHost);
            m_host->GetQuickSock().SetLinkSettings(loopback);
            m_host->SetRestartAfterPose(options.hostRestartAfterPose);
            m_host->SetCalibrationAppAddress(SockAddress(QStringLiteral("127.0.0.1"), instrumentPort));
            return m_host->ConnectToZK();
        });
        if (!loggedOn)
            return Fail(why, "the host did not log on");
        if (!PumpUntil([&] { return m_app->GetRobInterface()->GetInstrument().IsConnected(); }, 10s))
            return Fail(why, "the application did not see the host");
        return true;
    }

    // Runs the controller's calibration to its end while this thread's event loop turns (bounded).
    Outcome Run(std::chrono::seconds patience = 120s)
    {
        Outcome outcome;
        std::atomic<bool> done{ false };
        std::thread controller([&] {
            Script(outcome);
            done = true;
        });
        PumpUntil([&] { return done.load(); }, patience);
        if (!done) {
            // The controller's waits are bounded too; let them run out rather than leave the thread behind.
            outcome.failures.push_back("the controller did not finish in time");
            PumpUntil([&] { return done.load(); }, 60s);
        }
        controller.join();
        return outcome;
    }

    // The main dialog's exit sequence: the robot is disconnected and the context saved.
    void Exit()
    {
        if (m_dialog) {
            m_dialog->OnFileExit();
            m_dialog.reset();
        }
        m_services.reset();
        if (m_app)
            m_app->CleanUp();
    }

    static bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience)
    {
        const auto deadline = Clock::now() + patience;
        while (!condition() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    CTarvixApp& App() { return *m_app; }
    TrueRobot& Truth() { return m_truth; }
    // How often the host dropped its heartbeat and logged on again (read on the host's thread).
    int HostRestartCount()
    {
        return m_host ? m_hostThread.Run([&] { return m_host->GetRestartCount(); }) : 0;
    }
    const Manipulator& Model() const { return m_model; }
    QString DataFolder() const { return m_app->DataFolder(); }
    // The controller's poses (joint sets), the same ones each run.
    std::vector<GenVec> PoseJoints() const
    {
        return controllersim::SpreadJoints(m_model, m_options.poses, m_options.seed);
    }

private:
    static bool Fail(std::string& why, const std::string& text)
    {
        why = text;
        return false;
    }

    // The controller's program: the calibration script every simulated controller runs.
    void Script(Outcome& outcome)
    {
        if (!m_controller->Connect(30s)) {
            outcome.failures.push_back("connect: " + m_controller->LastError());
            return;
        }
        controllersim::ScriptOptions options;
        options.calibrationId = kCalId;
        options.tool = kTool;
        options.toolFrame = { 0, 0, kToolZ, 0, 0, 0 };
        options.dropAfterPose = m_options.controllerDropAfterPose;
        options.burst = m_options.pollBurst;
        options.measureTimeout = 30s;
        options.solveTimeout = 300s;
        options.connectPatience = 30s;

        // The controller reports the nominal pose of its TCP with each request.
        controllersim::ScriptPoses poses;
        controllersim::PoseSource nominal(m_model, options.toolFrame);
        for (const GenVec& joints : PoseJoints()) {
            poses.joints.push_back(controllersim::ToSix(joints));
            poses.poses.push_back(nominal.Pose(poses.joints.back()));
        }
        // Frames and a target away from the measured poses. The target is where the true robot's tool is at the
        // probe joints, in its base frame.
        const GenVec probe = controllersim::SpreadJoints(m_model, 7, m_options.seed + 100).back();
        poses.probeJoints = controllersim::ToSix(probe);
        Manipulator truth;
        truth = m_truth.GetTrue();
        truth.SetJointValues(probe);
        truth.ForwardKinematics();
        Vector t, r;
        truth.ToolInBase.GetTranslationRotation(t, r);
        poses.targetPose = { t.x, t.y, t.z, r.z, r.y, r.x };

        outcome = controllersim::CalibrationScript(*m_controller, options).Run(poses);
        m_controller->Close();
    }

    QTemporaryDir m_dir;
    Options m_options;
    std::unique_ptr<QorPrompts> m_previousPrompts;
    Manipulator m_model;
    TrueRobot m_truth;
    std::unique_ptr<CTarvixApp> m_app;
    std::unique_ptr<TarvixAppServices> m_services;
    std::unique_ptr<CTarvixDlg> m_dialog;
    linktest::PeerThread m_hostThread;
    linktest::PeerThread::Ptr<SimHost> m_host{ nullptr, { &m_hostThread } };
    quint16 m_robotPort = 0;
    // Used by the controller's thread only, while it runs.
    std::unique_ptr<controllersim::ControllerSession> m_controller;
};

} // namespace EndToEnd
