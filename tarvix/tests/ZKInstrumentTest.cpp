// The instrument link end to end over loopback: the host side of the calibration link (ZKMachineBase) connects,
// logs on and answers requests, and its results become poses of the active calibration. The host runs on a thread
// of its own, as the separate process it is: a send counts only once its receiver has read it, so the two ends
// cannot take turns on one thread.
#include "RobotInterfaceTestSupport.h"

#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/process/ZKMachineBase.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "tarvix/ZKInstrument.h"
#include "testsupport/RecordingHost.h"

#include <QTcpSocket>

using linktest::PeerThread;
using linktest::waitUntil;

namespace {

class ZKInstrumentLink : public RobInterfaceFixture
{
protected:
    void SetUp() override
    {
        RobInterfaceFixture::SetUp();
        ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation));
        ri->OpenCalibration(kCalId);
    }

    ZKInstrument& link() { return ri->GetInstrument(); }

    // The host lives on the peer thread; everything the test does with it runs there.
    PeerThread peer;
    PeerThread::Ptr<RecordingHost> host;

    void TearDown() override
    {
        host.reset();
        RobInterfaceFixture::TearDown();
    }

    void MakeHost() { host = peer.Make<RecordingHost>(); }

    QList<int> HostRequests()
    {
        return peer.Run([this] { return host->requests; });
    }

    void Listen(const QStringList& allowedPeers = {})
    {
        link().SetListenSettings({ QHostAddress(QHostAddress::LocalHost), 0, allowedPeers });
        QStringList info{ QStringLiteral("old line") };
        ASSERT_TRUE(ri->ConnectInstrument(info));
        ASSERT_NE(link().ListeningPort(), 0);
        EXPECT_EQ(info, QStringList({ QStringLiteral("Listening at 127.0.0.1:%1").arg(link().ListeningPort()) }));
    }

    void ConnectHost()
    {
        const SockAddress app(QStringLiteral("127.0.0.1"), link().ListeningPort());
        ASSERT_TRUE(peer.Run([&] {
            host->SetCalibrationAppAddress(app);
            return host->ConnectToZK();
        }));
        const SockAddress listening = peer.Run([this] { return host->GetQuickSock().GetListeningAddress(); });
        // Logged on once the host's first batch named where it listens.
        ASSERT_TRUE(waitUntil([&] { return link().GetHostAddress() == listening; }));
        EXPECT_TRUE(link().IsConnected());
    }

    bool RequestPose(int poseIndex)
    {
        return ri->RequestMeasurement(kCalId, 1, poseIndex, 100, 200, 300, 10, 20, 30, 1, 2, 3, 4, 5, 6, 0);
    }

    int MeasurementDonePosts(quint64 wParam)
    {
        int n = 0;
        for (const auto& [message, w] : deliveredPosts())
            if (message == ManipulatorCalibration::MANIPULATOR_MEASUREMENT_DONE && w == wParam)
                ++n;
        return n;
    }
};

TEST_F(ZKInstrumentLink, AResultOfTheHostBecomesAPoseAndIsReported)
{
    Listen();
    MakeHost();
    ConnectHost();

    ASSERT_TRUE(RequestPose(7));
    ASSERT_TRUE(waitUntil([&] { return MeasurementDonePosts(1) == 1; }));
    EXPECT_EQ(HostRequests(), QList<int>({ 7 }));
    EXPECT_FALSE(link().IsRequestPending());
    int index = -1;
    ASSERT_TRUE(active().FindPose(QStringLiteral("calPose7"), index));
    const ManipCalPose& pose = active().poses.Get(quint64(index));
    EXPECT_TRUE(pose.MeasuredPoint == Vector(100, 200, 300));
    EXPECT_EQ(pose.JointValues[5], 6.0);
    EXPECT_EQ(active().m_calibrationId, kCalId);
}

TEST_F(ZKInstrumentLink, ARequestMadeWhileTheHostIsAwayIsSentOnceAtItsNextLogOn)
{
    Listen();
    MakeHost();
    ConnectHost();
    peer.Run([this] { host->DisconnectFromZK(); });
    ASSERT_TRUE(waitUntil([&] { return !link().IsConnected(); }));

    EXPECT_FALSE(RequestPose(3));
    EXPECT_TRUE(link().IsRequestPending());

    // The host comes back: its heartbeat is taken anew and its log-on brings the request.
    ConnectHost();
    ASSERT_TRUE(waitUntil([&] { return MeasurementDonePosts(1) == 1; }));
    EXPECT_EQ(HostRequests(), QList<int>({ 3 }));
    int index = -1;
    EXPECT_TRUE(active().FindPose(QStringLiteral("calPose3"), index));
}

TEST_F(ZKInstrumentLink, ARequestThatCouldNotBeSentIsNotRetriedBehindTheControllersBack)
{
    Listen();
    MakeHost();
    ConnectHost();
    // The host's listener is gone but its heartbeat stays: the send fails and is reported as failed.
    peer.Run([this] { host->GetQuickSock().GetListener()->close(); });
    EXPECT_FALSE(RequestPose(4));
    EXPECT_EQ(link().GetQuickSock().GetBufferedCount(), 0);
    EXPECT_TRUE(link().IsRequestPending());

    // Only the host's next log-on brings it, once.
    ConnectHost();
    ASSERT_TRUE(waitUntil([&] { return MeasurementDonePosts(1) == 1; }));
    EXPECT_EQ(HostRequests(), QList<int>({ 4 }));
}

TEST_F(ZKInstrumentLink, AResultNobodyAskedForIsIgnored)
{
    Listen();
    MakeHost();
    peer.Run([this] { host->answer = false; });
    ConnectHost();

    // A result for a request that was cleared (here: never made), then the answer to a real one.
    ZKRequestMeasurement stray;
    stray.m_calibrationId = kCalId;
    stray.m_toolId = 1;
    stray.m_poseIndex = 4;
    ZKMeasurementResult strayResult(stray);
    strayResult.m_valid = true;
    strayResult.m_pointName = QStringLiteral("stray");
    ASSERT_TRUE(peer.Run([&] { return host->SendPacketToZK(&strayResult); }));

    ASSERT_TRUE(RequestPose(5));
    ASSERT_TRUE(peer.Until([this] { return host->requests.size() == 1; }));
    ZKRequestMeasurement asked = stray;
    asked.m_poseIndex = 5;
    ZKMeasurementResult answer(asked);
    answer.m_valid = true;
    answer.m_pointName = QStringLiteral("answer");
    ASSERT_TRUE(peer.Run([&] { return host->SendPacketToZK(&answer); }));
    ASSERT_TRUE(waitUntil([&] { return MeasurementDonePosts(1) == 1; }));

    EXPECT_EQ(active().poses.GetSize(), 1);
    int index = -1;
    EXPECT_FALSE(active().FindPose(QStringLiteral("stray"), index));
    EXPECT_TRUE(active().FindPose(QStringLiteral("answer"), index));
    EXPECT_EQ(MeasurementDonePosts(0), 0);
    EXPECT_EQ(countLogLines(QStringLiteral("answers no pending request; ignored")), 1);
}

TEST_F(ZKInstrumentLink, ABatchOfThousandsOfLikeObjectsWritesAFewLinesAndTheirCount)
{
    Listen();
    MakeHost();
    ConnectHost(); // its log-on is the first line of the window

    // One batch: 6,000 log-ons and 3,000 results nobody asked for, interleaved.
    std::vector<std::unique_ptr<CObject>> objects;
    for (int i = 0; i < 6000; ++i) {
        objects.push_back(std::make_unique<KVIPUserName>(QStringLiteral("flood%1").arg(i)));
        if (i % 2 == 0) {
            ZKRequestMeasurement never;
            never.m_poseIndex = i;
            objects.push_back(std::make_unique<ZKMeasurementResult>(never));
        }
    }
    std::vector<const CObject*> batch;
    for (const auto& object : objects)
        batch.push_back(object.get());
    ASSERT_TRUE(peer.Run([&] { return host->GetQuickSock().SendPackets(batch) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return countLogLines(QStringLiteral("more measurement results")) == 1; }));

    EXPECT_EQ(countLogLines(QStringLiteral("ZKInstrument: host logged on as")), 5);
    EXPECT_EQ(countLogLines(QStringLiteral("ZKInstrument: ... 5,996 more host log-ons")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("answers no pending request; ignored")), 5);
    EXPECT_EQ(countLogLines(QStringLiteral("ZKInstrument: ... 2,995 more measurement results that answer no")), 1);
    EXPECT_LT(countLogLines(QString()), 40);
}

TEST_F(ZKInstrumentLink, APeerNotOnTheAllowListCannotTakeTheHeartbeat)
{
    Listen({ QStringLiteral("127.0.0.2") });
    QTcpSocket squatter;
    squatter.connectToHost(QHostAddress(QHostAddress::LocalHost), link().ListeningPort());
    ASSERT_TRUE(squatter.waitForConnected(2000));
    ASSERT_TRUE(waitUntil([&] { return squatter.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(link().IsConnected());
    EXPECT_EQ(countLogLines(QStringLiteral("connection from 127.0.0.1 refused (not an allowed peer)")), 1);
}

TEST_F(ZKInstrumentLink, ListeningOnAPortInUseReportsTheSocketError)
{
    Listen();
    auto second = std::make_unique<ZKInstrument>(nullptr, map(), calLock(), services);
    second->SetListenSettings({ QHostAddress(QHostAddress::LocalHost), link().ListeningPort(), {} });
    QStringList info;
    EXPECT_FALSE(second->ActivateVirtualLink(info));
    const auto shown = m_prompts.prompts().shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, QStringLiteral("Socket initialization failed.\nError code = 10048\nFailed to create"));
}

TEST_F(ZKInstrumentLink, SimulatedMeasurementsLieWithinTheirBoundsAndNothingIsSent)
{
    SetDevFlagCommandLine({ QStringLiteral("-DEV:ZK_SIM"), QStringLiteral("-DEV:DEBUG_VERBOSE") });
    Listen();
    MakeHost();
    ConnectHost();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(RequestPose(7));
        int index = -1;
        ASSERT_TRUE(active().FindPose(QStringLiteral("Point_7"), index));
        const ManipCalPose& pose = active().poses.Get(quint64(index));
        const Vector p = pose.MeasuredPoint;
        EXPECT_LE(std::abs(p.x - 100), 0.05);
        EXPECT_LE(std::abs(p.y - 200), 0.05);
        EXPECT_LE(std::abs(p.z - 300), 0.05);
        EXPECT_TRUE(pose.OrientationMeasured);
        EXPECT_TRUE(pose.MeasuredToolTransform.GetTranslation() == Vector());
        const Vector r = pose.MeasuredToolTransform.GetRotation();
        // Requested: A 10 about z, B 20 about y, C 30 about x.
        EXPECT_LE(std::abs(r.x - 30), 0.05 + 1e-9);
        EXPECT_LE(std::abs(r.y - 20), 0.05 + 1e-9);
        EXPECT_LE(std::abs(r.z - 10), 0.05 + 1e-9);
    }
    // One pose of that name (each replaced the last), a report per request, and the host was never asked.
    EXPECT_EQ(active().poses.GetSize(), 1);
    EXPECT_EQ(MeasurementDonePosts(1), 20);
    EXPECT_TRUE(HostRequests().isEmpty());
    // The trace of one request, in order.
    EXPECT_EQ(countLogLines(QStringLiteral("RobInterface::RequestMeasurement -> use TCP")), 20);
    EXPECT_EQ(countLogLines(QStringLiteral("ZKInstrument::OnZKMeasurementResult -> simulate")), 20);
    EXPECT_EQ(countLogLines(QStringLiteral("ZKInstrument::RequestMeasurement -> done (simulation)")), 20);
}

} // namespace
