// The example machine process in a process of its own against the simulated
// host in another: log-on, the host's machine commands and their answers,
// motions, the portal, and the host going away in the middle of a motion.
#include "SimHostFixture.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

// The example machine against the host on that port (its portal too), taking motionMs for each motion.
QStringList machineArguments(int hostPort, int motionMs)
{
    return { QStringLiteral("127.0.0.1:%1").arg(hostPort), QStringLiteral("-PORTAL:%1").arg(hostPort),
             QStringLiteral("-MOTION_MS:%1").arg(motionMs) };
}

// The exit code of a process that ends by itself within 30 s, else -1.
int exitCodeOnceEnded(ChildProcess& process)
{
    return process.ended(30000) ? process.exitCode() : -1;
}

// The host and a machine process logged on to it, with its portal announced.
struct Session {
    explicit Session(int motionMs) : machine(QStringLiteral("example_machine"), machineArguments(host.port(), motionMs))
    {}
    bool LoggedOn()
    {
        return host.started() && machine.started() && host.saw("LOGON Machine ")
            && host.saw("PORTAL Example machine ");
    }
    SimHostProcess host;
    ChildProcess machine;
};

} // namespace

TEST(MachineHostTest, TheMachineAnswersTheHostsCommandsAndMotionsAndEndsWithTheHost)
{
    Session s(20);
    ASSERT_TRUE(s.LoggedOn());

    // Each command with the lines the host prints for the answers, in order.
    struct Case {
        const char* command;
        std::vector<QByteArray> answers;
    };
    const Case cases[] = {
        { "mcmd getparam reach", { "GOT KVMBMachineParameter reach 0" } },
        { "mcmd status", { "GOT KVMBGetStatusNow 1 0 0 0 0 0 0 0 0 0" } },
        { "mcmd setparam speed 5 step=3", { "GOT MPResult 3 3" } }, // the example takes no parameters
        // The machine stands 10 along x in the world: a world frame maps into its own.
        { "mcmd transform 10 0 0", {} },
        { "mcmd frame 100 20 5 step=4", { "GOT KVMBDriveMachineCompleted 1 90 20 5", "GOT MPResult 4 2" } },
        { "mcmd actuators 1 2 3 4 5 6 step=5", { "GOT KVMBDriveMachineCompleted 1 90 20 5", "GOT MPResult 5 2" } },
        { "mcmd status", { "GOT KVMBGetStatusNow 1 90 20 5 1 2 3 4 5 6" } },
        { "mcmd named nowhere step=6", { "GOT KVMBDriveMachineCompleted 0 0 0 0", "GOT MPResult 6 3" } },
        { "mcmd path 1 2 3 step=7", { "GOT KVMBDriveMachineCompleted 0 0 0 0", "GOT MPResult 7 3" } },
        { "portal named park step=8", { "GOT MPResult 8 2" } },
        { "portal frame 1 2 3 report step=9", { "GOT KVPPMachineCommand 1 2 3", "GOT MPResult 9 2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        s.host.command(c.command);
        ASSERT_TRUE(s.host.saw(QByteArray("SENT ") + QByteArray(c.command).split(' ').mid(0, 2).join(' ') + " 1"));
        for (const QByteArray& answer : c.answers)
            ASSERT_TRUE(s.host.saw(answer + '\n')) << s.host.output().toStdString();
    }

    s.host.command("drop");
    ASSERT_TRUE(s.host.saw("OK drop"));
    EXPECT_EQ(exitCodeOnceEnded(s.machine), 0);
}

TEST(MachineHostTest, TheHostGoingAwayInTheMiddleOfAMotionEndsTheProcess)
{
    // The motion would take ten minutes: only the end of its wait lets the process go.
    Session s(600000);
    ASSERT_TRUE(s.LoggedOn());
    s.host.command("mcmd frame 1 0 0 step=1");
    ASSERT_TRUE(s.host.saw("SENT mcmd frame 1"));
    s.host.command("drop");
    ASSERT_TRUE(s.host.saw("OK drop"));
    EXPECT_EQ(exitCodeOnceEnded(s.machine), 0);
    // With the host gone there is nobody to tell that the motion was cut short.
    EXPECT_FALSE(s.host.output().contains("KVMBDriveMachineCompleted"));
}

TEST(MachineHostTest, AMachineThatCannotReachItsHostEndsWithAFailure)
{
    RefusingPort nobody;
    ChildProcess machine(QStringLiteral("example_machine"), machineArguments(nobody.port(), 20));
    ASSERT_TRUE(machine.started());
    EXPECT_EQ(exitCodeOnceEnded(machine), 1);
}
