// Each step of the simulated FANUC controller as the application receives it through the bridge (type, and the
// fields the step fills), and each reply's fields as the step reports them back.
#include "orlith/IOrlith.h"
#include "tools/fanucsim/FanucController.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

using controllersim::Six;
using fanucsim::FanucController;
using namespace std::chrono_literals;

namespace {

// Keeps a copy of every request and answers each with the same canned reply, its type and count echoed.
class CannedReplies : public IQorFanucEvents
{
public:
    // Every canned number is one a float holds exactly, so the test can compare replies with plain
    // equality after they are widened to double. The calibration id 41 differs from the ids the
    // test sends (5 and 6), which shows whether a step reports the reply's id or its own argument.
    explicit CannedReplies(IOrlith*& bridge) : m_bridge(bridge)
    {
        m_canned.CalId = 41;
        m_canned.ErrorCode = -1002;
        m_canned.Measurement = -1;
        m_canned.Solution = 1;
        for (int i = 0; i < 6; ++i) {
            m_canned.PosData[i] = 100.0f + float(i);
            m_canned.JointData[i] = -20.0f - float(i);
        }
        m_canned.RealVal1 = 0.75f;
        m_canned.RealVal2 = 0.5f;
        m_canned.IntVal1 = -1;
    }

    void Connect() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_connected = true;
        m_changed.notify_all();
    }
    // The whole canned record is copied into the transmit record first, and only then are the type
    // and count set from the request. The other way round, the copy would overwrite them and the
    // controller would reject the reply as not being an echo.
    void PacketEvent() override
    {
        m_bridge->GetData();
        m_bridge->m_txRecord = m_canned;
        m_bridge->m_txRecord.MsgType = m_bridge->m_rxRecord.MsgType;
        m_bridge->m_txRecord.MsgCount = m_bridge->m_rxRecord.MsgCount;
        m_bridge->PutData();
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = m_bridge->m_rxRecord;
    }

    bool WaitConnected()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The flag makes the wait independent of timing: a Connect that came before this call is
        // seen at once, and a spurious wake-up goes back to waiting. After ten seconds the result
        // is false.
        return m_changed.wait_for(lock, 10s, [&] { return m_connected; });
    }
    // Returns a copy made under the lock that PacketEvent writes under, so the caller can read
    // several fields of one request without holding it.
    IQorFanucMsg Last()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_last;
    }

    IQorFanucMsg m_canned;

private:
    IOrlith*& m_bridge;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_connected = false;
    IQorFanucMsg m_last;
};

// Widens the record's floats to the doubles the session's interface uses. The conversion is exact,
// so whole numbers such as 1 to 6 compare equal to the Six that was passed in.
Six Values(const float (&values)[6])
{
    Six out{};
    for (std::size_t i = 0; i < 6; ++i)
        out[i] = double(values[i]);
    return out;
}

} // namespace

// One link carries all the steps in turn. After a step, app.Last() shows which fields the request
// filled, and the returned reply shows which canned fields the step picked out.
TEST(FanucSessionMessages, EachStepFillsItsFieldsAndReadsItsReply)
{
    FanucController controller;
    ASSERT_TRUE(controller.Listen("127.0.0.1", 0)) << controller.LastError();
    IOrlith* bridge = IOrlith::CreateInstance();
    CannedReplies app(bridge);
    bridge->SetEventHandler(&app);
    bridge->ZeroData();
    // Listening on port 0 takes any free port, so the path can only be built once Listen has
    // succeeded.
    QString path = QStringLiteral("127.0.0.1:%1").arg(controller.Port()), name = QStringLiteral("Cell");
    bridge->Connect(path, name);
    ASSERT_TRUE(controller.Connect(10s)) << controller.LastError();
    ASSERT_TRUE(app.WaitConnected());

    // The pose and the joints share no value, so a step that swapped the two arrays would fail the
    // comparison.
    const Six pose{1, 2, 3, 4, 5, 6}, joints{10, 20, 30, 40, 50, 60};
    const Six canned{100, 101, 102, 103, 104, 105}, cannedJoints{-20, -21, -22, -23, -24, -25};

    auto reply = controller.OpenCalibration(5);
    ASSERT_TRUE(reply.answered) << controller.LastError();
    EXPECT_EQ(app.Last().MsgType, 22);
    EXPECT_EQ(app.Last().CalId, 5);
    // An error code from the application still counts as an answer: answered is true and -1002 is
    // passed on.
    EXPECT_EQ(reply.errorCode, -1002);
    EXPECT_EQ(reply.calId, 41);
    EXPECT_EQ(controller.ClearCalibration(6).answered, true);
    EXPECT_EQ(app.Last().MsgType, 23);
    EXPECT_EQ(app.Last().CalId, 6);

    controller.AddToolData(5, 2, pose, 3.5, {7, 8, 9}, {11, 12, 13});
    IQorFanucMsg rx = app.Last();
    EXPECT_EQ(rx.MsgType, 27);
    EXPECT_EQ(rx.ToolId, 2);
    EXPECT_EQ(Values(rx.PosData), pose);
    EXPECT_EQ(rx.RealVal1, 3.5f);
    // The centre of mass and the inertia axis travel together in JointData: {7, 8, 9} fills the
    // first three places and {11, 12, 13} the last three.
    EXPECT_EQ(Values(rx.JointData), (Six{7, 8, 9, 11, 12, 13}));

    reply = controller.AddCalibrationPoint(5, 2, 9, pose, joints);
    rx = app.Last();
    EXPECT_EQ(rx.MsgType, 28);
    EXPECT_EQ(rx.IntVal1, 9);
    EXPECT_EQ(Values(rx.PosData), pose);
    EXPECT_EQ(Values(rx.JointData), joints);
    EXPECT_EQ(reply.status, -1);

    reply = controller.SolveCalibration(5, 0x0211, pose);
    rx = app.Last();
    EXPECT_EQ(rx.MsgType, 24);
    EXPECT_EQ(rx.IntVal1, 0x0211);
    EXPECT_EQ(Values(rx.PosData), pose);
    // The canned Measurement is -1 and Solution is 1, so 1 here shows that the solve reports
    // Solution, just as -1 above shows that adding a point reports Measurement.
    EXPECT_EQ(reply.status, 1);
    // The solve's own reply already said 1, yet the wait still sends at least one poll, which is
    // why the last request is of type 2.
    reply = controller.WaitSolution(10s);
    EXPECT_EQ(app.Last().MsgType, 2);
    EXPECT_EQ(reply.status, 1);
    EXPECT_EQ(reply.value1, 0.75);
    EXPECT_EQ(reply.value2, 0.5);

    controller.CloseCalibration(5, 3);
    EXPECT_EQ(app.Last().MsgType, 25);
    EXPECT_EQ(app.Last().IntVal1, 3);

    reply = controller.GetToolFrame(5, 2);
    EXPECT_EQ(app.Last().MsgType, 17);
    EXPECT_EQ(app.Last().ToolId, 2);
    EXPECT_EQ(reply.pose, canned);
    EXPECT_EQ(reply.value1, 0.75);
    // JointData is split the same way on the way back: -20 to -22 are the centre of mass, -23 to
    // -25 the axis.
    EXPECT_EQ(reply.centreOfMass, (controllersim::Three{-20, -21, -22}));
    EXPECT_EQ(reply.inertiaAxis, (controllersim::Three{-23, -24, -25}));

    reply = controller.GetRefinedTcpFrame(5, 2, joints);
    EXPECT_EQ(app.Last().MsgType, 32);
    EXPECT_EQ(Values(app.Last().JointData), joints);
    EXPECT_EQ(reply.pose, canned);
    EXPECT_EQ(reply.momentPolarity, -1);

    reply = controller.SetRefinedFlangeFrame(5, 2, joints);
    EXPECT_EQ(app.Last().MsgType, 33);
    EXPECT_EQ(Values(app.Last().JointData), joints);
    EXPECT_EQ(reply.pose, canned);

    reply = controller.RefineTargetPoint(5, 2, pose, joints);
    rx = app.Last();
    EXPECT_EQ(rx.MsgType, 29);
    EXPECT_EQ(Values(rx.PosData), pose);
    EXPECT_EQ(Values(rx.JointData), joints);
    EXPECT_EQ(reply.joints, cannedJoints);
    EXPECT_EQ(reply.errorCode, -1002);

    reply = controller.GetBaseFrame(5);
    EXPECT_EQ(app.Last().MsgType, 30);
    EXPECT_EQ(reply.pose, canned);
    EXPECT_FALSE(reply.text.empty());
    // Eleven steps besides the wait, and at least one poll inside it, make twelve requests or
    // more.
    EXPECT_GT(app.Last().MsgCount, 10); // every request carried the next count

    // The bridge was given the address of app, a local, so it is destroyed while app still exists.
    IOrlith::Destroy(bridge);
}

TEST(FanucSessionMessages, AReplyThatDoesNotEchoTheRequestIsNoAnswer)
{
    FanucController controller;
    ASSERT_TRUE(controller.Listen("127.0.0.1", 0)) << controller.LastError();
    IOrlith* bridge = IOrlith::CreateInstance();
    CannedReplies app(bridge);
    bridge->SetEventHandler(&app);
    QString path = QStringLiteral("127.0.0.1:%1").arg(controller.Port()), name;
    bridge->Connect(path, name);
    ASSERT_TRUE(controller.Connect(10s)) << controller.LastError();
    ASSERT_TRUE(app.WaitConnected());

    // Without a handler that answers, the component sends its reply record as it stands: zeros.
    bridge->SetEventHandler(nullptr);
    // The request is of type 22 and the record sent back has type 0, so the exchange is refused
    // and the error names the type that came.
    const auto reply = controller.OpenCalibration(5);
    EXPECT_FALSE(reply.answered);
    EXPECT_NE(controller.LastError().find("echoes type 0"), std::string::npos) << controller.LastError();
    IOrlith::Destroy(bridge);
}
