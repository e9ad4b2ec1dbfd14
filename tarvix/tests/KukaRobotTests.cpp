// The KUKA driver against a simulated KUKA controller over loopback: each request's service call and the
// acknowledgement bytes it sends back, the measurement's completion order, the connection's life, and what is
// left when the driver is gone.
#include "AbbRobotTestSupport.h"
#include "ArchiveBytes.h"

#include "components/pormund/KukaWire.h"
#include "qorcore/foundation/DevFlags.h"
#include "tarvix/KukaRobot.h"
#include "tools/kukasim/KukaSession.h"

#include <QTest>

#include <algorithm>

namespace KukaTest {

using AbbTest::RecordingRobInterface;
using KukaWire::Writer;
using namespace std::chrono_literals;

// Equals 1127, as WM_USER is 1024. The driver posts this message when the controller's link drops;
// the drop test expects it exactly once.
constexpr unsigned kUwmRobotConnectionClosed = WM_USER + 103;

// Runs a real driver against a recording robot interface and a simulated controller on the
// loopback address. Members are destroyed in reverse order of declaration, so the driver, which
// holds a pointer to robIf and uses services, has to stay declared after both of them.
class KukaRobotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; it copes because
        // resetting an empty robot pointer does nothing.
        ASSERT_TRUE(m_network.IsValid());
        robot = std::make_unique<KukaRobot>(&robIf, services);
    }
    void TearDown() override
    {
        // The controller's end goes first, then the driver, while the robot interface and the
        // services it calls still exist.
        controller.Close();
        robot.reset();
        // The switches outlive a single test, so the one set by the simulation test must be
        // cleared or later tests would have their measurements completed for them.
        SetDevFlagCommandLine({});
    }

    // The controller connects (its position update shows the link alive) and the driver's connect returns.
    void Connect(QStringList& info)
    {
        // The order matters: the port is known only once the driver listens, the controller needs
        // that port to connect, and ConnectRobot waits for a sign of life that only a connected
        // controller gives.
        robot->Core().ConnectAndListen();
        controller.SetPort(robot->Core().ListeningPort());
        ASSERT_TRUE(controller.Connect(2s)) << controller.LastError();
        ASSERT_TRUE(robot->ConnectRobot(info, false));
    }
    void Connect()
    {
        QStringList info;
        Connect(info);
    }

    // How often the driver asked the robot interface for a measurement.
    int MeasurementRequests() const
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the arguments recorded after the bracket do not matter.
        return int(std::count_if(robIf.calls.begin(), robIf.calls.end(),
                                 [](const std::string& call) { return call.rfind("RequestMeasurement(", 0) == 0; }));
    }

    // The acknowledgement's payload in hex, without blanks.
    QByteArray Ack(const Writer& request, std::uint16_t kind)
    {
        KukaWire::Frame ack;
        // Waits up to five seconds for a frame of the given kind. On a timeout the expectation
        // fails but the helper goes on, so the caller's comparison fails as well.
        EXPECT_TRUE(controller.Exchange(request, kind, ack, 5s)) << controller.LastError();
        // Only the first ack.size bytes belong to the answer. toHex writes lower-case digits, so
        // the expected strings must be lower case too.
        return QByteArray(reinterpret_cast<const char*>(ack.payload.data()), ack.size).toHex();
    }

    NetworkSettingsSandbox m_network;
    RobServicesStandIn services;
    RecordingRobInterface robIf{ services };
    std::unique_ptr<KukaRobot> robot;
    // Port 0 is a placeholder that Connect replaces with the port the driver really listens on.
    kukasim::KukaSession controller{ "127.0.0.1", 0, 5000ms };
};

// Doubles as they go on the wire (IEEE-754, little-endian).
#define KUKA_D0 "0000000000000000"
// 1.0 is 0x3FF0000000000000; with the lowest byte first its last two bytes read f0 3f. The other
// values follow the same pattern.
#define KUKA_D1 "000000000000f03f"
#define KUKA_D2 "0000000000000040"
#define KUKA_D3 "0000000000000840"
#define KUKA_D10 "0000000000002440"
#define KUKA_D20 "0000000000003440"
#define KUKA_D30 "0000000000003e40"
#define KUKA_FRAME KUKA_D10 KUKA_D20 KUKA_D30 KUKA_D1 KUKA_D2 KUKA_D3
#define KUKA_ZEROS KUKA_D0 KUKA_D0 KUKA_D0 KUKA_D0 KUKA_D0 KUKA_D0
#define KUKA_OK "00000000"
// The 32-bit value 0xFFFFFC16 with its lowest byte first, that is -1002, the code of
// RobInterface::kNotAvailable.
#define KUKA_NOT_AVAILABLE "16fcffff"
#define KUKA_CAL5 "05000000"

// Appends the joint values 11 to 16. The writer is taken and returned by value, so the helpers
// nest around a request; the innermost call writes first, as in Joints(Pose(...)), which puts the
// pose before the joints.
Writer Joints(Writer w)
{
    for (double j : { 11, 12, 13, 14, 15, 16 })
        w.F64(j);
    return w;
}

// Appends the pose 1 to 6. These values differ from the joints' 11 to 16, so swapped or shifted
// fields show up in the recorded call.
Writer Pose(Writer w)
{
    for (double v : { 1, 2, 3, 4, 5, 6 })
        w.F64(v);
    return w;
}

struct Case
{
    const char* name;
    bool ok;
    // The result code of RefineTargetPoint, which reports through this value and not through ok.
    int refineResult;
    // A function and not a finished writer, so the request is built when the test runs.
    std::function<Writer()> request;
    const char* ack;  // the acknowledgement's payload
    const char* call; // the service called, as the stand-in records it ("" for none)
};

// Failures differ in what they send after the code. GetToolFrame and GetBaseFrame replace the
// calibration id with -1 (ffffffff), while the refined TCP, flange and deflection requests echo id
// 5 with a zero frame. A successful refinement carries the joints 10, 20, 30, 45, 90, 60 and then
// the integer 5. SelectCalibration sends only an id; the 1 in its recorded call is added by the
// driver. The mode 0x211 is recorded in decimal as 529.
const Case kCases[] = {
    { "ErrorCondition", true, 0, [] { return Writer(KukaWire::ErrorCondition).I32(77); }, KUKA_OK, "" },
    { "DefaultAction", true, 0, [] { return Writer(KukaWire::DefaultAction); }, KUKA_OK, "" },
    { "OpenCalibration", true, 0, [] { return Writer(KukaWire::OpenCalibration).I32(5); }, KUKA_OK,
      "OpenCalibration(5)" },
    { "ClearCalibration", true, 0, [] { return Writer(KukaWire::ClearCalibration).I32(5); }, KUKA_OK,
      "ClearCalibration(5)" },
    { "SolveCalibration", true, 0, [] { return Pose(Writer(KukaWire::SolveCalibration).I32(5).I32(0x211)); }, KUKA_OK,
      "SolveCalibration(5,529,1,2,3,4,5,6)" },
    { "CloseCalibration", true, 0, [] { return Writer(KukaWire::CloseCalibration).I32(5).I32(1); }, KUKA_OK,
      "CloseCalibration(5,1)" },
    { "SelectCalibration", true, 0, [] { return Writer(KukaWire::SelectCalibration).I32(5); }, KUKA_OK,
      "SelectCalibration(5,1)" },
    { "SelectCalibrationFails", false, 0, [] { return Writer(KukaWire::SelectCalibration).I32(5); }, KUKA_NOT_AVAILABLE,
      "SelectCalibration(5,1)" },
    { "AddToolData", true, 0, [] { return Joints(Pose(Writer(KukaWire::AddToolData).I32(5).I32(1)).F64(2)); }, KUKA_OK,
      "AddToolData(5,1,1,2,3,4,5,6,2,11,12,13,14,15,16)" },
    { "AddToolDataFails", false, 0, [] { return Joints(Pose(Writer(KukaWire::AddToolData).I32(5).I32(1)).F64(2)); },
      KUKA_NOT_AVAILABLE, "AddToolData(5,1,1,2,3,4,5,6,2,11,12,13,14,15,16)" },
    { "AddCalibrationPoint", true, 0,
      [] { return Joints(Pose(Writer(KukaWire::AddCalibrationPoint).I32(5).I32(1).I32(9))).I32(2); }, KUKA_OK,
      "RequestMeasurement(5,1,9,1,2,3,4,5,6,11,12,13,14,15,16,2)" },
    { "CheckTargetPoint", true, 0,
      [] { return Joints(Pose(Writer(KukaWire::CheckTargetPoint).I32(5).I32(1).I32(9))).I32(2); }, KUKA_OK,
      "RequestMeasurement(5,1,9,1,2,3,4,5,6,11,12,13,14,15,16,2)" },
    { "RefineTargetPoint", true, 0, [] { return Joints(Pose(Writer(KukaWire::RefineTargetPoint).I32(5).I32(1))); },
      KUKA_OK KUKA_D10 KUKA_D20 KUKA_D30 "0000000000804640"
                                         "0000000000805640"
                                         "0000000000004e40"
                                         "05000000",
      "RefineTargetPoint(5,1,1,2,3,4,5,6,[11,12,13,14,15,16])" },
    // The refinement's result is the error code; the joints are what the service left (the start values).
    { "RefineTargetPointFails", true, -1001,
      [] { return Joints(Pose(Writer(KukaWire::RefineTargetPoint).I32(5).I32(1))); },
      "17fcffff"
      "0000000000002640"
      "0000000000002840"
      "0000000000002a40"
      "0000000000002c40"
      "0000000000002e40"
      "0000000000003040"
      "05000000",
      "RefineTargetPoint(5,1,1,2,3,4,5,6,[11,12,13,14,15,16])" },
    { "GetToolFrame", true, 0, [] { return Writer(KukaWire::GetToolFrame).I32(5).I32(1); },
      KUKA_OK KUKA_CAL5 "01000000" KUKA_FRAME "000000000000f83f"
                        "0000000000001040"
                        "0000000000001440"
                        "0000000000001840"
                        "000000000000e03f"
                        "000000000000d03f"
                        "000000000000c03f",
      "GetToolFrame(5,1)" },
    { "GetToolFrameOfAMissingCalibration", false, 0, [] { return Writer(KukaWire::GetToolFrame).I32(5).I32(1); },
      KUKA_NOT_AVAILABLE "ffffffff"
                         "01000000" KUKA_FRAME "000000000000f83f"
                         "0000000000001040"
                         "0000000000001440"
                         "0000000000001840"
                         "000000000000e03f"
                         "000000000000d03f"
                         "000000000000c03f",
      "GetToolFrame(5,1)" },
    { "GetBaseFrame", true, 0, [] { return Writer(KukaWire::GetBaseFrame).I32(5); }, KUKA_OK KUKA_CAL5 KUKA_FRAME,
      "GetBaseFrame(5)" },
    { "GetBaseFrameFails", false, 0, [] { return Writer(KukaWire::GetBaseFrame).I32(5); },
      KUKA_NOT_AVAILABLE "ffffffff" KUKA_ZEROS, "GetBaseFrame(5)" },
    { "GetRefinedTcpFrame", true, 0, [] { return Joints(Writer(KukaWire::GetRefinedTcpFrame).I32(5).I32(1)); },
      KUKA_OK KUKA_CAL5 KUKA_FRAME "05000000", "GetRefinedTcpFrame(5,1,11,12,13,14,15,16)" },
    { "GetRefinedTcpFrameFails", false, 0, [] { return Joints(Writer(KukaWire::GetRefinedTcpFrame).I32(5).I32(1)); },
      KUKA_NOT_AVAILABLE KUKA_CAL5 KUKA_ZEROS "00000000", "GetRefinedTcpFrame(5,1,11,12,13,14,15,16)" },
    { "SetRefinedFlangeFrame", true, 0, [] { return Joints(Writer(KukaWire::SetRefinedFlangeFrame).I32(5).I32(1)); },
      KUKA_OK KUKA_CAL5 KUKA_FRAME, "SetRefinedFlangeFrame(5,1,11,12,13,14,15,16)" },
    { "SetRefinedFlangeFrameFails", false, 0,
      [] { return Joints(Writer(KukaWire::SetRefinedFlangeFrame).I32(5).I32(1)); },
      KUKA_NOT_AVAILABLE KUKA_CAL5 KUKA_ZEROS, "SetRefinedFlangeFrame(5,1,11,12,13,14,15,16)" },
    { "GetDeflectionData", true, 0, [] { return Joints(Writer(KukaWire::GetDeflectionData).I32(5).I32(1)); },
      KUKA_OK KUKA_CAL5 KUKA_FRAME "05000000", "GetDeflectionData(5,1,11,12,13,14,15,16)" },
    { "GetDeflectionDataFails", false, 0, [] { return Joints(Writer(KukaWire::GetDeflectionData).I32(5).I32(1)); },
      KUKA_NOT_AVAILABLE KUKA_CAL5 KUKA_ZEROS "00000000", "GetDeflectionData(5,1,11,12,13,14,15,16)" },
};

class KukaRequests : public KukaRobotFixture, public ::testing::WithParamInterface<Case>
{};

// Sends one request of the table, compares the acknowledgement byte for byte, and checks that
// exactly the expected service was called, or none.
TEST_P(KukaRequests, CallTheServiceAndAcknowledge)
{
    const Case& c = GetParam();
    robIf.ok = c.ok;
    robIf.refineResult = c.refineResult;
    Connect();
    const Writer request = c.request();
    const std::vector<std::uint8_t> bytes = request.Bytes();
    // A request starts with its kind as two bytes, low byte first: 34 12 would give 0x1234. The
    // acknowledgement has the same kind with kAck set, so the table need not state it.
    const auto kind = std::uint16_t(bytes[0] | bytes[1] << 8);
    EXPECT_EQ(Ack(request, std::uint16_t(KukaWire::kAck | kind)), QByteArray(c.ack));
    // An empty string starts with its terminating zero, so this is false for requests that must
    // reach no service.
    if (*c.call)
        EXPECT_EQ(robIf.calls, std::vector<std::string>{ c.call });
    else
        EXPECT_TRUE(robIf.calls.empty());
    // A failure's code went with its own acknowledgement only.
    EXPECT_EQ(Ack(Writer(KukaWire::DefaultAction), KukaWire::kAck | KukaWire::DefaultAction), QByteArray(KUKA_OK));
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachEvent, KukaRequests, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

using KukaRobotTest = KukaRobotFixture;

// Neither message is answered, so the test cannot wait on them directly; it sends both and then
// uses a request that is acknowledged as a barrier.
TEST_F(KukaRobotTest, UpdatesAndJointRangesAreTakenWithoutAcknowledgement)
{
    Connect();
    Writer full(KukaWire::FullPositionUpdate);
    for (double v : { 1, 2, 3, 4, 5, 6, 100, 200, 300, 10, 20, 30 })
        full.F64(v);
    // Twelve doubles (joints, then pose) are followed by the status 2, the turn 3 and the
    // motion-complete flag.
    ASSERT_TRUE(controller.SendBytes(full.I32(2).I32(3).Flag(true).Bytes()));
    Writer ranges(KukaWire::JointRangeInfo);
    // Odd places are negative and even ones positive, which makes seven pairs of minimum and
    // maximum: (-1, 2), (-3, 4) up to (-13, 14).
    for (int i = 1; i <= 14; ++i)
        ranges.F64(i % 2 ? -i : i);
    ASSERT_TRUE(controller.SendBytes(ranges.Bytes()));
    // Frames are served in order: once the default action is acknowledged, both were taken.
    ASSERT_TRUE(controller.Ping(5s));
    // The position update calls no service; it shows only in the state the driver keeps.
    EXPECT_EQ(robIf.calls, std::vector<std::string>{ "SetJointRanges(-1,2,-3,4,-5,6,-7,8,-9,10,-11,12,-13,14)" });
    const KukaReportedState state = robot->LastReported();
    EXPECT_EQ(std::vector<double>(std::begin(state.joints), std::end(state.joints)),
              (std::vector<double>{ 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(std::vector<double>(std::begin(state.pose), std::end(state.pose)),
              (std::vector<double>{ 100, 200, 300, 10, 20, 30 }));
    EXPECT_EQ(state.status, 2);
    EXPECT_EQ(state.turn, 3);
    EXPECT_TRUE(state.motionComplete);
}

// A refused request still gets an acknowledgement, but the failed completion travels ahead of it,
// so the controller program already knows the outcome when the acknowledgement releases it.
TEST_F(KukaRobotTest, AMeasurementThatCannotBeRequestedFailsBeforeItsAcknowledgement)
{
    Connect();
    robIf.ok = false;
    const auto refused = controller.AddCalibrationPoint(5, 1, 1, {}, {});
    ASSERT_TRUE(refused.answered) << controller.LastError();
    // Status -1 is the failed completion seen before the acknowledgement, whose own code stays 0
    // here. A busy refusal differs: it also carries kNotAvailable.
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.errorCode, 0);

    robIf.ok = true;
    const auto accepted = controller.AddCalibrationPoint(5, 1, 2, {}, {});
    // Status 0 means acknowledged with the measurement still open; 1 comes only with the
    // successful completion.
    EXPECT_EQ(accepted.status, 0);
    // The measurement's end comes from the user-interface thread later.
    robot->CalibrationMeasurementComplete(true);
    EXPECT_EQ(controller.WaitMeasurement(5s).status, 1);
}

// One measurement at a time: a point asked for while one is in flight is refused as busy (a failed completion
// ahead of an acknowledgement that carries the failure code) and never reaches the measuring host.
TEST_F(KukaRobotTest, APointAskedForWhileAMeasurementIsInFlightIsRefusedAsBusy)
{
    Connect();
    // Nothing completes this point yet, so it stays in flight and blocks the requests that follow.
    EXPECT_EQ(controller.AddCalibrationPoint(5, 1, 1, {}, {}).status, 0);
    const auto busy = controller.AddCalibrationPoint(5, 1, 2, {}, {});
    ASSERT_TRUE(busy.answered) << controller.LastError();
    EXPECT_EQ(busy.status, -1);
    EXPECT_EQ(busy.errorCode, RobInterface::kNotAvailable);
    // Checking a target point is also a measurement, so it meets the same refusal as adding a
    // calibration point.
    EXPECT_EQ(Ack(Joints(Pose(Writer(KukaWire::CheckTargetPoint).I32(5).I32(1).I32(3))).I32(0),
                  KukaWire::kAck | KukaWire::CheckTargetPoint),
              QByteArray(KUKA_NOT_AVAILABLE));
    EXPECT_EQ(controller.WaitMeasurement(5s).status, -1) << "the refused check point's completion";
    // Still the first point's request only: both refusals were decided in the driver.
    EXPECT_EQ(MeasurementRequests(), 1);

    // The host answers: the robot interface no longer awaits it, then the completion reaches the driver.
    robIf.measurementPending = false;
    // The pending flag must be cleared before this call, in the order the host's answer has in the
    // program; the next point is taken only when nothing is pending any more.
    robot->CalibrationMeasurementComplete(true);
    EXPECT_EQ(controller.WaitMeasurement(5s).status, 1);
    EXPECT_EQ(controller.AddCalibrationPoint(5, 1, 2, {}, {}).status, 0) << "taken once the first one completed";
    EXPECT_EQ(MeasurementRequests(), 2);

    // A request given up without an answer (as opening, closing or clearing a calibration do) frees the next point.
    robIf.ClearPendingRequest();
    EXPECT_EQ(controller.AddCalibrationPoint(5, 1, 3, {}, {}).status, 0) << "taken once the request was given up";
    EXPECT_EQ(MeasurementRequests(), 3);
}

// Thousands of points written without reading an answer: the flood costs the flooder only. One measurement is
// asked for, and once the flooder is gone the next controller is served at once, its first point included.
TEST_F(KukaRobotTest, AFloodOfPointsAsksForOneMeasurementAndTheNextControllerIsServed)
{
    Connect();
    std::vector<std::uint8_t> flood;
    for (int point = 1; point <= 2000; ++point) {
        // Each point carries 112 bytes of arguments: four integers and twelve doubles.
        const auto frame = Joints(Pose(Writer(KukaWire::AddCalibrationPoint).I32(5).I32(1).I32(point))).I32(0).Bytes();
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(controller.SendBytes(flood));
    controller.Close();
    // The wait keeps the event loop running. The message is posted when the closed link is
    // noticed, which may come after a long backlog, hence the 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.PostedMessages().empty(); }, 20000))
        << "the flooder's link was never seen closed";
    EXPECT_EQ(MeasurementRequests(), 1);

    kukasim::KukaSession next{ "127.0.0.1", robot->Core().ListeningPort(), 5000ms };
    ASSERT_TRUE(next.Connect(2s)) << next.LastError();
    EXPECT_TRUE(next.Ping(5s)) << next.LastError();
    EXPECT_EQ(next.AddCalibrationPoint(5, 1, 1, {}, {}).status, 0) << "the flooder's measurement was given up";
    // One request from the whole flood and one from the new controller.
    EXPECT_EQ(MeasurementRequests(), 2);
}

TEST_F(KukaRobotTest, WithTheSimulationSwitchEveryRequestedPointCompletesAfterItsAcknowledgement)
{
    // With this switch no host is needed: the test never reports a completion itself, yet one
    // arrives.
    SetDevFlagCommandLine({ QStringLiteral("-DEV:ZK_SIM") });
    Connect();
    EXPECT_EQ(controller.AddCalibrationPoint(5, 1, 1, {}, {}).status, 0);
    EXPECT_EQ(controller.WaitMeasurement(5s).status, 1);
}

TEST_F(KukaRobotTest, ConnectWaitsForLifeOnceAndThenReturnsAtOnce)
{
    // The old entry must vanish: ConnectRobot replaces the list's content and does not append to
    // it.
    QStringList info{ QStringLiteral("left over") };
    Connect(info);
    EXPECT_EQ(info, QStringList{ QStringLiteral("KUKA robot connected") });
    EXPECT_TRUE(robot->CommunicationSeen());
    // A second connect does not wait: even a quitting application gets the link that was seen.
    services.quitting = true;
    QStringList again;
    EXPECT_TRUE(robot->ConnectRobot(again, false));
    EXPECT_EQ(again, QStringList{ QStringLiteral("KUKA robot connected") });
}

// No controller connects here, so only the quit can end the wait. Connect() is not used because it
// would bring the link up first.
TEST_F(KukaRobotTest, AQuitEndsTheWaitAndStopsTheComponent)
{
    services.quitting = true;
    QStringList info;
    EXPECT_FALSE(robot->ConnectRobot(info, false));
    EXPECT_EQ(info, QStringList{ QStringLiteral("KUKA robot connection aborted by user") });
    EXPECT_TRUE(robot->Core().AbortRcvThread());
}

TEST_F(KukaRobotTest, ADroppedControllerIsReportedAndServedAgain)
{
    Connect();
    controller.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.PostedMessages().empty(); }, 5000));
    // Exactly one message for one lost link, so the application is not told twice.
    EXPECT_EQ(services.PostedMessages(), std::vector<unsigned>{ kUwmRobotConnectionClosed });
    EXPECT_EQ(services.statusTexts, (QStringList{ QStringLiteral("Connection to KUKA robot activated"),
                                                  QStringLiteral("Connection to KUKA robot terminated") }));

    // The driver is not asked to connect again: it still listens on the same port and takes the
    // controller back by itself.
    ASSERT_TRUE(controller.Connect(2s));
    EXPECT_EQ(Ack(Writer(KukaWire::OpenCalibration).I32(5), KukaWire::kAck | KukaWire::OpenCalibration),
              QByteArray(KUKA_OK));
}

// The callbacks are static and reach the driver through pKuka, so a late callback can arrive after
// the driver is destroyed. The destructor must clear the pointer, and a callback that finds it
// null must do nothing.
TEST_F(KukaRobotTest, DisconnectAbortsTheProgramAndTheDestroyedDriverIsNoLongerCalled)
{
    Connect();
    EXPECT_EQ(KUKACallbacks::pKuka.load(), robot.get());
    EXPECT_TRUE(robot->DisconnectRobot());
    EXPECT_TRUE(controller.WaitForClose(5s));
    EXPECT_EQ(controller.LastError(), "the application aborted the program");

    robot.reset();
    EXPECT_EQ(KUKACallbacks::pKuka.load(), nullptr);
    KUKACallbacks::OnOpenCalibration(5);
    KUKACallbacks::OnConnectionStatusUpdate(false);
    EXPECT_TRUE(robIf.calls.empty());
    // This also covers the disconnect above: a link the application ends itself is not reported as
    // lost.
    EXPECT_TRUE(services.PostedMessages().empty());
}

TEST_F(KukaRobotTest, ErrorConditionIsLoggedWithItsCode)
{
    Connect();
    EXPECT_EQ(Ack(Writer(KukaWire::ErrorCondition).I32(4711), KukaWire::kAck | KukaWire::ErrorCondition),
              QByteArray(KUKA_OK));
    EXPECT_EQ(services.CountLogLines(QStringLiteral(" Error 4711")), 1);
    EXPECT_EQ(services.CountLogLines(QStringLiteral("OnErrorCondition:")), 1);
}

// The codes 0 to 199 all differ, yet they count as repeats of one line: the limit goes by the kind
// of message and not by its text. Logging is cut short, acknowledging is not.
TEST_F(KukaRobotTest, AFloodOfErrorConditionsLogsTheFirstFewAndEachIsAcknowledged)
{
    Connect();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Ack(Writer(KukaWire::ErrorCondition).I32(i), KukaWire::kAck | KukaWire::ErrorCondition),
                  QByteArray(KUKA_OK));
    EXPECT_EQ(services.CountLogLines(QStringLiteral("OnErrorCondition:")), RepeatedLines::kDefaultShown);
}

TEST_F(KukaRobotTest, StoredFormIsTheRobotPartAndVersionTwo)
{
    // The first byte is the part stored by the robot base, the second the KUKA driver's own
    // version. Both are read back from the settings file, so a changed layout shows here.
    EXPECT_EQ(TestBytes::StoreObject(*robot), TestBytes::Hex("02 02"));
    EXPECT_STREQ(robot->GetRuntimeClass()->m_lpszClassName, "KukaRobot");
}

} // namespace KukaTest

#undef KUKA_D0
#undef KUKA_D1
#undef KUKA_D2
#undef KUKA_D3
#undef KUKA_D10
#undef KUKA_D20
#undef KUKA_D30
#undef KUKA_FRAME
#undef KUKA_ZEROS
#undef KUKA_OK
#undef KUKA_NOT_AVAILABLE
#undef KUKA_CAL5
