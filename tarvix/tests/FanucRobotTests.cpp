// The FANUC driver on a bridge played by the test: each message type's service call and reply record, the
// outcomes of measurements and solves reaching the controller with a later reply (also when they arrive while a
// handler runs), the connection steps with their failures, and the stored form.
#include "CancellingProgress.h"
#include "FanucRobotTestSupport.h"
#include "RobotInterfaceTestSupport.h"

#include "qorcore/foundation/StopNow.h"
#include "testsupport/ArchiveBytes.h"
#include "tarvix/DResetFanucConnection.h"
#include "tools/fanucsim/FanucController.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <utility>
#include <thread>

using namespace FanucTest;
using namespace std::chrono_literals;

namespace {

// What earlier messages and completions left in the reply: every field distinct, so a field a handler should not
// touch shows when it does.
IQorFanucMsg PriorReply()
{
    IQorFanucMsg m;
    // Differs from the types the handler table sends, so the echo of the request's type shows as a
    // change.
    m.MsgType = 2;
    m.CalId = 77;
    m.ToolId = 66;
    // Small whole numbers are exact in a float, so the texts compared later do not differ by
    // rounding.
    for (int i = 0; i < 6; ++i) {
        m.PosData[i] = 90.0f + float(i);
        m.JointData[i] = 80.0f + float(i);
    }
    m.Velocity = 71;
    m.Acceleration = 72;
    m.JointVel = 73;
    m.JointAcc = 74;
    m.AtHome = 1;
    m.AtStart = 1;
    m.MsgCount = 41;
    m.ErrorCode = 55;
    m.Measurement = 7;
    m.Solution = 8;
    m.StatusOK = 1;
    m.RealVal1 = 9;
    m.RealVal2 = 10;
    m.RealVal3 = 11;
    m.RealVal4 = 12;
    m.IntVal1 = 13;
    m.IntVal2 = 14;
    // The text and its terminating zero must fit into ErrorStr, as strcpy does not check.
    std::strcpy(m.ErrorStr, "prior");
    return m;
}

// A request of the type with calibration 5, tool 1, the pose (100, 200, 300, 45, -90, 90), the joints 1..6 and the
// counter 1234; the case changes what it needs.
IQorFanucMsg Request(qint32 type)
{
    // What is not set below keeps the record's initial value. The failing tool data case counts on
    // that: its expected call shows a mass of 0 from RealVal1.
    IQorFanucMsg m;
    m.MsgType = type;
    m.MsgCount = 1234;
    m.CalId = 5;
    m.ToolId = 1;
    const float pose[6] = { 100, 200, 300, 45, -90, 90 };
    for (int i = 0; i < 6; ++i) {
        m.PosData[i] = pose[i];
        m.JointData[i] = float(i + 1);
    }
    return m;
}

// Fills the six PosData slots in the order given and attaches no meaning to them; the range
// messages use it for three minimum and maximum pairs.
void SetFrame(IQorFanucMsg& m, float x, float y, float z, float a, float b, float c)
{
    const float v[6] = { x, y, z, a, b, c };
    std::copy(v, v + 6, m.PosData);
}

// The stand-in's frame: translation (10, 20, 30), rotation about x 1, about y 2, about z 3; the reply orders the
// rotations A (about z), B (about y), C (about x).
void SetStandInFrame(IQorFanucMsg& m)
{
    SetFrame(m, 10, 20, 30, 3, 2, 1);
}

// One message and all that must follow from it. The expected reply starts as the prior reply, so a
// field that a row does not mention is required to come through unchanged.
struct HandlerCase
{
    const char* name;
    qint32 type;
    std::function<void(IQorFanucMsg&)> request; // changes to Request(type)
    bool ok;                                    // the stand-in's bool result
    int refineResult;
    std::function<void(IQorFanucMsg&)> reply; // changes to the prior reply besides ErrorCode 0 and the echoes
    const char* call;                         // the service call ("" for none)
    // Last and with a default, so that rows whose service does not throw can leave it out.
    bool throws = false;
};

// For rows that send the plain request, or whose reply changes nothing beyond the status and the
// echoes.
const auto kNothing = [](IQorFanucMsg&) {};

} // namespace

TEST_F(FanucRobotFixture, EachMessageTypeCallsItsServiceAndFillsItsReplyFields)
{
    // The expected calls are the texts the recording interface writes, with numbers in decimal:
    // the solve's mode word 0x211 appears as 529.
    const HandlerCase cases[] = {
        { "14 joint ranges: j1..j3 from the pose, j4..j6 from the joints, j7 from the two reals", 14,
          [](IQorFanucMsg& m) {
              // Counting from 1 to 14 across the pose, the joints and the two reals makes the
              // expected call read in order; a swapped pair would break the sequence.
              SetFrame(m, 1, 2, 3, 4, 5, 6);
              for (int i = 0; i < 6; ++i)
                  m.JointData[i] = float(7 + i);
              m.RealVal1 = 13;
              m.RealVal2 = 14;
          },
          true, 0, kNothing, "SetJointRanges(1,2,3,4,5,6,7,8,9,10,11,12,13,14)" },
        { "17 tool frame: frame, mass, centre of mass, inertia vector", 17, kNothing, true, 0,
          [](IQorFanucMsg& m) {
              m.CalId = 5;
              m.ToolId = 1;
              SetStandInFrame(m);
              m.RealVal1 = 1.5f;
              // Halves, quarters and eighths are exact in a float, so these values survive the
              // conversion from double.
              const float j[6] = { 4, 5, 6, 0.5f, 0.25f, 0.125f };
              std::copy(j, j + 6, m.JointData);
          },
          "GetToolFrame(5,1)" },
        { "17 tool frame fails: ids, -1002, and zeros in place of what the failed service left", 17, kNothing, false, 0,
          [](IQorFanucMsg& m) {
              // The ids are still echoed on failure, but the frame, the mass and the joint fields
              // must be zeroed, or the controller would read values from an earlier reply.
              m.ErrorCode = -1002;
              m.CalId = 5;
              m.ToolId = 1;
              SetFrame(m, 0, 0, 0, 0, 0, 0);
              m.RealVal1 = 0;
              std::fill(std::begin(m.JointData), std::end(m.JointData), 0.0f);
          },
          "GetToolFrame(5,1)" },
        { "22 open", 22, kNothing, true, 0, kNothing, "OpenCalibration(5)" },
        { "22 open whose service throws: the general failure, still one reply", 22, kNothing, true, 0,
          [](IQorFanucMsg& m) { m.ErrorCode = -1002; }, "OpenCalibration(5)", true },
        { "23 clear", 23, kNothing, true, 0, kNothing, "ClearCalibration(5)" },
        { "24 solve: mode word and base pose; solution status 0", 24, [](IQorFanucMsg& m) { m.IntVal1 = 0x211; }, true,
          0, [](IQorFanucMsg& m) { m.Solution = 0; }, "SolveCalibration(5,529,100,200,300,45,-90,90)" },
        { "25 close with its status", 25, [](IQorFanucMsg& m) { m.IntVal1 = -1; }, true, 0, kNothing,
          "CloseCalibration(5,-1)" },
        { "26 select", 26, kNothing, true, 0, kNothing, "SelectCalibration(5,1)" },
        { "26 select fails", 26, kNothing, false, 0, [](IQorFanucMsg& m) { m.ErrorCode = -1002; },
          "SelectCalibration(5,1)" },
        { "27 tool data: frame, mass from RealVal1, centre of mass and inertia from the joints", 27,
          [](IQorFanucMsg& m) {
              // The request's rotations reach the service in the order they stand, 1, 2, 3,
              // whereas the frames in replies come back as 3, 2, 1.
              SetFrame(m, 10, 20, 30, 1, 2, 3);
              m.RealVal1 = 1.5f;
              const float j[6] = { 4, 5, 6, 0.5f, 0.25f, 0.125f };
              std::copy(j, j + 6, m.JointData);
          },
          true, 0, kNothing, "AddToolData(5,1,10,20,30,1,2,3,1.5,4,5,6,0.5,0.25,0.125)" },
        { "27 tool data fails", 27, kNothing, false, 0, [](IQorFanucMsg& m) { m.ErrorCode = -1002; },
          "AddToolData(5,1,100,200,300,45,-90,90,0,1,2,3,4,5,6)" },
        { "28 calibration point: pose index from IntVal1; measurement status 0", 28,
          [](IQorFanucMsg& m) { m.IntVal1 = 3; }, true, 0, [](IQorFanucMsg& m) { m.Measurement = 0; },
          "RequestMeasurement(5,1,3,100,200,300,45,-90,90,1,2,3,4,5,6,0)" },
        { "28 calibration point not sent: status -1", 28, [](IQorFanucMsg& m) { m.IntVal1 = 3; }, false, 0,
          [](IQorFanucMsg& m) { m.Measurement = -1; },
          "RequestMeasurement(5,1,3,100,200,300,45,-90,90,1,2,3,4,5,6,0)" },
        { "31 check point: pose index 0", 31, [](IQorFanucMsg& m) { m.IntVal1 = 3; }, true, 0,
          [](IQorFanucMsg& m) { m.Measurement = 0; }, "RequestMeasurement(5,1,0,100,200,300,45,-90,90,1,2,3,4,5,6,0)" },
        { "30 base frame", 30, [](IQorFanucMsg& m) { m.ToolId = 9; }, true, 0,
          [](IQorFanucMsg& m) {
              // The request asks with tool 9, but the expected reply sets just the calibration, so
              // ToolId must stay at the prior 66.
              m.CalId = 5;
              SetStandInFrame(m);
          },
          "GetBaseFrame(5)" },
        { "30 base frame fails: calibration -1, zero frame", 30, kNothing, false, 0,
          [](IQorFanucMsg& m) {
              m.ErrorCode = -1002;
              // A failed base frame puts -1 in place of the calibration id, unlike types 32 to 34,
              // which keep the 5 when they fail.
              m.CalId = -1;
              SetFrame(m, 0, 0, 0, 0, 0, 0);
          },
          "GetBaseFrame(5)" },
        { "32 refined TCP frame with the moment polarity", 32, kNothing, true, 0,
          [](IQorFanucMsg& m) {
              m.CalId = 5;
              SetStandInFrame(m);
              m.IntVal1 = 5;
          },
          "GetRefinedTcpFrame(5,1,1,2,3,4,5,6)" },
        { "32 fails: calibration kept, zero frame, polarity 0", 32, kNothing, false, 0,
          [](IQorFanucMsg& m) {
              m.ErrorCode = -1002;
              m.CalId = 5;
              SetFrame(m, 0, 0, 0, 0, 0, 0);
              m.IntVal1 = 0;
          },
          "GetRefinedTcpFrame(5,1,1,2,3,4,5,6)" },
        { "33 refined flange frame: no polarity", 33, kNothing, true, 0,
          [](IQorFanucMsg& m) {
              m.CalId = 5;
              SetStandInFrame(m);
          },
          "SetRefinedFlangeFrame(5,1,1,2,3,4,5,6)" },
        { "33 fails", 33, kNothing, false, 0,
          [](IQorFanucMsg& m) {
              m.ErrorCode = -1002;
              m.CalId = 5;
              SetFrame(m, 0, 0, 0, 0, 0, 0);
          },
          "SetRefinedFlangeFrame(5,1,1,2,3,4,5,6)" },
        { "34 deflection data", 34, kNothing, true, 0,
          [](IQorFanucMsg& m) {
              m.CalId = 5;
              SetStandInFrame(m);
              m.IntVal1 = 5;
          },
          "GetDeflectionData(5,1,1,2,3,4,5,6)" },
        { "34 fails", 34, kNothing, false, 0,
          [](IQorFanucMsg& m) {
              m.ErrorCode = -1002;
              m.CalId = 5;
              SetFrame(m, 0, 0, 0, 0, 0, 0);
              m.IntVal1 = 0;
          },
          "GetDeflectionData(5,1,1,2,3,4,5,6)" },
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder gathers calls over the whole test, so it is emptied for the exact
        // comparison below.
        robIf.calls.clear();
        robIf.ok = c.ok;
        robIf.refineResult = c.refineResult;
        robIf.throwOnCall = c.throws;
        // The driver edits this record in place and sends it, so it must be refilled for each row;
        // otherwise the row before would leave its results in it.
        bridge->m_txRecord = PriorReply();
        IQorFanucMsg request = Request(c.type);
        c.request(request);

        const IQorFanucMsg sent = bridge->Deliver(request);

        IQorFanucMsg expected = PriorReply();
        // Status 0 goes in before the row's changes, so a failing row can overwrite it with -1002.
        // The echoes of type and counter go in after them, as they hold for every row.
        expected.ErrorCode = 0;
        c.reply(expected);
        expected.MsgType = c.type;
        expected.MsgCount = 1234;
        EXPECT_EQ(Describe(sent), Describe(expected));
        // Compares the complete list, so a second call to a service fails the test as much as a
        // missing one.
        EXPECT_EQ(robIf.calls,
                  std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.call });
    }
}

TEST_F(FanucRobotFixture, TypesWithoutAHandlerAnswerWithTheReplyUnchangedButStatusAndEchoes)
{
    // Includes 0, a negative type and 35, just past the highest type with a handler in the table
    // above.
    for (qint32 type : { 1, 2, 7, 9, 10, 13, 15, 18, 21, 35, 0, -1 }) {
        SCOPED_TRACE(type);
        bridge->m_txRecord = PriorReply();
        IQorFanucMsg request = Request(type);
        // A different counter for each type, for example 99 for type -1 and 135 for type 35, so an
        // echo left from the message before is noticed.
        request.MsgCount = 100 + type;
        const IQorFanucMsg sent = bridge->Deliver(request);
        IQorFanucMsg expected = PriorReply();
        expected.ErrorCode = 0;
        expected.MsgType = type;
        expected.MsgCount = 100 + type;
        EXPECT_EQ(Describe(sent), Describe(expected));
    }
    EXPECT_TRUE(robIf.calls.empty());
}

// This type builds its reply from the request rather than from the previous reply. The request and
// the prior record therefore carry different values in the fields that tell the two apart.
TEST_F(FanucRobotFixture, RefineAnswersWithTheWholeRequestWithItsOutcomeFieldsReplaced)
{
    struct Case
    {
        const char* name;
        int refineResult;
        std::vector<float> joints; // in the reply
    };
    // On success the reply holds the refined joints. With -1001 it repeats the start joints 1 to
    // 6, so the controller gets a usable set together with the error code.
    const Case cases[] = {
        { "solved: refined joints", 0, { 10, 20, 30, 45, 90, 60 } },
        { "no solution: the start joints, the result code", -1001, { 1, 2, 3, 4, 5, 6 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        robIf.calls.clear();
        robIf.refineResult = c.refineResult;
        bridge->m_txRecord = PriorReply();
        // Starts from the fully filled record instead of Request(), so that fields such as the
        // speeds and flags are not zero and their way into the reply can be seen.
        IQorFanucMsg request = PriorReply();
        request.MsgType = 29;
        request.MsgCount = 99;
        request.CalId = 5;
        request.ToolId = 1;
        SetFrame(request, 100, 200, 300, 45, -90, 90);
        for (int i = 0; i < 6; ++i)
            request.JointData[i] = float(i + 1);
        // 21 to 24 replace the 7, 8, 9 and 55 of the prior reply. If the driver answered from its
        // old record, those would come back instead.
        request.Measurement = 21;
        request.Solution = 22;
        request.RealVal1 = 23;
        request.ErrorCode = 24;
        std::strcpy(request.ErrorStr, "from the controller");

        const IQorFanucMsg sent = bridge->Deliver(request);

        // Three things may differ from the request: the error code (24 becomes 0 or -1001), the
        // joints and IntVal1 (13 becomes the polarity 5).
        IQorFanucMsg expected = request;
        expected.ErrorCode = c.refineResult;
        std::copy(c.joints.begin(), c.joints.end(), expected.JointData);
        expected.IntVal1 = 5;
        EXPECT_EQ(Describe(sent), Describe(expected));
        EXPECT_EQ(robIf.calls,
                  std::vector<std::string>{ "RefineTargetPoint(5,1,100,200,300,45,-90,90,[1,2,3,4,5,6])" });
    }
}

// A completion sends nothing by itself. It leaves its outcome with the driver, and the next
// message, whatever its type, brings it to the controller.
TEST_F(FanucRobotFixture, OutcomesReachTheControllerWithTheReplyToItsNextMessage)
{
    struct Case
    {
        const char* name;
        qint32 startType;
        std::function<void(FanucRobot&)> completion;
        std::function<void(IQorFanucMsg&)> started; // the status the start's reply carries
        std::function<void(IQorFanucMsg&)> ended;   // what the next reply carries
    };
    const Case cases[] = {
        { "measurement done", 28, [](FanucRobot& r) { r.CalibrationMeasurementComplete(true); },
          [](IQorFanucMsg& m) { m.Measurement = 0; }, [](IQorFanucMsg& m) { m.Measurement = 1; } },
        { "measurement failed", 31, [](FanucRobot& r) { r.CalibrationMeasurementComplete(false); },
          [](IQorFanucMsg& m) { m.Measurement = 0; }, [](IQorFanucMsg& m) { m.Measurement = -1; } },
        { "solved", 24, [](FanucRobot& r) { r.SolutionComplete(true, 0.25, 0.75); },
          [](IQorFanucMsg& m) { m.Solution = 0; },
          [](IQorFanucMsg& m) {
              // 0.25 and 0.75 are exact both as double and as float, so they can be compared after
              // the conversion.
              m.Solution = 1;
              m.RealVal1 = 0.25f;
              m.RealVal2 = 0.75f;
          } },
        { "solve failed", 24, [](FanucRobot& r) { r.SolutionComplete(false, 0.25, 0.75); },
          [](IQorFanucMsg& m) { m.Solution = 0; },
          [](IQorFanucMsg& m) {
              // The failed solve is also given 0.25 and 0.75, but the reply must show zeros, so
              // that no accuracy is reported for it.
              m.Solution = -1;
              m.RealVal1 = 0;
              m.RealVal2 = 0;
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->m_txRecord = PriorReply();
        const IQorFanucMsg start = bridge->Deliver(Request(c.startType));
        IQorFanucMsg expected = start;
        // 7 and 8 are the prior statuses. The start may set just the one it is about to 0: a
        // measurement leaves Solution at 8, and a solve leaves Measurement at 7.
        expected.Measurement = 7;
        expected.Solution = 8;
        c.started(expected);
        EXPECT_EQ(start.Measurement, expected.Measurement);
        EXPECT_EQ(start.Solution, expected.Solution);

        // Called between two messages, as when the work ends while the controller is waiting to
        // poll.
        c.completion(*robot);
        // Whatever the next message is: here one without a handler.
        IQorFanucMsg poll = Request(2);
        poll.MsgCount = 1235;
        const IQorFanucMsg next = bridge->Deliver(poll);
        // Apart from the outcome and the echoes, the second reply must equal the first. After a
        // solve, for example, Solution goes from 0 to 1 and RealVal1 from 9 to 0.25.
        expected = start;
        c.ended(expected);
        expected.MsgType = 2;
        expected.MsgCount = 1235;
        EXPECT_EQ(Describe(next), Describe(expected));
    }
}

namespace {

// A robot interface whose measurement request and solve start block until the test lets them go, so that the test
// can deliver a completion while the handler is inside the service, as the user-interface thread may.
class BlockingRobInterface : public AbbTest::RecordingRobInterface
{
public:
    using RecordingRobInterface::RecordingRobInterface;

    bool RequestMeasurement(int calId, int toolNo, int pointId, double x, double y, double z, double A, double B,
                            double C, double a1, double a2, double a3, double a4, double a5, double a6,
                            int tcpMode) override
    {
        // Records first and blocks afterwards, so the call is already in the list when the test
        // wakes up, while the driver is still waiting for the result.
        const bool sent = RecordingRobInterface::RequestMeasurement(calId, toolNo, pointId, x, y, z, A, B, C, a1, a2,
                                                                    a3, a4, a5, a6, tcpMode);
        Block();
        return sent;
    }
    void SolveCalibration(int calId, int mode, double x, double y, double z, double A, double B, double C) override
    {
        RecordingRobInterface::SolveCalibration(calId, mode, x, y, z, A, B, C);
        Block();
    }

    // Waits until a service blocks; false if none does in time (the test then fails rather than hangs).
    bool WaitUntilInService()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate also covers a service that blocked before this wait began; the
        // notification alone would then have been missed.
        return m_changed.wait_for(lock, 10s, [this] { return m_inService; });
    }
    // The flag stays set until Block takes it, so a release that comes before the service starts
    // to wait is not lost.
    void Release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // Announces that the service was entered, then waits for Release. The wait gives up the mutex
    // meanwhile, so the test thread can take it to set the flag, and the time limit keeps a failed
    // test from hanging.
    void Block()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_inService = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, 10s, [this] { return m_released; });
        // Both flags go back, so the next case can use the same object again.
        m_inService = false;
        m_released = false;
    }

    // Guards the two flags below, which the component's thread and the test thread share.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_inService = false;
    bool m_released = false;
};

} // namespace

TEST_F(FanucRobotFixture, ACompletionThatArrivesWhileItsRequestIsHandledReachesTheControllerNextTime)
{
    // Lives in the test body and is therefore destroyed before TearDown runs. The driver keeps
    // using it, which is why the test drops the driver itself at its end.
    BlockingRobInterface blocking(services);
    // The new driver is built before the fixture's old one is destroyed, and building it points
    // bridge at the new test bridge.
    robot = std::make_unique<FanucRobot>(&blocking, services, TestBridgeMaker());
    struct Case
    {
        const char* name;
        qint32 type;
        std::function<void(FanucRobot&)> completion;
        std::function<void(const IQorFanucMsg&)> started; // the request's own reply
        std::function<void(const IQorFanucMsg&)> ended;   // the reply to the next message
    };
    const Case cases[] = {
        { "type 28 writes status 0 once its request went out; the completion 1 that came meanwhile is not lost", 28,
          [](FanucRobot& r) { r.CalibrationMeasurementComplete(true); },
          [](const IQorFanucMsg& m) { EXPECT_EQ(m.Measurement, 0); },
          [](const IQorFanucMsg& m) { EXPECT_EQ(m.Measurement, 1); } },
        { "a solve that ends inside its own start", 24, [](FanucRobot& r) { r.SolutionComplete(true, 0.5, 2.0); },
          [](const IQorFanucMsg& m) { EXPECT_EQ(m.Solution, 0); },
          [](const IQorFanucMsg& m) {
              EXPECT_EQ(m.Solution, 1);
              EXPECT_EQ(m.RealVal1, 0.5f);
              EXPECT_EQ(m.RealVal2, 2.0f);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IQorFanucMsg sent;
        // The component's thread.
        std::thread component([&] { sent = bridge->Deliver(Request(c.type)); });
        // Checked with EXPECT and not ASSERT: an early return would destroy a thread that has not
        // been joined, and that ends the whole program.
        const bool inService = blocking.WaitUntilInService();
        EXPECT_TRUE(inService);
        // The user-interface thread: the completion must not wait for the handler, which holds no lock now.
        c.completion(*robot);
        blocking.Release();
        // The reply is written on the other thread, so it may be read only after the join.
        component.join();
        // The request's own reply still says 0, started, although the completion came before the
        // handler ended. The 1 must wait for the reply after it.
        c.started(sent);
        c.ended(bridge->Deliver(Request(2)));
        // And it stays for the replies after.
        c.ended(bridge->Deliver(Request(1)));
    }
    // Must come before the blocking interface goes out of scope.
    robot.reset();
}

// One thread polls 2000 times while this one keeps reporting solves. A status and its two values
// must travel together: Solution 1 beside RealVal2 0 would mean that a reply was sent halfway
// through an update.
TEST_F(FanucRobotFixture, EveryReplySentIsOneWholeRecordWhileCompletionsKeepComing)
{
    std::atomic<bool> done{ false };
    std::thread component([&] {
        for (int i = 0; i < 2000; ++i) {
            IQorFanucMsg poll = Request(2);
            poll.MsgCount = i;
            bridge->Deliver(poll);
        }
        // Set after the last poll, so completions keep coming for as long as replies are being
        // sent.
        done = true;
    });
    for (int i = 0; !done; ++i) {
        // Odd rounds report success and even ones failure, so neighbouring updates differ in all
        // three fields.
        if (i % 2)
            robot->SolutionComplete(true, 1.0, 2.0);
        else
            robot->SolutionComplete(false, 1.0, 2.0);
    }
    component.join();
    int mixed = 0;
    for (const IQorFanucMsg& m : bridge->Sent()) {
        const bool solved = m.Solution == 1 && m.RealVal1 == 1.0f && m.RealVal2 == 2.0f;
        const bool failed = m.Solution == -1 && m.RealVal1 == 0.0f && m.RealVal2 == 0.0f;
        // Replies sent before the first completion carry the record's initial zeros. That is why
        // this test does not fill in a prior reply.
        const bool none = m.Solution == 0 && m.RealVal1 == 0.0f && m.RealVal2 == 0.0f;
        if (!solved && !failed && !none)
            ++mixed;
    }
    EXPECT_EQ(mixed, 0);
    // One reply for each message: the completions must not send any of their own.
    EXPECT_EQ(bridge->Sent().size(), 2000u);
}

TEST_F(FanucRobotFixture, EventsSetTheConnectedFlagTheStatusTextAndTheLog)
{
    // The events are raised straight on the driver's handler, as the component would do it. Being
    // in the middle of connecting does not count as connected.
    bridge->sink->Connecting();
    EXPECT_FALSE(robot->IsConnected());
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Attempting to connect to FANUC robot"));
    bridge->sink->Connect();
    EXPECT_TRUE(robot->IsConnected());
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Connection to FANUC robot activated"));
    bridge->sink->Disconnect();
    EXPECT_FALSE(robot->IsConnected());
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Connection to FANUC robot terminated"));

    bridge->sink->AlarmEvent(QStringLiteral("SRVO-007 External emergency stops"));
    EXPECT_EQ(services.CountLogLines(QStringLiteral("FANUC Alarm Event")), 1);
    EXPECT_EQ(services.CountLogLines(QStringLiteral("SRVO-007 External emergency stops")), 1);
}

// A run of alarms or points is logged up to a limit, and the remainder is counted. The count is
// written once something else ends the run.
TEST_F(FanucRobotFixture, FloodsOfAlarmsAndPointsLogTheFirstFewAndACount)
{
    for (int i = 0; i < 500; ++i)
        bridge->sink->AlarmEvent(QStringLiteral("SRVO-050 Collision #%1.").arg(i));
    EXPECT_EQ(services.CountLogLines(QStringLiteral("FANUC Alarm Event")), 10);
    // The full stop closes the number, so a search for #10. does not match #100. to #109. as well.
    // Numbers start at 0, so #9. is the tenth and last one logged.
    EXPECT_EQ(services.CountLogLines(QStringLiteral("SRVO-050 Collision #9.")), 1);
    EXPECT_EQ(services.CountLogLines(QStringLiteral("SRVO-050 Collision #10.")), 0);
    // The next message ends the run of alarms: what was left out is counted in one line.
    IQorFanucMsg point = Request(28);
    bridge->Deliver(point);
    EXPECT_EQ(services.CountLogLines(QStringLiteral("FanucRobot: ... 490 more alarms")), 1);

    // With the point sent above this makes 100 in a row: 60 are logged, and 40 remain for the
    // closing count.
    for (int i = 1; i < 100; ++i) {
        point.IntVal1 = i;
        bridge->Deliver(point);
    }
    EXPECT_EQ(services.CountLogLines(QStringLiteral("Cal pt[")), 60);
    // Every point was still served.
    EXPECT_EQ(std::count_if(robIf.calls.begin(), robIf.calls.end(),
                            [](const std::string& c) { return c.rfind("RequestMeasurement(", 0) == 0; }),
              100);
    // Losing the connection ends the run of points just as another kind of message would.
    bridge->sink->Disconnect();
    EXPECT_EQ(services.CountLogLines(QStringLiteral("FanucRobot: ... 40 more calibration points")), 1);
}

TEST_F(FanucRobotFixture, StoredFormIsTheBaseVersionThenVersionZero)
{
    // The base's version byte 2, then this driver's 0; on loading the second byte is read whatever it is.
    EXPECT_EQ(TestBytes::StoreObject(*robot).toHex(), QByteArray("0200"));
    EXPECT_TRUE(TestBytes::LoadObject(TestBytes::Hex("02 07"), *robot));
}

// ---- connecting ----

namespace {

// Presses the named button of the robot list once it is shown modally.
void PressInRobotList(const QString& button)
{
    // Has to be called before ConnectRobot, which blocks while the list is open. The press is
    // queued and runs inside the list's own event loop.
    QTimer::singleShot(0, [button] {
        auto* dialog = qobject_cast<DResetFanucConnection*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == button)
                b->click();
    });
}

} // namespace

TEST_F(FanucRobotFixture, ConnectingWithoutARobotFailsAndLeavesTheProfileAlone)
{
    // The list shows the robots, and Browse leaves path and name empty; the component does not choose one.
    bridge->robots = { { "p/arm", "arm", "10.0.0.9" } };
    PressInRobotList(QStringLiteral("Browse"));
    QStringList info;
    EXPECT_FALSE(robot->ConnectRobot(info, true));
    EXPECT_EQ(info, QStringList{ QStringLiteral("FANUC robot connection attempt failed") });
    // The bar with nothing on either side means that path and name were both empty.
    EXPECT_EQ(bridge->connects, std::vector<QString>{ QStringLiteral("|") });
    EXPECT_EQ(bridge->zeroes, 1);
    // A failed attempt must not store an empty robot, since the next connect without the list
    // takes its robot from here.
    EXPECT_FALSE(Profile()->contains(QStringLiteral("Robot Path")));
    EXPECT_FALSE(Profile()->contains(QStringLiteral("Robot Name")));
}

TEST_F(FanucRobotFixture, CancelInTheWaitDisconnectsTheBridge)
{
    // Each call opens the settings for one statement; the temporary object writes the value out
    // when it is destroyed.
    Profile()->setValue(QStringLiteral("Robot Path"), QStringLiteral("p/arm"));
    Profile()->setValue(QStringLiteral("Robot Name"), QStringLiteral("arm"));
    // The bridge reports that it is connecting and gets no further, which keeps the driver in its
    // wait until it is cancelled.
    bridge->onConnect = [this](QString&, QString&) { bridge->connecting = true; };
    QStringList info;
    {
        CancellingFactory cancelling;
        EXPECT_FALSE(robot->ConnectRobot(info, false));
    }
    // This flag is global. Left set, it would carry the cancel over into later tests.
    StopNow = 0;
    EXPECT_EQ(info, QStringList{ QStringLiteral("FANUC robot connection aborted by user") });
    EXPECT_EQ(bridge->connects, std::vector<QString>{ QStringLiteral("p/arm|arm") });
    // The attempt was still pending on the bridge, so giving up has to end it there too.
    EXPECT_EQ(bridge->disconnects, 1);
}

TEST_F(FanucRobotFixture, AQuitEndsTheWait)
{
    Profile()->setValue(QStringLiteral("Robot Path"), QStringLiteral("p/arm"));
    Profile()->setValue(QStringLiteral("Robot Name"), QStringLiteral("arm"));
    bridge->onConnect = [this](QString&, QString&) { bridge->connecting = true; };
    // Queued now and run by the event loop while the driver waits, so this also shows that the
    // wait keeps handling events.
    QTimer::singleShot(0, [this] { services.RequestQuit(); });
    QStringList info;
    EXPECT_FALSE(robot->ConnectRobot(info, false));
    // A quit is reported as a failed attempt, not as the user's abort.
    EXPECT_EQ(info, QStringList{ QStringLiteral("FANUC robot connection attempt failed") });
    EXPECT_EQ(bridge->disconnects, 1);
}

TEST_F(FanucRobotFixture, AnEmptyChoiceFallsBackOnTheStoredRobotAndAConnectionIsKept)
{
    Profile()->setValue(QStringLiteral("Robot Path"), QStringLiteral("p/arm"));
    Profile()->setValue(QStringLiteral("Robot Name"), QStringLiteral("arm"));
    // The component connects at once to a named robot and calls it as it likes; it ignores empty texts.
    bridge->onConnect = [this](QString& path, QString& name) {
        // For the first attempt, with empty texts, the bridge stays neither connecting nor
        // connected, which makes the driver try the stored robot.
        if (path.isEmpty() || name.isEmpty())
            return;
        // The texts are references, so the component's own spelling reaches the driver. The
        // profile must then hold ARM-1 in place of arm, with the path unchanged.
        name = QStringLiteral("ARM-1");
        bridge->connected = true;
    };
    PressInRobotList(QStringLiteral("Browse"));
    QStringList info;
    EXPECT_TRUE(robot->ConnectRobot(info, true));
    EXPECT_TRUE(info.isEmpty());
    EXPECT_EQ(bridge->connects, (std::vector<QString>{ QStringLiteral("|"), QStringLiteral("p/arm|arm") }));
    EXPECT_EQ(Profile()->value(QStringLiteral("Robot Path")).toString(), QStringLiteral("p/arm"));
    EXPECT_EQ(Profile()->value(QStringLiteral("Robot Name")).toString(), QStringLiteral("ARM-1"));

    // Connected (or connecting): a second connect changes nothing.
    EXPECT_TRUE(robot->ConnectRobot(info, true));
    // Still the two attempts from before: the repeated call returned true without going to the
    // bridge.
    EXPECT_EQ(bridge->connects.size(), 2u);
    EXPECT_TRUE(robot->DisconnectRobot());
    EXPECT_EQ(bridge->disconnects, 1);
}

// ---- over the real bridge ----

TEST_F(FanucRobotFixture, ARobotChosenInTheListIsConnectedThroughTheBridgeAndServed)
{
    // Port 0 lets the system pick a free port; Port() then tells which one it was.
    fanucsim::FanucController controller;
    ASSERT_TRUE(controller.Listen("127.0.0.1", 0)) << controller.LastError();
    {
        // The component's robot list lives in the profile: another bridge's entry is this one's too.
        IOrlith* other = IOrlith::CreateInstance();
        QString name = QStringLiteral("cell-7");
        QString address = QStringLiteral("127.0.0.1:%1").arg(controller.Port());
        other->AddRealRobot(name, address);
        // The entry must outlive the bridge that added it, because the driver's bridge is created
        // after this one is gone.
        IOrlith::Destroy(other);
    }
    // Without a bridge maker the driver uses the real bridge. The fixture's test bridge goes with
    // the driver replaced here, so the bridge pointer must not be used below.
    robot = std::make_unique<FanucRobot>(&robIf, services);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<DResetFanucConnection*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Picks the row by the name in its first column, since the list's order is not a given,
        // and then calls the handler of the select button directly.
        QTableWidget& list = *dialog->RobotList();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.item(row, 0)->text() == QStringLiteral("cell-7"))
                list.selectRow(row);
        dialog->OnBnClickedSelectRobot();
    });
    QStringList info;
    ASSERT_TRUE(robot->ConnectRobot(info, true)) << info.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(robot->IsConnected());
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Connection to FANUC robot activated"));
    EXPECT_EQ(Profile()->value(QStringLiteral("Robot Name")).toString(), QStringLiteral("cell-7"));
    EXPECT_EQ(Profile()->value(QStringLiteral("Robot Path")).toString(),
              QStringLiteral("127.0.0.1:%1").arg(controller.Port()));

    // The handler runs on the component's thread while this one waits for the reply.
    ASSERT_TRUE(controller.Connect(5s)) << controller.LastError();
    const controllersim::Reply opened = controller.OpenCalibration(5);
    EXPECT_TRUE(opened.answered) << controller.LastError();
    EXPECT_EQ(opened.errorCode, 0);
    // Reading the calls here is in order because the reply has arrived, and the driver replies
    // after its service call.
    EXPECT_EQ(robIf.calls, std::vector<std::string>{ "OpenCalibration(5)" });

    // An alarm is logged on the component's thread; the next reply comes after it.
    ASSERT_TRUE(controller.SendAlarm("SRVO-001 Operator panel E-stop"));
    EXPECT_TRUE(controller.OpenCalibration(6).answered);
    EXPECT_EQ(services.CountLogLines(QStringLiteral("FANUC Alarm Event")), 1);
    EXPECT_EQ(services.CountLogLines(QStringLiteral("SRVO-001 Operator panel E-stop")), 1);

    EXPECT_TRUE(robot->DisconnectRobot());
    EXPECT_FALSE(robot->IsConnected());
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Connection to FANUC robot terminated"));
}

// ---- over a real robot interface ----

namespace {

// The driver on a bridge played by the test, in front of a robot interface on a calibration map of the test's own.
class FanucOnRobInterface : public RobInterfaceFixture
{
protected:
    void SetUp() override
    {
        // Runs first, since the interface and the services handed to the driver come from the base
        // fixture.
        RobInterfaceFixture::SetUp();
        robot = std::make_unique<FanucRobot>(
            ri, services,
            FanucRobot::BridgeMaker{ [this] { return bridge = new TestBridge; },
                                     [](IOrlith* instance) { delete static_cast<TestBridge*>(instance); } });
    }
    void TearDown() override
    {
        // The driver goes before the base fixture takes down the interface it points to.
        robot.reset();
        RobInterfaceFixture::TearDown();
    }

    // The encoder limits of the joints that can move, in segment order. Fixed segments are
    // skipped, so the list lines up with j1, j2 and so on.
    std::vector<std::pair<double, double>> Limits()
    {
        std::vector<std::pair<double, double>> limits;
        for (int i = 0; i < model().GetSegmentCount(); ++i) {
            const JointVariable& joint = model().GetSegment(i).JointVar;
            if (joint.IsVariable())
                limits.emplace_back(joint.encoderLimitMin, joint.encoderLimitMax);
        }
        return limits;
    }

    TestBridge* bridge = nullptr; // owned by the driver
    std::unique_ptr<FanucRobot> robot;
};

} // namespace

TEST_F(FanucOnRobInterface, ARangeMessageWithABadPairIsAnsweredWithTheFailureCodeAndChangesNoLimit)
{
    IQorFanucMsg ranges = Request(14);
    // The numbers are minimum and maximum pairs here, not a pose: j1 to j3 fill PosData, and j4 to
    // j6 fill JointData.
    SetFrame(ranges, -10, 10, -20, 20, -30, 30);
    const float joints[6] = { -40, 40, -50, 50, -60, 60 };
    std::copy(joints, joints + 6, ranges.JointData);
    const auto before = Limits();
    ASSERT_EQ(before.size(), 6u);

    // j3's maximum is not a number; then j5 runs from 50 down to -50.
    IQorFanucMsg bad = ranges;
    // Index 5 is the second value of the third pair. A comparison with NaN is false, so a plain
    // test for minimum above maximum would let it through.
    bad.PosData[5] = std::numeric_limits<float>::quiet_NaN();
    IQorFanucMsg inverted = ranges;
    // Indexes 2 and 3 are the second pair of the joints, that is j5.
    std::swap(inverted.JointData[2], inverted.JointData[3]);
    for (const IQorFanucMsg& message : { bad, inverted }) {
        const IQorFanucMsg reply = bridge->Deliver(message);
        EXPECT_EQ(reply.ErrorCode, RobInterface::kNotAvailable);
        EXPECT_EQ(reply.MsgType, 14);
        EXPECT_EQ(reply.MsgCount, 1234);
        // All or nothing: the good pairs for j1 and j2, which come before the bad one, must not be
        // applied either.
        EXPECT_EQ(Limits(), before);
    }

    // The next good message is taken and answered as before.
    EXPECT_EQ(bridge->Deliver(ranges).ErrorCode, 0);
    const std::vector<std::pair<double, double>> taken = { { -10, 10 }, { -20, 20 }, { -30, 30 },
                                                           { -40, 40 }, { -50, 50 }, { -60, 60 } };
    // Six pairs for the model's six moving joints; the two reals that would hold j7 are left as
    // they were.
    EXPECT_EQ(Limits(), taken);
}
