// The host's side of the calibration link end to end, against a small server that behaves as the calibration
// application's instrument link does: the first connection is the heartbeat, every later one a batch, and the
// header of the first batch tells where to send requests.
#include "MachineHostFixture.h"

#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/process/ZKMachineBase.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"

#include "platform/Prompts.h"
#include "testsupport/RecordingHost.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace linktest;

namespace {

// Plays the calibration application with one listening port and two roles for the sockets it
// accepts. The socket kept in heartbeat only stands for the link being up; later ones are handed
// to packets, which decodes each batch and files log-on names in logOns and measurement results in
// results. The tests read those two lists to see what the host sent.
class CalibrationServer
{
public:
    class PacketSock : public QuickSock
    {
    public:
        explicit PacketSock(CalibrationServer* server) : QuickSock(1), m_server(server) {}
        // The flag is cleared by the first batch whether or not it holds a header, so later
        // batches never move the destination. Results are copied out because the objects are
        // destroyed with the batch when this returns.
        void ProcessPacket(PacketBatch batch) override
        {
            if (m_firstBatch) {
                m_firstBatch = false;
                if (QuickHeader* header = ProcessPacketHeader(batch))
                    SetDestinationAddress(header->GetAddress());
            }
            for (auto& item : batch) {
                if (auto* name = dynamic_cast<KVIPUserName*>(item.get()))
                    m_server->logOns << name->GetName();
                else if (auto* result = dynamic_cast<ZKMeasurementResult*>(item.get()))
                    m_server->results.emplace_back(*result);
            }
        }
        bool m_firstBatch = true;

    private:
        CalibrationServer* m_server;
    };

    // packets only stores the pointer here: logOns and results are declared after it and do not
    // exist yet.
    CalibrationServer() : packets(this)
    {
        packets.SetLinkSettings(loopbackSettings());
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it gives null.
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                // The role follows from the state at this moment, not from a count: while a
                // heartbeat is connected a new socket is a batch, otherwise it becomes the
                // heartbeat. That is what lets a host that lost its link connect again to the same
                // server.
                if (heartbeat && heartbeat->state() == QAbstractSocket::ConnectedState) {
                    packets.ReadAcceptedSocket(socket);
                } else {
                    heartbeat = socket;
                    // A host that connects again may listen somewhere else, so the header of its
                    // next batch has to be read afresh.
                    packets.m_firstBatch = true;
                }
            }
        });
        // Port 0 lets the system pick a free one; Address() reads it back through serverPort().
        listener.listen(QHostAddress::LocalHost, 0);
    }

    SockAddress Address() const { return SockAddress(QStringLiteral("127.0.0.1"), listener.serverPort()); }
    bool HeartbeatUp() const { return heartbeat && heartbeat->state() == QAbstractSocket::ConnectedState; }

    QTcpServer listener;
    // QPointer turns null if Qt deletes the socket, so the state is never asked of a dead object.
    QPointer<QTcpSocket> heartbeat;
    PacketSock packets;
    QStringList logOns;
    std::vector<ZKMeasurementResult> results;
};

} // namespace

// The calibration application runs on a thread of its own, as it runs in a process of its own: a send counts
// only once the other end has read it, so the two ends must be served by different loops.
struct ServerOnItsThread
{
    ServerOnItsThread() : server(peer.Make<CalibrationServer>()) {}
    // Runs the call through the peer thread, where the server's sockets live, and hands back its
    // result. The plain auto return type drops references, so the caller gets a copy it can use on
    // its own thread.
    template <class F>
    auto operator()(F&& call)
    {
        return peer.Run(std::forward<F>(call));
    }
    SockAddress Address()
    {
        return peer.Run([&] { return server->Address(); });
    }
    bool Until(const std::function<bool(CalibrationServer&)>& condition)
    {
        return peer.Until([&] { return condition(*server); });
    }

    // Must stay declared before server: the constructor makes the server through it, and
    // destruction in reverse order releases the server while the peer still exists.
    PeerThread peer;
    PeerThread::Ptr<CalibrationServer> server;
};

TEST(ZKMachineBase, LogsOnAndAnswersMeasurementRequestsEndToEnd)
{
    ServerOnItsThread server;
    RecordingHost host;
    host.SetCalibrationAppAddress(server.Address());
    ASSERT_TRUE(host.ConnectToZK());
    EXPECT_TRUE(host.IsConnectedToZK());
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.logOns == QStringList({ "KV" }); }));
    EXPECT_TRUE(server([&] { return server.server->HeartbeatUp(); }));
    // The server learned this address from the header of the log-on batch, so equality shows that
    // the header carried the host's own listener.
    EXPECT_EQ(server([&] { return server.server->packets.GetDestinationAddress(); }),
              host.GetQuickSock().GetListeningAddress());

    ZKRequestMeasurement request;
    request.m_calibrationId = 2;
    request.m_toolId = 5;
    request.m_poseIndex = 7;
    request.m_unitsScale = 1.0;
    request.m_requestedFrame = Transform(10, 20, 30, 100, 200, 300);
    request.m_jointValues.SetSize(6, 1);
    // Setting the last of the six entries makes the comparison of the echoed request reach the end
    // of the vector.
    request.m_jointValues[5] = 42.0;
    ZKRequestFrame frame;
    ZKRequestMeasurement unnumbered; // pose index -1
    auto send = [&](std::vector<const CObject*> objects) {
        return server([&] { return server.server->packets.SendPackets(objects); });
    };
    ASSERT_EQ(send({ &request, &frame, &unnumbered }), 1);
    // Three objects give two results: a frame request is handled by the host but not answered with
    // a measurement result.
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.results.size() == 2; }));
    EXPECT_EQ(host.calls, QStringList({ "measure 7", "frame 25.4", "measure -1" }));

    // Copied on the server's thread, so the checks below do not touch a list that thread may still
    // change.
    const std::vector<ZKMeasurementResult> results = server([&] { return server.server->results; });
    const ZKMeasurementResult& r = results[0];
    EXPECT_TRUE(r.m_valid);
    EXPECT_TRUE(r.m_frameFlag);
    // The point name is built from the pose index: 7 gives calPose7, and the unnumbered request's
    // -1 gives calPose-1 below.
    EXPECT_EQ(r.m_pointName, QStringLiteral("calPose7"));
    // The measured point is the translation of the requested frame, its last three numbers.
    EXPECT_TRUE(r.m_measuredPoint == Vector(100, 200, 300));
    EXPECT_TRUE(r.m_measuredFrame == request.m_requestedFrame);
    EXPECT_EQ(r.m_request.m_calibrationId, 2);
    EXPECT_EQ(r.m_request.m_toolId, 5);
    EXPECT_EQ(r.m_request.m_unitsScale, 1.0);
    EXPECT_TRUE(r.m_request.m_jointValues == request.m_jointValues);
    EXPECT_EQ(results[1].m_pointName, QStringLiteral("calPose-1"));

    // A batch that names a class the host does not expect is dropped whole: nothing in it is answered.
    KVIPUserName stranger(QStringLiteral("x"));
    // The send still yields 1, because it reports that the batch was read, not that its objects
    // were accepted.
    ASSERT_EQ(send({ &request, &stranger }), 1);
    // This batch acts as a marker. It goes out only after the previous one was read, so once its
    // answer is in, an answer to the dropped batch would have shown up as calPose7 in third place.
    ASSERT_EQ(send({ &unnumbered }), 1);
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.results.size() == 3; }));
    EXPECT_EQ(server([&] { return server.server->results[2].m_pointName; }), QStringLiteral("calPose-1"));
    // Three calls from the first batch and one from the marker: the valid request beside the
    // stranger reached no handler.
    EXPECT_EQ(host.calls.size(), 4);
}

// Needs no connection: the batch is built by hand and given straight to ProcessPacket. The
// measurement request comes first and its handler throws, so the recorded frame request proves
// that the loop over the batch went on.
TEST(ZKMachineBase, AHandlerThatThrowsCostsOnlyItsOwnRequest)
{
    struct Throwing : ZKMachineBase
    {
        void OnZKRequestMeasurement(const ZKRequestMeasurement&) override { throw std::runtime_error("no pose"); }
        void OnZKRequestFrame(const ZKRequestFrame& request) override { frames << request.m_unitsScale; }
        QList<double> frames;
    } host;
    PacketBatch batch;
    batch.push_back(std::make_unique<ZKRequestMeasurement>());
    // Kept under its concrete type until the scale is set, since the batch holds it only through a
    // base pointer.
    auto frame = std::make_unique<ZKRequestFrame>();
    frame->m_unitsScale = 1.0;
    batch.push_back(std::move(frame));
    host.GetQuickSock().ProcessPacket(std::move(batch));
    EXPECT_EQ(host.frames, QList<double>{ 1.0 });
}

TEST(ZKMachineBase, HeartbeatLossDisconnectsAndTheHostCanConnectAgain)
{
    ServerOnItsThread server;
    RecordingHost host;
    host.SetCalibrationAppAddress(server.Address());
    ASSERT_TRUE(host.ConnectToZK());
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.logOns.size() == 1; }));

    // Aborted on the thread that owns the socket. The host learns of it only through its own event
    // loop, hence the wait that follows.
    server([&] { server.server->heartbeat->abort(); });
    ASSERT_TRUE(waitUntil([&] { return !host.IsConnectedToZK(); }));
    ZKRequestMeasurement request;
    ZKMeasurementResult result(request);
    EXPECT_FALSE(host.SendPacketToZK(&result)); // not connected: nothing is sent or buffered
    EXPECT_EQ(host.GetQuickSock().GetBufferedCount(), 0);

    // The calibration application is still there: a new connection becomes its heartbeat and the host logs on
    // again from a new listener.
    ASSERT_TRUE(host.ConnectToZK());
    // logOns keeps the name from the first connection, so 2 means exactly one further log-on.
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.logOns.size() == 2; }));
    EXPECT_TRUE(server([&] { return server.server->HeartbeatUp(); }));
    // No address is given here: the request goes where the second log-on's header pointed, and the
    // result below shows that the host is listening there.
    ASSERT_EQ(server([&] { return server.server->packets.SendPacket(&request); }), 1);
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.results.size() == 1; }));
}

TEST(ZKMachineBase, AConnectionFailureIsReportedWithTheErrorAndAddresses)
{
    // Collects the prompts, so their number and text can be checked.
    PromptsGuard guard;
    RefusingPort nobody;
    const quint16 port = nobody.port();

    RecordingHost host;
    host.SetCalibrationAppAddress(SockAddress(QStringLiteral("127.0.0.1"), port));
    EXPECT_FALSE(host.ConnectToZK());
    EXPECT_FALSE(host.IsConnectedToZK());
    const auto shown = guard.prompts->shown();
    ASSERT_EQ(shown.size(), 1u);
    const QString text = shown[0].text;
    // 10061 is the Winsock number for a refused connection, WSAECONNREFUSED. Only the fixed parts
    // and the destination are compared, as the text between them depends on the machine.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Meridex Socket Connection Error = 10061, "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n   local name"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n   dest addr - 127.0.0.1:%1").arg(port))) << text.toStdString();
}

TEST(ZKMachineBase, BufferedResultsWaitForTheHeartbeatBeforeTheyAreRetried)
{
    ServerOnItsThread server;
    RecordingHost host;
    host.SetCalibrationAppAddress(server.Address());
    ASSERT_TRUE(host.ConnectToZK());
    ASSERT_TRUE(server.Until([](CalibrationServer& s) { return s.logOns.size() == 1; }));

    // The answer cannot be delivered: it is kept for the address it was meant for.
    RefusingPort dead;
    const quint16 deadPort = dead.port();
    // A short period, so that a retry would have time to happen within the waits below.
    host.GetQuickSock().SetFlushPeriod(30);
    // Points the answers at a port that refuses while the heartbeat to the server stays up. This
    // is the case that buffers; without a heartbeat a send is turned down and nothing is kept, as
    // the test above shows.
    host.GetQuickSock().SetDestination(QStringLiteral("127.0.0.1"), deadPort);
    ZKRequestMeasurement request;
    request.m_poseIndex = 4;
    ZKMeasurementResult result(request);
    EXPECT_FALSE(host.SendPacketToZK(&result));
    EXPECT_EQ(host.GetQuickSock().GetBufferedCount(), 1);

    // While the heartbeat is down nothing is retried, even when the address answers again.
    server([&] { server.server->heartbeat->abort(); });
    ASSERT_TRUE(waitUntil([&] { return !host.IsConnectedToZK(); }));
    // Counts objects rather than batches, so the one kept result shows up as exactly 1.
    struct Receiver : QuickSock
    {
        void ProcessPacket(PacketBatch batch) override { received += int(batch.size()); }
        int received = 0;
    };
    auto receiver = server.peer.Make<Receiver>();
    ASSERT_EQ(server([&] {
                  LinkSettings s;
                  s.bindAddress = QHostAddress(QHostAddress::LocalHost);
                  receiver->SetLinkSettings(s);
                  receiver->SetListeningPort(deadPort);
                  return receiver->ListenForPackets(std::make_unique<QuickSockListen>());
              }),
              1);
    // The condition is never true, so the wait runs its full length and gives a retry the chance
    // to appear. Its result says nothing and is ignored.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(server([&] { return receiver->received; }), 0);
    EXPECT_EQ(host.GetQuickSock().GetBufferedCount(), 1);

    // Connected again: the kept result goes out to the address it was meant for.
    ASSERT_TRUE(host.ConnectToZK());
    // The result arrives at the receiver on the once dead port, not at the server just connected
    // to, so the address was kept along with the buffered result.
    ASSERT_TRUE(server.peer.Until([&] { return receiver->received == 1; }));
    EXPECT_EQ(host.GetQuickSock().GetBufferedCount(), 0);
}

// The heartbeat is connected before the listener is tried, so a listener that cannot bind has to
// undo a link that already exists.
TEST(ZKMachineBase, AListenerThatCannotStartEndsTheConnection)
{
    PromptsGuard guard;
    ServerOnItsThread server;
    RecordingHost host;
    LinkSettings s;
    s.bindAddress = QHostAddress(QStringLiteral("192.0.2.55")); // not an address of this machine
    host.GetQuickSock().SetLinkSettings(s);
    host.SetCalibrationAppAddress(server.Address());
    EXPECT_FALSE(host.ConnectToZK());
    EXPECT_FALSE(host.IsConnectedToZK());
    const auto shown = guard.prompts->shown();
    // The cause is reported first, then the failed connection as a whole.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Unable to listen For QuickSock connections."));
    // Checking heartbeat itself first tells a link that came and went from one that was never
    // accepted, for which HeartbeatUp() is false as well.
    EXPECT_EQ(shown[1].text, QStringLiteral("Could not connect socket to Calibration Application."));
    // No half-open link is left behind: the server sees its heartbeat go.
    EXPECT_TRUE(server.Until([](CalibrationServer& peer) { return peer.heartbeat && !peer.HeartbeatUp(); }));
}
