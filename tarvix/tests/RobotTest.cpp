// The driver base: the numbered controller messages reach exactly one handler each, and the simulation driver.
#include "ArchiveBytes.h"
#include "LinkTestUtil.h"
#include "RobServicesStandIn.h"

#include "platform/CArchive.h"
#include "tarvix/Robot.h"
#include "tarvix/RobotSocket.h"

#include <QTcpSocket>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Records the type of every handler that runs (0: the default response).
class RecordingRobot : public Robot
{
public:
    explicit RecordingRobot(RobInterfaceServices& services) : Robot(nullptr, services) {}
    // Lets a test feed in a bare message number, with no socket and no received record, so that
    // only the base's choice of handler is exercised.
    void Dispatch(qint32 type) { DispatchMessageType(type); }

    // Each override records the number its message carries, so a handler wired to the wrong number
    // shows up as a wrong value. The numbers 7 and 9 have no handler here and must come out as 0.
    // A handler added to the base needs its own line here with its number.
    void OnErrorCondition() override { calls.push_back(1); }
    void OnNoAction() override { calls.push_back(2); }
    void OnProgramReady() override { calls.push_back(3); }
    void OnMotionComplete() override { calls.push_back(4); }
    void OnStatusUpdate() override { calls.push_back(5); }
    void OnProgramComplete() override { calls.push_back(6); }
    void OnProgramAbort() override { calls.push_back(8); }
    void OnMoveToPosition() override { calls.push_back(10); }
    void OnMoveJoints() override { calls.push_back(11); }
    void OnSetParameter() override { calls.push_back(12); }
    void OnHitEStop() override { calls.push_back(13); }
    void OnJointRangeInfo() override { calls.push_back(14); }
    void OnForwardKinematics() override { calls.push_back(15); }
    void OnInverseKinematics() override { calls.push_back(16); }
    void OnGetToolFrame() override { calls.push_back(17); }
    void OnSetToolFrame() override { calls.push_back(18); }
    void OnAddToFrameArray() override { calls.push_back(19); }
    void OnDoSpline() override { calls.push_back(20); }
    void OnDoMultiLine() override { calls.push_back(21); }
    void OnOpenCalibration() override { calls.push_back(22); }
    void OnClearCalibration() override { calls.push_back(23); }
    void OnSolveCalibration() override { calls.push_back(24); }
    void OnCloseCalibration() override { calls.push_back(25); }
    void OnSelectCalibration() override { calls.push_back(26); }
    void OnAddToolData() override { calls.push_back(27); }
    void OnAddCalibrationPoint() override { calls.push_back(28); }
    void OnRefineTargetPoint() override { calls.push_back(29); }
    void OnGetBaseFrame() override { calls.push_back(30); }
    void OnCheckTargetPoint() override { calls.push_back(31); }
    void OnGetRefinedTcpFrame() override { calls.push_back(32); }
    void OnSetRefinedFlangeFrame() override { calls.push_back(33); }
    void OnGetDeflectionData() override { calls.push_back(34); }
    void OnDefaultResponse() override { calls.push_back(0); }

    // A list and not just the last number: a message that ran two handlers, or none, then differs
    // from the single entry expected.
    std::vector<int> calls;
};

// Counts default responses only: every handler it does not override must end there.
class DefaultsOnlyRobot : public Robot
{
public:
    explicit DefaultsOnlyRobot(RobInterfaceServices& services) : Robot(nullptr, services) {}
    void Dispatch(qint32 type) { DispatchMessageType(type); }
    void OnDefaultResponse() override { ++defaults; }
    int defaults = 0;
};

TEST(Robot, EachMessageTypeRunsExactlyItsOwnHandlerAndTheRestTheDefaultResponse)
{
    RobServicesStandIn services;
    // The values sit at the edges of the choice: below the first type (-5, 0), around the gaps at
    // 7 and 9, at the last type and just past it (34, 35), and far outside (1000).
    for (qint32 type : { -5, 0, 1, 2, 6, 7, 8, 9, 10, 13, 14, 17, 21, 22, 28, 29, 33, 34, 35, 1000 }) {
        SCOPED_TRACE(type);
        // A new robot for each type, so the recorded list holds this dispatch alone.
        RecordingRobot robot(services);
        robot.Dispatch(type);
        // Type 8 lies in the range and is no gap, so {8} is expected; 9 and 35 both give {0}.
        const bool own = type >= 1 && type <= 34 && type != 7 && type != 9;
        EXPECT_EQ(robot.calls, std::vector<int>({ own ? type : 0 }));

        // The same number with no specific handler overridden. For 28 the base's own handler has
        // to pass on to the default response, for 35 the dispatch has to; either way the count is
        // exactly one.
        DefaultsOnlyRobot base(services);
        base.Dispatch(type);
        EXPECT_EQ(base.defaults, 1);
    }
}

TEST(Robot, TheSimulationConnectsEveryTimeAndStoresOneVersionByte)
{
    RobServicesStandIn services;
    Robot robot(nullptr, services);
    QStringList info;
    EXPECT_TRUE(robot.ConnectRobot(info, false));
    EXPECT_TRUE(robot.ConnectRobot(info, true));
    // One line per connect: the second call appends to the caller's list and does not clear it,
    // and the flag changes neither the result nor the text.
    EXPECT_EQ(info, QStringList({ "Simulation Mode", "Simulation Mode" }));
    EXPECT_TRUE(robot.DisconnectRobot());

    EXPECT_EQ(TestBytes::StoreObject(robot), TestBytes::Hex("02"));
    // Loading reads the byte and takes nothing from it.
    EXPECT_TRUE(TestBytes::LoadObject(TestBytes::Hex("07"), robot));
}

// A driver each of whose socket events fails after doing its work.
class FailingRobot : public Robot
{
public:
    explicit FailingRobot(RobServicesStandIn& services)
        : Robot(nullptr, services), listener(this, services.Log()), connection(this, services.Log())
    {}
    void OnAccept() override
    {
        // The connection is taken over before the throw. Without that it would never open, and the
        // receive and close steps of the test would have nothing to run on.
        connection.Accept(listener);
        throw std::runtime_error("accept failed");
    }
    void OnReceive() override
    {
        char buffer[16];
        // Adds to the total, which the test compares with the three bytes it sends; the buffer is
        // larger than that.
        received += int(connection.Receive(buffer, sizeof buffer));
        throw std::runtime_error("receive failed");
    }
    void OnClose() override
    {
        ++closes;
        throw std::runtime_error("close failed");
    }

    RobotSocket listener;
    RobotSocket connection;
    int received = 0;
    int closes = 0;
};

TEST(Robot, ASocketEventWhoseHandlerThrowsIsLoggedAndTheLoopGoesOn)
{
    RobServicesStandIn services;
    FailingRobot robot(services);
    // Port 0 lets the system choose a free port, which is why the client asks the listener for its
    // number below.
    ASSERT_TRUE(robot.listener.Listen(QHostAddress(QHostAddress::LocalHost), 0, 1));
    QTcpSocket controller;
    controller.connectToHost(QHostAddress::LocalHost, robot.listener.ListeningPort());
    // Each wait finishes one event before the next is provoked. It also shows that the loop
    // survived the previous exception: bytes arrive after the failed accept, and the close after
    // the failed receive.
    ASSERT_TRUE(linktest::waitUntil([&] { return robot.connection.IsOpen(); }));
    controller.write("abc");
    ASSERT_TRUE(linktest::waitUntil([&] { return robot.received == 3; }));
    controller.disconnectFromHost();
    ASSERT_TRUE(linktest::waitUntil([&] { return robot.closes == 1; }));
    // Each line joins the name of the event to the exception's own text, and a count of one shows
    // that every failure was logged once.
    for (const char* line : { "RobotSocket: the driver's accept failed and was dropped: accept failed",
                              "RobotSocket: the driver's receive failed and was dropped: receive failed",
                              "RobotSocket: the driver's close failed and was dropped: close failed" })
        EXPECT_EQ(services.CountLogLines(QString::fromLatin1(line)), 1) << line;
}

} // namespace
