// The calibration services called from a thread of a driver's own (as the FANUC and KUKA drivers do) with a real
// instrument link and a measuring host: what touches the link runs on the link's thread while the caller waits,
// and a caller whose wait the robot interface or the program ends returns at once, having done nothing.
#include "RobotInterfaceTestSupport.h"

#include "brontal/SixDOFVector.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "tarvix/ZKInstrument.h"
#include "testsupport/RecordingHost.h"

#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <thread>

using linktest::PeerThread;
using linktest::waitUntil;

namespace {

// Waits without serving this thread's events, as a thread busy elsewhere (joining a driver) does.
bool BlockUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ServicesFromAnotherThread : public RobInterfaceFixture
{
protected:
    void SetUp() override
    {
        RobInterfaceFixture::SetUp();
        ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation));
        ri->OpenCalibration(kCalId);
        link().SetListenSettings({ QHostAddress(QHostAddress::LocalHost), 0, {} });
        QStringList info;
        ASSERT_TRUE(ri->ConnectInstrument(info));
        host = peer.Make<RecordingHost>();
        const SockAddress app(QStringLiteral("127.0.0.1"), link().ListeningPort());
        ASSERT_TRUE(peer.Run([&] {
            host->SetCalibrationAppAddress(app);
            return host->ConnectToZK();
        }));
        const SockAddress listening = peer.Run([this] { return host->GetQuickSock().GetListeningAddress(); });
        ASSERT_TRUE(waitUntil([&] { return link().GetHostAddress() == listening; }));
    }

    void TearDown() override
    {
        if (caller.joinable())
            caller.join();
        host.reset();
        RobInterfaceFixture::TearDown();
    }

    ZKInstrument& link() { return ri->GetInstrument(); }

    // Starts the calls on the caller's thread; finished tells when they returned.
    void OnCallerThread(std::function<void()> calls)
    {
        caller = std::thread([this, calls = std::move(calls)] {
            calls();
            finished = true;
        });
    }

    bool RequestPose(RobInterface& robInterface, int poseIndex)
    {
        return robInterface.RequestMeasurement(kCalId, 1, poseIndex, 100, 200, 300, 10, 20, 30, 1, 2, 3, 4, 5, 6, 0);
    }

    QList<int> HostRequests()
    {
        return peer.Run([this] { return host->requests; });
    }

    int MeasurementDonePosts()
    {
        int n = 0;
        for (const auto& post : deliveredPosts())
            if (post.first == ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE && post.second == 1)
                ++n;
        return n;
    }

    PeerThread peer;
    PeerThread::Ptr<RecordingHost> host;
    std::thread caller;
    std::atomic<bool> finished{ false };
};

TEST_F(ServicesFromAnotherThread, AMeasurementRequestGoesOutAndItsResultBecomesAPose)
{
    // A solved calibration (an open one is not valid yet) refines frames.
    active().m_valid = true;
    bool requested = false;
    bool flange = false;
    OnCallerThread([&] {
        requested = RequestPose(*ri, 7);
        // Its frame request is sent with the calibration lock released: the link's thread may need it.
        Vector t;
        Vector r;
        flange = ri->SetRefinedFlangeFrame(kCalId, 1, 0, 0, 0, 0, 0, 0, t, r);
    });
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }, 10000));
    caller.join();
    EXPECT_TRUE(requested);
    EXPECT_TRUE(flange);

    ASSERT_TRUE(waitUntil([&] { return MeasurementDonePosts() == 1; }));
    EXPECT_EQ(HostRequests(), QList<int>({ 7 }));
    ASSERT_TRUE(peer.Until([this] { return host->calls.size() == 2; }));
    EXPECT_TRUE(peer.Run([this] { return host->calls.last().startsWith(QStringLiteral("frame")); }));
    int index = -1;
    EXPECT_TRUE(active().FindPose(QStringLiteral("calPose7"), index));
}

TEST_F(ServicesFromAnotherThread, TheSimulatedMeasurementCompletesOnTheLinksThread)
{
    SetDevFlagCommandLine({ QStringLiteral("-DEV:ZK_SIM") });
    bool requested = false;
    OnCallerThread([&] { requested = RequestPose(*ri, 3); });
    // Until this thread serves its events the request waits: nothing of it runs on the caller's thread.
    ASSERT_TRUE(BlockUntil([&] { return link().OtherThreadsWaiting() == 1; }));
    EXPECT_EQ(active().poses.GetSize(), 0);
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }, 10000));
    caller.join();
    EXPECT_TRUE(requested);
    EXPECT_EQ(MeasurementDonePosts(), 1);
    EXPECT_EQ(active().poses.GetSize(), 1);
    EXPECT_TRUE(HostRequests().isEmpty());
}

// This thread does not serve its events while the caller waits (it is busy replacing the driver, whose
// destructor joins its component's thread, or ending the program): the wait is ended instead, the request is not
// made, and a line says so.
TEST_F(ServicesFromAnotherThread, AWaitingRequestEndsUnsentWhenTheDriverOrTheProgramGoes)
{
    enum class Act { ReplaceDriver, Quit, DestroyRobotInterface };
    struct Row
    {
        const char* name;
        Act act;
        const char* reason;
    };
    const Row rows[] = {
        { "driver replaced", Act::ReplaceDriver, "its owner is closing" },
        { "program quits", Act::Quit, "the program is ending" },
        { "robot interface destroyed", Act::DestroyRobotInterface, "its owner is closing" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!ri) {
            m_robInterface = std::make_unique<RobInterface>(m_map, m_calLock, dataFolder(), services);
            ri = m_robInterface.get();
        }
        services.quitting = false;
        finished = false;
        RobInterface* robInterface = ri;
        bool requested = true;
        OnCallerThread([&] { requested = RequestPose(*robInterface, 4); });
        ASSERT_TRUE(BlockUntil([&] { return ri->GetInstrument().OtherThreadsWaiting() == 1; }));
        const bool pendingBefore = ri->GetInstrument().IsRequestPending();
        const QString line = QStringLiteral("ZKInstrument: measurement request (calibration 5, tool 1, pose 4) not "
                                            "sent: %1")
                                 .arg(QLatin1String(row.reason));
        const int linesBefore = countLogLines(line);
        switch (row.act) {
        case Act::ReplaceDriver: EXPECT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation)); break;
        case Act::Quit: services.RequestQuit(); break;
        case Act::DestroyRobotInterface:
            m_robInterface.reset();
            ri = nullptr;
            break;
        }
        caller.join();
        EXPECT_FALSE(requested);
        EXPECT_EQ(countLogLines(line), linesBefore + 1);
        if (ri) {
            EXPECT_EQ(ri->GetInstrument().IsRequestPending(), pendingBefore);
        }
        // The dropped request never goes out later.
        QCoreApplication::processEvents();
        EXPECT_TRUE(HostRequests().isEmpty());
    }
}

TEST_F(ServicesFromAnotherThread, AfterTheDriverWasReplacedRequestsFromAnotherThreadGoOutAgain)
{
    ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation));
    ri->OpenCalibration(kCalId);
    bool requested = false;
    OnCallerThread([&] { requested = RequestPose(*ri, 9); });
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }, 10000));
    caller.join();
    EXPECT_TRUE(requested);
    ASSERT_TRUE(waitUntil([&] { return MeasurementDonePosts() == 1; }));
    EXPECT_EQ(HostRequests(), QList<int>({ 9 }));
}

} // namespace
