// The simulated measuring host against the application's own instrument link: the poses it adds are the true
// robot's, and a host that restarts gets the request it left unanswered again when it logs on. The host runs on a
// thread of its own, as the separate process it is (a send waits until its receiver has read it).
#include "TarvixTestSupport.h"

#include "qorcore/link/transport/LinkSettings.h"
#include "testsupport/LinkTestUtil.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "tarvix/ZKCalibration.h"
#include "tarvix/ZKInstrument.h"
#include "tools/zkhost/SimHost.h"
#include "tools/zkhost/TrueRobot.h"

namespace {

bool WaitUntil(const std::function<bool()>& condition)
{
    return linktest::waitUntil(condition, 10000);
}

using SimHostOverInstrumentLink = AppFixture;

// The host is set to restart after pose 2 of three. Three poses, one restart and three
// measurements together mean that the request left unanswered was sent again and measured once.
TEST_F(SimHostOverInstrumentLink, PosesAreTheTrueRobotsAndARestartedHostIsAskedAgain)
{
    CTarvixApp& app = startApp();
    ZKInstrument link(nullptr, *app.CalDataMap(), app.CalLock(), app);
    ZKInstrument::ListenSettings listen;
    listen.address = QHostAddress(QHostAddress::LocalHost);
    // Port 0 lets the system choose a free port, so the host's target address is built from
    // ListeningPort() after the link is active.
    listen.port = 0;
    link.SetListenSettings(listen);
    QStringList info;
    ASSERT_TRUE(link.ActivateVirtualLink(info));

    ZKCalibration& cal = app.CalDataMap()->ActiveCal();
    cal.Open();
    TrueRobot robot;
    robot.SetNominal(cal.Model());
    // A second robot from the same nominal model predicts the points, so this thread need not
    // touch the one handed to the host.
    TrueRobot reference;
    reference.SetNominal(cal.Model());

    linktest::PeerThread peer;
    const auto host = peer.Make<SimHost>(robot);
    const SockAddress appAddress(QStringLiteral("127.0.0.1"), link.ListeningPort());
    // The host lives on the peer's thread, so its methods are called through Run(). The loopback
    // settings go in before ConnectToZK() logs on.
    ASSERT_TRUE(peer.Run([&] {
        LinkSettings loopback;
        loopback.bindAddress = QHostAddress(QHostAddress::LocalHost);
        host->GetQuickSock().SetLinkSettings(loopback);
        host->SetRestartAfterPose(2);
        host->SetCalibrationAppAddress(appAddress);
        return host->ConnectToZK();
    }));
    // Being connected is not enough to go on: with a host port of 0 the link has no port to send
    // requests to yet.
    ASSERT_TRUE(WaitUntil([&] { return link.IsConnected() && link.GetHostAddress().GetPort() != 0; }));

    const int joints = cal.Model().GetNumJointValues();
    for (int pose = 1; pose <= 3; ++pose) {
        ZKRequestMeasurement request;
        request.m_calibrationId = cal.m_calibrationId;
        request.m_toolId = 1;
        request.m_poseIndex = pose;
        request.m_unitsScale = 25.4;
        request.m_jointValues.SetSize(joints, 1);
        // Joint values differ from pose to pose: the first joint gets 4, 1, -2 and the second 11,
        // 8, 5, so a result paired with the wrong request shows in the points.
        for (int j = 0; j < joints; ++j)
            request.m_jointValues[j] = 7.0 * (j + 1) - 3.0 * pose;
        ASSERT_TRUE(link.RequestMeasurement(request));
        ASSERT_TRUE(WaitUntil([&] { return cal.poses.GetSize() == quint64(pose); }))
            << "pose " << pose << ", restarts " << peer.Run([&] { return host->GetRestartCount(); }) << ", measured "
            << peer.Run([&] { return host->GetMeasurementCount(); });

        const ZKMeasurementResult expected = reference.Measure(request);
        // Pose indices start at 1, the stored poses at 0.
        const ManipCalPose& added = cal.poses.Get(quint64(pose - 1));
        EXPECT_EQ(added.Name, QStringLiteral("calPose%1").arg(pose));
        EXPECT_NEAR(added.MeasuredPoint.x, expected.m_measuredPoint.x, 1e-9);
        EXPECT_NEAR(added.MeasuredPoint.y, expected.m_measuredPoint.y, 1e-9);
        EXPECT_NEAR(added.MeasuredPoint.z, expected.m_measuredPoint.z, 1e-9);
    }
    EXPECT_EQ(peer.Run([&] { return host->GetRestartCount(); }), 1);
    EXPECT_EQ(peer.Run([&] { return host->GetMeasurementCount(); }), 3)
        << "the restart left one request unanswered until the new log-on";
}

} // namespace
