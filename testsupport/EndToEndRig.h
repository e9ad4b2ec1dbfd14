#pragma once
// A whole calibration in one process over real loopback sockets: the application object, its robot interface and
// the main dialog's logic turn on this thread's event loop, as in the program; the simulated measuring host (a
// true robot with known errors) turns on a thread of its own, as the other process of the link does (a send waits
// for its receiver to read, which an end on the same loop could not do); the simulated ABB controller runs its
// scripted calibration on a thread of its own, because its client blocks on its socket as a controller's program
// would. Shared by the end-to-end tests and the benchmark; nothing in it asserts.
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
#include "tools/abbsim/AbbController.h"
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EndToEnd {

using abbsim::AbbMessage;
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
    int pollBurst = 0;                // type-2 round trips timed after the run
};

struct Outcome
{
    bool finished = false; // the controller's script ran to its end
    std::vector<std::string> failures;
    int measured = 0; // measurements that ended with status 1
    AbbMessage solve, baseFrame, toolFrame, tcpFrame, flangeFrame, target;
    std::array<double, 6> probeJoints{}; // the joints the frames and the target were asked at
    std::array<double, 6> targetPose{};  // x, y, z, A, B, C of the target in the robot's base frame
    double runSeconds = 0.0;             // open to the last frame
    double solveSeconds = 0.0;           // solve request to its outcome
    double burstSeconds = 0.0;
    int burstDone = 0;
};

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
            TarvixSetup::PrepareContext(prepared, m_model, RobInterface::Abb, options.maxOutliers, options.avgTolerance,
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
        return TarvixSetup::SpreadJoints(m_model, m_options.poses, m_options.seed);
    }

private:
    static bool Fail(std::string& why, const std::string& text)
    {
        why = text;
        return false;
    }

    static double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

    AbbMessage Make(std::int32_t type)
    {
        AbbMessage m(type, m_link.NextCounter());
        m.SetInt(AbbMessage::kCalibrationId, kCalId);
        m.SetInt(AbbMessage::kTool, kTool);
        return m;
    }

    bool Step(Outcome& outcome, const char* label, const AbbMessage& request, AbbMessage* reply = nullptr)
    {
        AbbMessage answer;
        if (!m_link.RoundTrip(request, answer, 10s)) {
            outcome.failures.push_back(std::string(label) + ": " + m_link.LastError());
            return false;
        }
        if (answer.Type() != request.Type() || answer.Counter() != request.Counter() || answer.Error() != 0) {
            outcome.failures.push_back(std::string(label) + ": " + answer.Describe());
            return false;
        }
        if (reply)
            *reply = answer;
        return true;
    }

    bool Poll(Outcome& outcome, const char* label, std::chrono::milliseconds patience, AbbMessage* last = nullptr)
    {
        AbbMessage reply;
        if (!m_link.PollStatus(reply, patience)) {
            outcome.failures.push_back(std::string(label) + ": no outcome: " + m_link.LastError());
            return false;
        }
        if (last)
            *last = reply;
        if (reply.Status() != 1) {
            outcome.failures.push_back(std::string(label) + ": status " + std::to_string(reply.Status()));
            return false;
        }
        return true;
    }

    // The ABB controller's program: the same sequence the simulated controller (abbsim) runs.
    void Script(Outcome& outcome)
    {
        if (!m_link.Connect("127.0.0.1", m_robotPort, 30s)) {
            outcome.failures.push_back("connect: " + m_link.LastError());
            return;
        }
        const auto start = Clock::now();
        Step(outcome, "open", Make(22));
        Step(outcome, "clear", Make(23));
        AbbMessage tool = Make(27);
        tool.SetPose(0, 0, kToolZ, 0, 0, 0);
        tool.SetFloat(AbbMessage::kValue1, 2.0f);
        tool.SetFloat(AbbMessage::kJ1 + 8, 60.0f);
        Step(outcome, "tool data", tool);

        const std::vector<GenVec> joints = PoseJoints();
        // The controller reports the nominal pose of its TCP with each request.
        Manipulator nominal;
        nominal = m_model;
        nominal.GetTool().nominalValues.Translation = Vector(0, 0, kToolZ);
        for (int n = 0; n < int(joints.size()); ++n) {
            std::array<double, 6> j{};
            for (int i = 0; i < 6; ++i)
                j[std::size_t(i)] = joints[std::size_t(n)][i];
            nominal.SetJointValues(joints[std::size_t(n)]);
            nominal.ForwardKinematics();
            Vector t, r;
            nominal.ToolInBase.GetTranslationRotation(t, r);
            AbbMessage m = Make(28);
            m.SetPose(t.x, t.y, t.z, r.z, r.y, r.x);
            m.SetJoints(j);
            m.SetInt(AbbMessage::kData, n + 1);
            AbbMessage reply;
            if (!Step(outcome, "measurement request", m, &reply) || reply.Status() != 0)
                continue;
            if (Poll(outcome, "measurement", 30s))
                ++outcome.measured;
            if (n + 1 == m_options.controllerDropAfterPose) {
                m_link.Close();
                if (!m_link.Connect("127.0.0.1", m_robotPort, 30s)) {
                    outcome.failures.push_back("reconnect: " + m_link.LastError());
                    return;
                }
            }
        }

        AbbMessage solve = Make(24);
        solve.SetInt(AbbMessage::kData, 0x0211);
        Step(outcome, "solve", solve);
        const auto solveStart = Clock::now();
        Poll(outcome, "solve", 300s, &outcome.solve);
        outcome.solveSeconds = Since(solveStart);
        AbbMessage close = Make(25);
        close.SetInt(AbbMessage::kData, 0);
        Step(outcome, "close", close);

        // Frames and a target away from the measured poses.
        const GenVec probe = TarvixSetup::SpreadJoints(m_model, 7, m_options.seed + 100).back();
        for (int i = 0; i < 6; ++i)
            outcome.probeJoints[std::size_t(i)] = probe[i];
        Step(outcome, "base frame", Make(30), &outcome.baseFrame);
        Step(outcome, "tool frame", Make(17), &outcome.toolFrame);
        AbbMessage m = Make(32);
        m.SetJoints(outcome.probeJoints);
        Step(outcome, "TCP frame", m, &outcome.tcpFrame);
        m = Make(33);
        m.SetJoints(outcome.probeJoints);
        Step(outcome, "flange frame", m, &outcome.flangeFrame);

        // The target: where the true robot's tool is at the probe joints, in its base frame; the controller
        // starts the search 2 degrees away on every joint.
        Manipulator truth;
        truth = m_truth.GetTrue();
        truth.SetJointValues(probe);
        truth.ForwardKinematics();
        Vector t, r;
        truth.ToolInBase.GetTranslationRotation(t, r);
        outcome.targetPose = { t.x, t.y, t.z, r.z, r.y, r.x };
        m = Make(29);
        m.SetPose(t.x, t.y, t.z, r.z, r.y, r.x);
        std::array<double, 6> startJoints = outcome.probeJoints;
        for (double& j : startJoints)
            j += 2.0;
        m.SetJoints(startJoints);
        Step(outcome, "target", m, &outcome.target);
        outcome.runSeconds = Since(start);

        if (m_options.pollBurst > 0) {
            const auto burstStart = Clock::now();
            for (; outcome.burstDone < m_options.pollBurst; ++outcome.burstDone) {
                AbbMessage reply;
                if (!m_link.RoundTrip(AbbMessage(2, m_link.NextCounter()), reply, 10s))
                    break;
            }
            outcome.burstSeconds = Since(burstStart);
        }
        outcome.finished = true;
        m_link.Close();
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
    abbsim::AbbController m_link; // used by the controller's thread only, while it runs
};

} // namespace EndToEnd
