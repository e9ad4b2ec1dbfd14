// The simulated host over a real loopback link, against a small server that behaves as the calibration
// application's instrument link: the first connection is the heartbeat, every later one a batch. The host runs on
// a thread of its own, as the separate process it is (a send waits until its receiver has read it).
#include "tools/zkhost/SimHost.h"
#include "tools/zkhost/TrueRobot.h"

#include "platform/Prompts.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/LinkSettings.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "testsupport/LinkTestUtil.h"
#include "qorcore/math/GenVec.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using linktest::loopbackSettings;
using linktest::PeerThread;
using linktest::waitUntil;

// Decides what each incoming socket is by the heartbeat's state at that moment: with no connected
// heartbeat the socket becomes the heartbeat, otherwise it is read as a batch. The listener's
// handlers capture this object, so it must stay where it is for as long as they can fire.
class CalibrationServer
{
public:
    class PacketSock : public QuickSock
    {
    public:
        explicit PacketSock(CalibrationServer* server) : QuickSock(1), m_server(server) {}
        void ProcessPacket(PacketBatch batch) override
        {
            // The first batch after a log-on carries the address at which the host can be reached,
            // and it becomes the destination of later sends. A test must therefore see the log-on
            // before it sends anything. The flag is cleared before the header is looked at, so
            // only that one batch is tried.
            if (m_firstBatch) {
                m_firstBatch = false;
                if (QuickHeader* header = ProcessPacketHeader(batch))
                    SetDestinationAddress(header->GetAddress());
            }
            // Messages of other types are passed over. A result is copied into the list, because
            // the batch and its messages end with this call.
            for (auto& item : batch) {
                if (auto* name = dynamic_cast<KVIPUserName*>(item.get()))
                    m_server->logOns << name->GetName();
                else if (auto* result = dynamic_cast<ZKMeasurementResult*>(item.get()))
                    m_server->results.emplace_back(*result);
            }
        }
        // Public so that the server can set it again for a new heartbeat; a restarted host then
        // replaces the old destination with its new one.
        bool m_firstBatch = true;

    private:
        CalibrationServer* m_server;
    };

    CalibrationServer() : packets(this)
    {
        packets.SetLinkSettings(loopbackSettings());
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it gives null.
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                // A host that drops its heartbeat closes it before connecting again, so the close is already
                // there to be read: take it up before deciding what the new connection is.
                if (heartbeat)
                    heartbeat->waitForReadyRead(0);
                // Example of a restart: the first socket finds no heartbeat and becomes it, the
                // batches that follow find it connected and go to packets, and the socket after
                // the drop finds it closed and becomes heartbeat number 2.
                if (heartbeat && heartbeat->state() == QAbstractSocket::ConnectedState) {
                    packets.ReadAcceptedSocket(socket);
                } else {
                    heartbeat = socket;
                    ++heartbeats;
                    packets.m_firstBatch = true;
                    QObject::connect(socket, &QTcpSocket::disconnected, [this] { ++heartbeatLosses; });
                }
            }
        });
        // Port 0 lets the system pick a free port, so parallel runs don't collide; the number is
        // known only after this call.
        listener.listen(QHostAddress::LocalHost, 0);
    }

    SockAddress Address() const { return SockAddress(QStringLiteral("127.0.0.1"), listener.serverPort()); }

    QTcpServer listener;
    // Turns null by itself if the socket is deleted, so the handler's test covers both a missing
    // and a deleted heartbeat.
    QPointer<QTcpSocket> heartbeat;
    int heartbeats = 0;
    int heartbeatLosses = 0;
    PacketSock packets;
    QStringList logOns;
    std::vector<ZKMeasurementResult> results;
};

// The joints depend on the pose, so different poses give different measurements: pose 3 gives 8,
// 13, 18, 23, 28 and 33 degrees.
ZKRequestMeasurement Request(int pose)
{
    ZKRequestMeasurement request;
    request.m_calibrationId = 5;
    request.m_toolId = 1;
    request.m_poseIndex = pose;
    request.m_jointValues.SetSize(6, 1);
    for (int j = 0; j < 6; ++j)
        request.m_jointValues[j] = 5.0 * (j + 1) + pose;
    return request;
}

TEST(SimHost, AnswersWithTheTrueRobotAndRecordsFrames)
{
    // Install hands back the prompts that were in place; they are kept here and put back at the
    // end of the test.
    auto prompts = QorPrompts::Install(std::make_unique<ScriptedPrompts>());
    CalibrationServer server;
    TrueRobot robot;
    PeerThread peer;
    const auto host = peer.Make<SimHost>(robot);
    // Read here and not inside the peer's function, since the listener belongs to the test's
    // thread.
    const SockAddress app = server.Address();
    QStringList lines; // written on the peer's thread
    ASSERT_TRUE(peer.Run([&] {
        host->GetQuickSock().SetLinkSettings(loopbackSettings());
        host->SetReporter([&](const QString& line) { lines << line; });
        host->SetCalibrationAppAddress(app);
        return host->ConnectToZK();
    }));
    // Besides proving the log-on, this wait ensures that the server knows where to send the
    // request.
    ASSERT_TRUE(waitUntil([&] { return server.logOns == QStringList{ QStringLiteral("KV") }; }));

    const ZKRequestMeasurement request = Request(3);
    ZKRequestFrame frame;
    frame.m_frame = Transform(0, 0, 90, 100, 200, 300);
    // Both messages travel in one call and the expected return is still 1, so the value is not a
    // count of messages.
    ASSERT_EQ(server.packets.SendPackets(std::vector<const CObject*>{ &request, &frame }), 1);
    // The host is asked only once the result has arrived, as the left side is tested first. Its
    // frames are read through the peer because the host lives on that thread.
    ASSERT_TRUE(waitUntil(
        [&] { return server.results.size() == 1 && peer.Run([&] { return host->GetReceivedFrames().size(); }) == 1; }));
    const std::vector<Transform> frames = peer.Run([&] { return host->GetReceivedFrames(); });
    const QStringList reported = peer.Run([&] { return lines; });

    // A second robot with the same starting errors and no noise must measure the same point, so
    // any difference beyond 1e-9 comes from the host or the link.
    TrueRobot reference;
    const ZKMeasurementResult expected = reference.Measure(request);
    const ZKMeasurementResult& got = server.results[0];
    EXPECT_TRUE(got.m_valid);
    EXPECT_EQ(got.m_pointName, QStringLiteral("calPose3"));
    EXPECT_NEAR(got.m_measuredPoint.x, expected.m_measuredPoint.x, 1e-9);
    EXPECT_NEAR(got.m_measuredPoint.y, expected.m_measuredPoint.y, 1e-9);
    EXPECT_NEAR(got.m_measuredPoint.z, expected.m_measuredPoint.z, 1e-9);
    EXPECT_TRUE(frames[0] == frame.m_frame);
    EXPECT_TRUE(reported.contains(QStringLiteral("measured calPose3 (calibration 5, tool 1)")));
    // The frame was sent after the request, so its line has to be the last one reported.
    EXPECT_TRUE(reported.last().startsWith(QStringLiteral("frame received: 100 200 300")));
    QorPrompts::Install(std::move(prompts));
}

TEST(SimHost, RestartsOnceAfterTheChosenPoseAndLogsOnAgain)
{
    auto prompts = QorPrompts::Install(std::make_unique<ScriptedPrompts>());
    CalibrationServer server;
    TrueRobot robot;
    PeerThread peer;
    const auto host = peer.Make<SimHost>(robot);
    const SockAddress app = server.Address();
    ASSERT_TRUE(peer.Run([&] {
        host->GetQuickSock().SetLinkSettings(loopbackSettings());
        // Set before connecting, so that the setting is in force for the first request.
        host->SetRestartAfterPose(2);
        host->SetCalibrationAppAddress(app);
        return host->ConnectToZK();
    }));
    ASSERT_TRUE(waitUntil([&] { return server.logOns.size() == 1; }));

    for (int pose = 1; pose <= 3; ++pose) {
        const ZKRequestMeasurement request = Request(pose);
        ASSERT_EQ(server.packets.SendPacket(&request), 1);
        if (pose == 3) {
            // The request after the chosen pose finds the host restarting: heartbeat down, a new log-on, and no
            // answer until the application sends its pending request again.
            ASSERT_TRUE(waitUntil([&] { return server.heartbeatLosses == 1 && server.logOns.size() == 2; }));
            // The server can see the log-on before the host counts itself connected, so the
            // request is sent again only after the host says so.
            ASSERT_TRUE(peer.Until([&] { return host->IsConnectedToZK(); }));
            // Still the answers to poses 1 and 2: the first request for pose 3 was lost in the
            // restart.
            EXPECT_EQ(server.results.size(), 2u);
            ASSERT_EQ(server.packets.SendPacket(&request), 1);
        }
        // For poses 1 and 2 this waits for the direct answer, for pose 3 for the answer to the
        // request sent again.
        ASSERT_TRUE(waitUntil([&] { return int(server.results.size()) == pose; })) << pose;
    }
    // The repeated pose 3 must not set off a second restart; two heartbeats are the first
    // connection and the one after the restart.
    EXPECT_EQ(peer.Run([&] { return host->GetRestartCount(); }), 1);
    EXPECT_EQ(server.heartbeats, 2);
    EXPECT_EQ(server.results[2].m_pointName, QStringLiteral("calPose3"));
    QorPrompts::Install(std::move(prompts));
}

} // namespace
