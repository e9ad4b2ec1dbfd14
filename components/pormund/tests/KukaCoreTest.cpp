// The KUKA link component against a simulated controller over loopback: the frames on the wire, the events and
// their arguments, the acknowledgements' error code, the completions, and the connection's life.
#include "components/pormund/KukaCore.h"
#include "components/pormund/KukaWire.h"
#include "testsupport/NetworkSettingsSandbox.h"
#include "tools/kukasim/KukaSession.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace KukaCoreInterface;
using namespace std::chrono_literals;

namespace {

// Gives lowercase digits with one space between bytes, so expected texts must be written in the
// same form.
QByteArray Hex(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(' ');
}

// Spaces in the text are skipped by fromHex, so they can group the fields of a frame freely.
std::vector<std::uint8_t> FromHex(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

// What the receive thread reported, for the test thread to wait on.
class Recorder
{
public:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(std::move(line));
        m_changed.notify_all();
    }
    // Waits for a total since the recorder was made, not for new lines, so lines that came before
    // the call count. False after five seconds without reaching it.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, 5s, [&] { return m_lines.size() >= count; });
    }
    // Returns a copy taken under the lock, so a test can compare it while the receive thread goes
    // on adding lines.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// Whole numbers come out without a decimal point, so 0.0 gives "0" and 7 gives "7" in the recorded
// lines.
std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

TEST(KukaWireTest, FramesAreLittleEndianWithTheirPayloadLength)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        const char* hex;
    };
    // The expected bytes are written out by hand, so a mistake shared by Writer and Reader cannot
    // hide. In the third case the length is 1 + 2 * 8 = 17, or 0x11, and 0.5 ends in e0 3f because
    // its high byte goes last.
    const Case cases[] = {
        { KukaWire::Writer(KukaWire::OpenCalibration).I32(5).Bytes(), "09 00 04 00 05 00 00 00" },
        { KukaWire::Writer(KukaWire::kAck | KukaWire::SelectCalibration).I32(-1002).Bytes(),
          "8d 00 04 00 16 fc ff ff" },
        { KukaWire::Writer(KukaWire::SolutionComplete).Flag(true).F64(0.5).F64(-2.0).Bytes(),
          "a1 00 11 00 01 00 00 00 00 00 00 e0 3f 00 00 00 00 00 00 00 c0" },
        { KukaWire::Writer(KukaWire::DefaultAction).Bytes(), "08 00 00 00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.bytes), QByteArray(c.hex));
}

TEST(KukaWireTest, DecoderCutsFramesAcrossPiecesAndRefusesWrongHeaders)
{
    // A close-calibration request (calId 7, status 1) sent in three pieces, then a default action.
    const std::vector<std::uint8_t> stream = FromHex("0c000800 07000000 01000000 08000000");
    KukaWire::Decoder decoder;
    std::vector<std::pair<int, std::vector<std::int32_t>>> frames;
    const auto collect = [&](const KukaWire::Frame& f) {
        KukaWire::Reader r(f);
        std::vector<std::int32_t> values;
        // Both frames of the stream carry nothing but int32 fields, so the size divided by four is
        // their number: 2 for the first, 0 for the second.
        for (int i = 0; i < f.size / 4; ++i)
            values.push_back(r.I32());
        frames.emplace_back(f.kind, values);
        return true;
    };
    // The 16 bytes are cut at 3 and 9: the first piece ends inside the header, the second brings
    // the last header byte and five payload bytes, and the third holds the other three payload
    // bytes and the whole second frame.
    for (std::size_t at : { std::size_t(0), std::size_t(3), std::size_t(9) }) {
        const std::size_t end = at == 9 ? stream.size() : (at == 0 ? 3 : 9);
        ASSERT_TRUE(decoder.Feed(stream.data() + at, end - at, collect));
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, 0x0c);
    EXPECT_EQ(frames[0].second, (std::vector<std::int32_t>{ 7, 1 }));
    EXPECT_EQ(frames[1].first, 0x08);

    // An unknown kind, a length that is not the kind's, and a length far beyond any frame: each fails on its
    // header, before a payload byte is taken.
    for (const char* bad : { "7f000000", "09000800 0500000000000000", "0900ffff" }) {
        KukaWire::Decoder d;
        const std::vector<std::uint8_t> bytes = FromHex(bad);
        int seen = 0;
        // Two of the inputs end with their header, so Feed has to report the failure even when no
        // byte is left to read. The callback counts a frame and then returns true, so a false
        // result can only come from the decoder.
        EXPECT_FALSE(d.Feed(bytes.data(), bytes.size(), [&](const KukaWire::Frame&) { return ++seen, true; })) << bad;
        EXPECT_EQ(seen, 0) << bad;
        EXPECT_TRUE(d.Failed());
    }
}

// Joins a component and a simulated controller over loopback, with one recorder for what the
// component's handlers report. Handlers run on the receive thread and capture the fixture, so the
// component must be gone before the recorder is.
class KukaCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_network.IsValid());
        MakeCore();
    }
    // Kept apart from SetUp so that a test can replace its component; the connection handler
    // belongs to one component and has to be added again for each.
    void MakeCore()
    {
        core = std::make_unique<KukaCore>();
        core->ConnectionStatusCallback += [this](bool connected) { events.Add(connected ? "up" : "down"); };
    }
    void TearDown() override
    {
        // The component is reset here by hand because events is declared after core and would
        // otherwise be destroyed first, while a handler could still add to it.
        controller.Close();
        core.reset();
    }
    static void SetNetworkSetting(const QString& key, const QVariant& value)
    {
        NetworkSettingsSandbox::Set(key, value);
    }

    // Listens and connects the controller; the link is up once the component reported it.
    void Connect()
    {
        core->ConnectAndListen();
        ASSERT_NE(core->ListeningPort(), 0);
        controller.SetPort(core->ListeningPort());
        // The count is taken before connecting, as "up" may be recorded before Connect returns.
        // Counting from it also lets the helper work when the recorder already holds lines.
        const std::size_t before = events.Lines().size();
        ASSERT_TRUE(controller.Connect(2s)) << controller.LastError();
        ASSERT_TRUE(events.WaitFor(before + 1));
    }

    NetworkSettingsSandbox m_network;
    std::unique_ptr<KukaCore> core;
    Recorder events;
    kukasim::KukaSession controller{ "127.0.0.1", 0, 5000ms };
};

TEST_F(KukaCoreTest, RequestsRaiseTheirEventsAndAcknowledgementsCarryTheErrorCodeOnce)
{
    core->PositionUpdateCallback += [this](double x, double, double, double, double, double, qint32, qint32, bool) {
        events.Add("position " + Num(x));
    };
    // The line is recorded and the code set before the acknowledgement goes out, so once the
    // controller has its answer both are in place.
    core->OpenCalibrationCallback += [this](qint32 calId) {
        events.Add("open " + Num(calId));
        core->SetAckErrorCode(-1002);
        core->OpenCalibrationAck();
    };
    core->GetBaseFrameCallback += [this](qint32 calId) {
        events.Add("base " + Num(calId));
        core->GetBaseFrameAck(calId, 1, 2, 3, 10, 20, 30);
    };
    Connect();
    ASSERT_TRUE(events.WaitFor(2)); // "up", then the position the controller sends on connecting
    EXPECT_EQ(events.Lines()[1], "position 0");

    const auto open = controller.OpenCalibration(7);
    ASSERT_TRUE(open.answered) << controller.LastError();
    EXPECT_EQ(open.errorCode, -1002);
    // The code went with that acknowledgement only.
    const auto base = controller.GetBaseFrame(7);
    ASSERT_TRUE(base.answered);
    EXPECT_EQ(base.errorCode, 0);
    EXPECT_EQ(base.calId, 7);
    // Rotations about x, y, z on the wire; the reply's pose is A (about z), B, C.
    EXPECT_EQ(base.pose, (controllersim::Six{ 1, 2, 3, 30, 20, 10 }));
    // The whole list is compared, so a repeated or stray event fails the test too. No wait is
    // needed, because each handler records its line before it answers.
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{ "up", "position 0", "open 7", "base 7" }));
}

TEST_F(KukaCoreTest, ACompletionMayOvertakeTheAcknowledgement)
{
    // The completion is called before the acknowledgement on the same thread, so the controller
    // has to cope with a completion while it still waits for its answer.
    core->AddCalibrationPointCallback += [this](qint32, qint32, qint32, double, double, double, double, double, double,
                                                double, double, double, double, double, double, qint32) {
        core->CalibrationMeasurementComplete(false);
        core->AddCalibrationPointAck();
    };
    core->SolveCalibrationCallback +=
        [this](qint32, qint32, double, double, double, double, double, double) { core->SolveCalibrationAck(); };
    Connect();
    const auto point = controller.AddCalibrationPoint(5, 1, 3, {}, {});
    ASSERT_TRUE(point.answered);
    // A completion with false is expected as status -1, against 1 for the successful solution
    // below.
    EXPECT_EQ(point.status, -1);

    ASSERT_TRUE(controller.SolveCalibration(5, 0x211, {}).answered);
    core->SolutionComplete(true, 0.25, 4.0); // from another thread than the receive thread, as a solve ends
    const auto solution = controller.WaitSolution(2s);
    ASSERT_TRUE(solution.answered);
    EXPECT_EQ(solution.status, 1);
    // Both values have exact binary forms and travel as their eight bytes, so plain equality
    // holds.
    EXPECT_EQ(solution.value1, 0.25);
    EXPECT_EQ(solution.value2, 4.0);
}

TEST_F(KukaCoreTest, OneControllerAtATimeAndADroppedOneIsServedAgain)
{
    core->DefaultActionCallback += [this] { core->DefaultActionAck(); };
    Connect();
    // This refusal raises no connection event, which is why "down" is expected as the second line
    // further on.
    kukasim::KukaSession second("127.0.0.1", core->ListeningPort(), 2000ms);
    ASSERT_TRUE(second.Connect(1s)); // the system accepts; the component closes it at once
    EXPECT_TRUE(second.WaitForClose(2s));
    EXPECT_TRUE(controller.Ping(2s));

    controller.Close();
    // Waiting for "down" matters before connecting again: the link closes the old socket before it
    // raises the event, and it refuses a newcomer while a controller's socket is still held.
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_EQ(events.Lines()[1], "down");
    ASSERT_TRUE(controller.Connect(2s));
    ASSERT_TRUE(events.WaitFor(3));
    EXPECT_TRUE(controller.Ping(2s));
}

TEST_F(KukaCoreTest, APeerNotAllowedIsRefused)
{
    SetNetworkSetting(QStringLiteral("Robot Allowed Peers"), QStringLiteral("10.1.2.3"));
    core->ConnectAndListen();
    controller.SetPort(core->ListeningPort());
    // The fixture's Connect would fail here, as it waits for an event that a refused peer does not
    // cause.
    ASSERT_TRUE(controller.Connect(1s));
    EXPECT_TRUE(controller.WaitForClose(2s));
    EXPECT_TRUE(events.Lines().empty());
}

TEST_F(KukaCoreTest, AMalformedFrameDropsTheController)
{
    Connect();
    // The header announces 8 bytes for a kind that carries 4, so the decoder fails, and the link
    // closes the socket and then raises "down".
    ASSERT_TRUE(controller.SendBytes(FromHex("09000800 0500000000000000")));
    EXPECT_TRUE(controller.WaitForClose(2s));
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_EQ(events.Lines()[1], "down");
}

TEST_F(KukaCoreTest, AbortEndsTheProgramAndDestructionWaitsForARunningHandler)
{
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> handlerDone{ false };
    core->OpenCalibrationCallback += [&](qint32) {
        events.Add("handler");
        opened.wait(); // until the test has begun the destruction
        handlerDone = true;
    };
    Connect();
    // Sent as raw bytes because the handler gives no acknowledgement, so a call that waits for an
    // answer would not suit.
    ASSERT_TRUE(controller.SendBytes(KukaWire::Writer(KukaWire::OpenCalibration).I32(1).Bytes()));
    // The second line shows that the handler is already running, so the destruction below has
    // something to wait for.
    ASSERT_TRUE(events.WaitFor(2));
    // Another thread must open the gate: the reset blocks this one until the handler returns, and
    // the handler waits for the gate.
    std::thread release([&] {
        std::this_thread::yield();
        gate.set_value();
    });
    core.reset(); // joins the receive thread: the handler has finished when this returns
    release.join();
    // Whether the gate opened before or during the join, the handler must have run to its end by
    // now.
    EXPECT_TRUE(handlerDone.load());

    // A fresh component: AbortRobotProgram tells the controller and stops listening.
    MakeCore();
    // The recorder still holds the first component's lines, and Connect counts on from them.
    Connect();
    core->AbortRobotProgram();
    EXPECT_TRUE(controller.WaitForClose(2s));
    EXPECT_EQ(controller.LastError(), "the application aborted the program");
    EXPECT_EQ(core->ListeningPort(), 0);
}
