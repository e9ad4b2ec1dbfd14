// The machine process base end to end against a stand-in host: log-on, the
// dispatch of the machine commands, completion results and motion reports,
// heartbeat loss, and batches the machine must not act on.
#include "MachineHostFixture.h"

#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/process/KVMachineBase.h"

#include "qorcore/foundation/StopNow.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace linktest;

namespace {

// A machine that records what its handlers were given, answers the queries, and
// keeps the process running when told to end.
class RecordingMachine : public KVMachineBase
{
public:
    RecordingMachine() { GetQuickSock().SetLinkSettings(loopbackSettings()); }

    void OnKVMBDriveMachineToActuatorValues(const KVMBDriveMachineToActuatorValues& c) override
    {
        calls << QStringLiteral("actuators %1").arg(c.m_value);
    }
    void OnKVMBDriveMachineToFrame(const KVMBDriveMachineToFrame& c) override
    {
        calls << QStringLiteral("frame %1").arg(c.m_target.GetTranslation().x);
    }
    void OnKVMBDriveMachineToNamedPosition(const KVMBDriveMachineToNamedPosition& c) override
    {
        calls << QStringLiteral("named %1").arg(c.m_position);
    }
    void OnKVMBDriveMachineThroughPath(const KVMBDriveMachineThroughPath& c) override
    {
        calls << QStringLiteral("path %1").arg(c.m_value1);
    }
    bool OnSetMachineParameter(const KVMBSetMachineParameter& p) override
    {
        calls << QStringLiteral("set %1").arg(p.m_name);
        return p.m_name == QStringLiteral("speed");
    }
    bool OnGetStatusNow(KVMBMachineStatusUpdate& status) override
    {
        calls << QStringLiteral("status");
        status.m_frame = Transform(0, 0, 0, 1, 2, 3);
        return true;
    }
    bool OnGetMachineParam(KVMBMachineParameter& p) override
    {
        calls << QStringLiteral("get %1").arg(p.m_name);
        p.m_parameter = 0x1122334455667788;
        return true;
    }
    void PostQuit() override { ++quits; }

    QStringList calls;
    int quits = 0;
};

MPResult result(qint32 id)
{
    MPResult r;
    r.m_id = id;
    return r;
}

// Logs the machine on through its command line, as the host starts it.
void logOn(RecordingMachine& machine, HostOnItsThread& host)
{
    const SockAddress address = host.Address();
    machine.GetCommandLine().ParseCommandLine(
        { QStringLiteral("%1:%2").arg(address.GetComputer()).arg(address.GetPort()) });
    ASSERT_TRUE(machine.Logon());
    ASSERT_TRUE(host.WaitFor<KVIPUserName>(1));
}

// Ends, after a long while, a wait that the fault under test would leave running,
// so that the test fails instead of hanging.
class Watchdog
{
public:
    explicit Watchdog(std::function<void()> rescue)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, rescue] {
            m_fired = true;
            rescue();
        });
        m_timer.start(20000);
    }
    ~Watchdog()
    {
        if (m_fired)
            StopNow = 0;
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// A wait of the machine base, by kind; true when it ended with nothing.
enum class WaitKind { HostAnswer, Motion };
bool waitEndsEmpty(RecordingMachine* machine, WaitKind kind)
{
    if (kind == WaitKind::HostAnswer)
        return machine->WaitForHost(RUNTIME_CLASS(KVMBGetStatusNow), 0) == nullptr;
    machine->BeginMotion();
    return !machine->WaitForMotion(0);
}

} // namespace

TEST(KVMachineBase, LogsOnAsMachineAndAnswersEachCommandThroughItsHandler)
{
    HostOnItsThread host;
    RecordingMachine machine;
    logOn(machine, host);
    EXPECT_TRUE(machine.IsConnectedToKV());
    EXPECT_TRUE(machine.IsSimulationMode()); // the base has no hardware
    EXPECT_EQ(host.With<KVIPUserName>([](auto v) { return v[0]->GetName(); }), QStringLiteral("Machine"));
    EXPECT_EQ(host.With<QuickHeader>([](auto v) { return v[0]->GetAddress(); }),
              machine.GetQuickSock().GetListeningAddress());

    KVMBDriveMachineToActuatorValues toValues;
    toValues.m_value = 4;
    KVMBDriveMachineToFrame toFrame;
    toFrame.m_target = Transform(0, 0, 0, 7, 0, 0);
    KVMBDriveMachineToNamedPosition toNamed;
    toNamed.m_position = QStringLiteral("home");
    KVMBDriveMachineThroughPath path;
    path.m_value1 = 9;
    KVMBDriveMachineCompleted notACommand; // a host never sends it: dropped unhandled
    KVMBMachineParameter getParam;
    getParam.m_name = QStringLiteral("reach");
    KVMBGetStatusNow getStatus;
    const MPResult first = result(11), second = result(12);
    KVMBSetMachineParameter good, bad;
    good.m_name = QStringLiteral("speed");
    bad.m_name = QStringLiteral("colour");
    ASSERT_EQ(host.Send({ &toValues, &toFrame, &notACommand, &toNamed, &path, &getParam, &getStatus, &first, &good,
                          &second, &bad }),
              1);
    ASSERT_TRUE(host.WaitFor<MPResult>(2));
    EXPECT_EQ(machine.calls, QStringList({ "actuators 4", "frame 7", "named home", "path 9", "get reach", "status",
                                           "set speed", "set colour" }));

    // The parameter comes back in the host's own packet; the state in a new one;
    // the results as handled.
    EXPECT_EQ(host.With<KVMBMachineParameter>([](auto v) { return v.at(0)->m_name; }), QStringLiteral("reach"));
    EXPECT_EQ(host.With<KVMBMachineParameter>([](auto v) { return v.at(0)->m_parameter; }), 0x1122334455667788);
    EXPECT_EQ(host.With<KVMBGetStatusNow>([](auto v) { return v.at(0)->m_result; }), 1);
    EXPECT_TRUE(host.With<KVMBGetStatusNow>([](auto v) { return v.at(0)->m_state.m_frame; })
                == Transform(0, 0, 0, 1, 2, 3));
    const auto results = host.With<MPResult>([](auto v) {
        std::vector<std::pair<qint32, qint32>> out;
        for (auto* r : v)
            out.emplace_back(r->m_id, r->m_status);
        return out;
    });
    EXPECT_EQ(results, (std::vector<std::pair<qint32, qint32>>{ { 11, 2 }, { 12, 3 } }));
    EXPECT_FALSE(machine.IsResultPending());

    // Motion reports.
    KVMBMachineStatusUpdate reached;
    reached.m_frame = Transform(0, 0, 0, 5, 0, 0);
    EXPECT_TRUE(machine.SignalMotionCompleted(reached));
    EXPECT_TRUE(machine.SignalMotionFailed());
    ASSERT_TRUE(host.WaitFor<KVMBDriveMachineCompleted>(2));
    EXPECT_EQ(
        host.With<KVMBDriveMachineCompleted>([](auto v) { return std::make_pair(v[0]->m_success, v[1]->m_success); }),
        std::make_pair(1, 0));
    EXPECT_TRUE(host.With<KVMBDriveMachineCompleted>([](auto v) { return v[0]->m_state.m_frame; }) == reached.m_frame);
    EXPECT_TRUE(host.With<KVMBDriveMachineCompleted>([](auto v) { return v[1]->m_state.m_frame; }) == Transform());
}

TEST(KVMachineBase, AHostOnThisMachineIsToldToAnswerWhereItReachedTheMachine)
{
    // Listening on every address, as a machine process does: the log-on must not
    // name an address the host would send from as a stranger.
    HostOnItsThread host;
    RecordingMachine machine;
    LinkSettings s = loopbackSettings();
    s.bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    machine.GetQuickSock().SetLinkSettings(s);
    logOn(machine, host);
    EXPECT_EQ(host.With<QuickHeader>([](auto v) { return v[0]->GetAddress().GetComputer(); }),
              QStringLiteral("127.0.0.1"));
    KVMBDriveMachineToNamedPosition move;
    move.m_position = QStringLiteral("home");
    ASSERT_EQ(host.Send({ &move }), 1);
    ASSERT_TRUE(waitUntil([&] { return !machine.calls.isEmpty(); }));
    EXPECT_EQ(machine.calls, QStringList({ "named home" }));
}

TEST(KVMachineBase, ABatchNamingAClassOutsideTheMachineFamilyIsDroppedWholeAndServingGoesOn)
{
    HostOnItsThread host;
    RecordingMachine machine;
    logOn(machine, host);

    KVMBDriveMachineToNamedPosition move;
    move.m_position = QStringLiteral("cell");
    KVIPUserName stranger(QStringLiteral("x"));
    ASSERT_EQ(host.Send({ &move, &stranger }), 1);
    KVMBDriveMachineToNamedPosition next;
    next.m_position = QStringLiteral("next");
    ASSERT_EQ(host.Send({ &next }), 1);
    ASSERT_TRUE(waitUntil([&] { return !machine.calls.isEmpty(); }));
    EXPECT_EQ(machine.calls, QStringList({ "named next" }));
}

TEST(KVMachineBase, AHandlerThatThrowsCostsOnlyItsOwnCommand)
{
    struct Throwing : RecordingMachine
    {
        void OnKVMBDriveMachineToActuatorValues(const KVMBDriveMachineToActuatorValues&) override
        {
            throw std::runtime_error("drive fault");
        }
    } machine;
    PacketBatch batch;
    batch.push_back(std::make_unique<KVMBDriveMachineToActuatorValues>());
    auto move = std::make_unique<KVMBDriveMachineToNamedPosition>();
    move->m_position = QStringLiteral("home");
    batch.push_back(std::move(move));
    machine.GetQuickSock().ProcessPacket(std::move(batch));
    EXPECT_EQ(machine.calls, QStringList({ "named home" }));
}

TEST(KVMachineBase, HeartbeatLossEndsTheProcess)
{
    HostOnItsThread host;
    RecordingMachine machine;
    logOn(machine, host);
    EXPECT_FALSE(machine.IsEnding());

    host([&] { host.host->heartbeat->abort(); });
    ASSERT_TRUE(waitUntil([&] { return machine.IsEnding(); }));
    EXPECT_EQ(machine.quits, 1);
    EXPECT_FALSE(machine.IsConnectedToKV());
    // The pending result and the motion reports are not sent any more.
    machine.OnMPResult(result(3));
    machine.ProcessCompleted(MPResult::Success);
    EXPECT_FALSE(machine.SignalMotionFailed());
    EXPECT_EQ(machine.GetQuickSock().GetBufferedCount(), 0);
}

TEST(KVMachineBase, WaitsEndAtOnceWhenTheProcessIsToldToEndOrTheObjectGoes)
{
    // No time-outs: only the end of the process or of the object can end these
    // waits. (The machine keeps the process running when told to end, so the
    // application's quit does not end them either.)
    for (const WaitKind kind : { WaitKind::HostAnswer, WaitKind::Motion }) {
        SCOPED_TRACE(int(kind));
        {
            HostOnItsThread host;
            RecordingMachine machine;
            logOn(machine, host);
            Watchdog watchdog([&] {
                StopNow = 1;
                machine.EndMotion(true);
            });
            QTimer::singleShot(0, [&] { host([&] { host.host->heartbeat->abort(); }); });
            EXPECT_TRUE(waitEndsEmpty(&machine, kind));
            EXPECT_FALSE(watchdog.fired());
            EXPECT_TRUE(machine.IsEnding());
            // Once ending, a wait does not start: the host answer that arrives is
            // not waited for.
            EXPECT_TRUE(waitEndsEmpty(&machine, kind));
        }
        {
            HostOnItsThread host;
            auto machine = std::make_unique<RecordingMachine>();
            logOn(*machine, host);
            Watchdog watchdog([] { StopNow = 1; });
            QTimer::singleShot(0, [&] { machine.reset(); });
            EXPECT_TRUE(waitEndsEmpty(machine.get(), kind));
            EXPECT_FALSE(watchdog.fired());
            EXPECT_FALSE(machine);
        }
    }
}

TEST(KVMachineBase, AMotionWaitReturnsHowTheMotionEnded)
{
    RecordingMachine machine;
    EXPECT_FALSE(machine.WaitForMotion(0)); // nothing has moved yet
    for (const bool completed : { true, false }) {
        SCOPED_TRACE(completed);
        machine.BeginMotion();
        EXPECT_TRUE(machine.IsMotionRunning());
        QTimer::singleShot(0, [&] { machine.EndMotion(completed); });
        EXPECT_EQ(machine.WaitForMotion(0), completed);
        EXPECT_FALSE(machine.IsMotionRunning());
        EXPECT_EQ(machine.WaitForMotion(0), completed); // ended already: at once
    }
    // A motion whose end is never reported fails when the time runs out.
    machine.BeginMotion();
    EXPECT_FALSE(machine.WaitForMotion(0.01));
    EXPECT_TRUE(machine.IsMotionRunning());
}

TEST(KVMachineBase, AHostThatCannotBeReachedIsReportedAndTheProcessEnds)
{
    PromptsGuard guard;
    RefusingPort nobody;
    RecordingMachine machine;
    machine.GetCommandLine().ParseCommandLine({ QStringLiteral("127.0.0.1:%1").arg(nobody.port()) });
    EXPECT_FALSE(machine.Logon());
    EXPECT_FALSE(machine.IsConnectedToKV());
    EXPECT_TRUE(machine.IsEnding());
    EXPECT_EQ(machine.quits, 1);
    // The command-line address is tried once; the base has no dialog to ask for
    // another.
    const QStringList texts = guard.Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Meridex Socket Connection Error = 10061")))
        << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("dest addr")));
    EXPECT_EQ(texts[1], QStringLiteral("Could not connect to Meridex."));
}

TEST(KVMachineBase, AListenerThatCannotStartEndsTheLogOnAndDropsTheHeartbeat)
{
    PromptsGuard guard;
    HostOnItsThread host;
    LinkSettings s = loopbackSettings();
    s.bindAddress = QHostAddress(QStringLiteral("192.0.2.55")); // not an address of this machine
    // The dialog gives the host's address once, then is cancelled.
    struct OneDialog : RecordingMachine
    {
        bool PopLogonDialog() override { return asked++ == 0; }
        int asked = 0;
    };
    OneDialog dialog;
    dialog.GetQuickSock().SetLinkSettings(s);
    dialog.SetHostAddress(host.Address());
    EXPECT_FALSE(dialog.Logon());
    EXPECT_EQ(guard.Texts(),
              QStringList({ "Unable to Listen For QuickSock Connections.", "Could not connect socket to Meridex." }));
    EXPECT_FALSE(dialog.IsConnectedToKV());
    EXPECT_TRUE(dialog.IsEnding());
    EXPECT_TRUE(host.peer.Until([&] { return host.host->heartbeat && !host.host->HeartbeatUp(); }));
}

TEST(KVMachineBase, FramesMapBetweenMachineAndWorld)
{
    KVMachineBase machine;
    KVMBMachineTransformAndWorkingFrame frames;
    frames.m_machineTransform = Transform(0, 0, 90, 10, 0, 0); // machine x is world y
    machine.OnKVMBMachineTransformAndWorkingFrame(frames);
    const Transform inMachine(0, 0, 0, 1, 0, 0); // a point at machine x = 1
    const Vector world = machine.MapFrameFromMachineToWorld(inMachine).GetTranslation();
    EXPECT_NEAR(world.x, 10, 1e-12);
    EXPECT_NEAR(world.y, 1, 1e-12);
    const Vector back = machine.MapFrameFromWorldToMachine(Transform(0, 0, 0, 10, 1, 0)).GetTranslation();
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
}
