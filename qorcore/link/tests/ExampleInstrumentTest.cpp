// The example interface as its own process against the simulated host: log-on, measurements the host's toolbar
// asks for reaching the host, and a host that restarts.
#include "SimHostFixture.h"

namespace {

using namespace linktest;

class ExampleInstrument : public ChildProcess
{
public:
    explicit ExampleInstrument(int hostPort)
        : ChildProcess(QStringLiteral("example_instrument"), { QStringLiteral("127.0.0.1:%1").arg(hostPort) })
    {
    }
};

// Both ends are processes here; the name keeps the test out of the thread checker's run with the other link
// tests that start processes.
class ExampleInstBaseHostTest : public ::testing::Test
{
protected:
    // Starts the interface against the host and waits until it has taken the host's sign-on and info: the host's
    // sends wait for the interface to read them, so no request goes out before.
    std::unique_ptr<ExampleInstrument> logOn(SimHostProcess& host)
    {
        auto inst = std::make_unique<ExampleInstrument>(host.port());
        EXPECT_TRUE(inst->started());
        // The hardware is reported as soon as the heartbeat stands, before the log-on.
        EXPECT_TRUE(host.saw("GOT KVIPHardwareConnected Simulated Tracker 1"));
        EXPECT_TRUE(host.saw("LOGON Simulated Tracker "));
        EXPECT_TRUE(host.saw("SENT KVIPInfo 1"));
        EXPECT_TRUE(inst->saw("LOGGED ON"));
        return inst;
    }
};

TEST_F(ExampleInstBaseHostTest, ToolbarMeasurementsReachTheHostAndARestartedHostGetsAFreshInterface)
{
    SimHostProcess host;
    ASSERT_TRUE(host.started());
    auto inst = logOn(host);

    host.command("rcinit");
    ASSERT_TRUE(host.saw("GOT KVIRCInitialization 1 0"));
    // A plan step, then the toolbar's measure: the point goes to the host, then the step's result.
    host.command("mpresult 7");
    host.command("rcmeasure");
    ASSERT_TRUE(host.saw("GOT KVIRCBusy 1"));
    ASSERT_TRUE(host.saw("GOT KVIPMeasurement Point 1 1000.000 0.000 250.000"));
    ASSERT_TRUE(host.saw("GOT MPResult 7 2"));
    ASSERT_TRUE(host.saw("GOT KVIRCBusy 0"));
    host.command("rcmeasure");
    ASSERT_TRUE(host.saw("GOT KVIPMeasurement Point 2 965.926 258.819 250.000"));
    EXPECT_TRUE(inst->saw("MEASURED 965.926 258.819 250.000\n"));

    // The host goes: the heartbeat closes and the interface ends by itself.
    host.Stop();
    ASSERT_TRUE(inst->ended());
    EXPECT_EQ(inst->exitCode(), 0);

    SimHostProcess restarted;
    ASSERT_TRUE(restarted.started());
    inst = logOn(restarted);
    restarted.command("rcmeasure");
    EXPECT_TRUE(restarted.saw("GOT KVIPMeasurement Point 1 1000.000 0.000 250.000"));
}

} // namespace
