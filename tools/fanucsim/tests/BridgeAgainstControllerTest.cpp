// The FANUC bridge and its link component against the simulated controller, over a real socket: the link comes
// up, each request is answered through PacketEvent with GetData and PutData, alarms arrive, and a link that drops
// (the controller restarts, or sends what is not a frame) comes back by itself.
#include "components/halvrin/ReconnectPause.h"
#include "orlith/IOrlith.h"
#include "tools/fanucsim/FanucController.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using fanucsim::FanucController;
using namespace std::chrono_literals;

namespace {

// Answers like the application's driver: the reply record is kept between messages, its type and count echo the
// request. A base frame request gets a pose made from the calibration id; a measurement is accepted at once and
// completes after two polls, as a measurement finishing while the controller polls would.
class ReplyingSink : public IQorFanucEvents
{
public:
    explicit ReplyingSink(IOrlith*& bridge) : m_bridge(bridge) {}

    void Connect() override { Note(QStringLiteral("Connect")); }
    void Disconnect() override { Note(QStringLiteral("Disconnect")); }
    void Connecting() override { Note(QStringLiteral("Connecting")); }
    void AlarmEvent(QString text) override { Note(QStringLiteral("Alarm ") + text); }
    void PacketEvent() override
    {
        IOrlith& bridge = *m_bridge;
        bridge.GetData();
        const IQorFanucMsg& rx = bridge.m_rxRecord;
        IQorFanucMsg& tx = bridge.m_txRecord;
        tx.ErrorCode = 0;
        if (rx.MsgType == 30) {
            tx.CalId = rx.CalId;
            for (int i = 0; i < 6; ++i)
                tx.PosData[i] = float(rx.CalId * 10 + i);
            std::snprintf(tx.ErrorStr, sizeof tx.ErrorStr, "base of %d", rx.CalId);
        } else if (rx.MsgType == 28) {
            tx.Measurement = 0;
            m_polls = 0;
            m_lastPoint = rx.IntVal1;
            m_lastJoint6 = rx.JointData[5];
        } else if (rx.MsgType == 2 && ++m_polls == 2) {
            tx.Measurement = 1;
        }
        tx.MsgType = rx.MsgType;
        tx.MsgCount = rx.MsgCount;
        bridge.PutData();
        Note(QStringLiteral("Packet %1").arg(rx.MsgType));
    }

    // Until the event has been seen `count` times in all.
    bool WaitFor(const QString& event, int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 10s, [&] { return m_events.count(event) >= count; });
    }
    int Count(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return int(m_events.count(event));
    }

    // Read by the test's thread once the reply came.
    std::atomic<int> m_polls{0};
    std::atomic<int> m_lastPoint{0};
    std::atomic<float> m_lastJoint6{0};

private:
    void Note(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events << event;
        m_changed.notify_all();
    }

    IOrlith*& m_bridge;
    std::mutex m_lock;
    std::condition_variable m_changed;
    QStringList m_events;
};

class BridgeAgainstController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_controller.Listen("127.0.0.1", 0)) << m_controller.LastError();
        m_bridge = IOrlith::CreateInstance();
        m_bridge->SetEventHandler(&m_sink);
        m_bridge->ZeroData();
        QString path = QStringLiteral("127.0.0.1:%1").arg(m_controller.Port());
        QString name = QStringLiteral("Cell");
        m_bridge->Connect(path, name);
        ASSERT_TRUE(m_controller.Connect(10s)) << m_controller.LastError();
        ASSERT_TRUE(m_sink.WaitFor(QStringLiteral("Connect")));
        EXPECT_TRUE(m_bridge->IsConnected());
    }
    void TearDown() override { IOrlith::Destroy(m_bridge); }

    // The link is back once the controller accepted it again and a request gets its answer.
    void ExpectReconnects(int connects)
    {
        m_controller.Close();
        ASSERT_TRUE(m_controller.Connect(10s)) << m_controller.LastError();
        ASSERT_TRUE(m_sink.WaitFor(QStringLiteral("Connect"), connects));
        const auto reply = m_controller.GetBaseFrame(4);
        ASSERT_TRUE(reply.answered) << m_controller.LastError();
        EXPECT_EQ(reply.pose[0], 40.0);
    }

    FanucController m_controller;
    IOrlith* m_bridge = nullptr;
    ReplyingSink m_sink{m_bridge};
};

} // namespace

TEST_F(BridgeAgainstController, RequestsAreAnsweredThroughTheBridge)
{
    const auto base = m_controller.GetBaseFrame(7);
    ASSERT_TRUE(base.answered) << m_controller.LastError();
    EXPECT_EQ(base.calId, 7);
    EXPECT_EQ(base.pose, (controllersim::Six{70, 71, 72, 73, 74, 75}));
    EXPECT_NE(base.text.find("\"base of 7\""), std::string::npos) << base.text;

    const auto point = m_controller.AddCalibrationPoint(7, 1, 12, {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60.5});
    ASSERT_TRUE(point.answered) << m_controller.LastError();
    EXPECT_EQ(point.status, 0);
    EXPECT_EQ(m_sink.m_lastPoint, 12);
    EXPECT_EQ(m_sink.m_lastJoint6, 60.5f);
    // The completion arrives in the reply to a later poll.
    const auto measured = m_controller.WaitMeasurement(10s);
    ASSERT_TRUE(measured.answered) << m_controller.LastError();
    EXPECT_EQ(measured.status, 1);
    EXPECT_EQ(m_sink.m_polls, 2);
    EXPECT_TRUE(m_controller.Ping(10s)) << m_controller.LastError();
}

TEST_F(BridgeAgainstController, AlarmReachesTheSink)
{
    ASSERT_TRUE(m_controller.SendAlarm("Collision detected \xc3\xa9"));
    // Through the bridge the text is 8-bit text of the code page, which holds the accent.
    EXPECT_TRUE(m_sink.WaitFor(QStringLiteral("Alarm Collision detected \u00e9")));
}

TEST_F(BridgeAgainstController, ALinkThatDropsComesBack)
{
    ExpectReconnects(2);
    EXPECT_GE(m_sink.Count(QStringLiteral("Disconnect")), 1);
    EXPECT_GE(m_sink.Count(QStringLiteral("Connecting")), 2);

    m_bridge->Disconnect();
    EXPECT_FALSE(m_bridge->IsConnected());
    EXPECT_FALSE(m_bridge->IsConnecting());
    EXPECT_TRUE(m_sink.WaitFor(QStringLiteral("Disconnect"), 2));
}

TEST_F(BridgeAgainstController, MalformedInputDropsTheLinkWhichComesBack)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"unknown kind", QByteArray::fromHex("09000000" "00000000")},
        {"record of the wrong length", QByteArray::fromHex("01000000" "04000000" "01000000")},
        {"huge alarm", QByteArray::fromHex("02000000" "ffffff7f")},
        {"text without its zero", QByteArray::fromHex("01000000" "ac000000") + QByteArray(172, 'x')},
    };
    int connects = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_controller.SendRaw(c.bytes));
        ASSERT_TRUE(m_sink.WaitFor(QStringLiteral("Disconnect"), connects));
        ExpectReconnects(++connects);
    }
    EXPECT_EQ(m_sink.Count(QStringLiteral("Packet 30")), int(std::size(cases)));
}

TEST(BridgeWithoutController, KeepsTryingUntilDestroyedAndIsSilentAfter)
{
    std::uint16_t port = 0;
    {
        FanucController gone;
        ASSERT_TRUE(gone.Listen("127.0.0.1", 0));
        port = gone.Port();
    }
    IOrlith* bridge = IOrlith::CreateInstance();
    ReplyingSink sink(bridge);
    bridge->SetEventHandler(&sink);
    QString path = QStringLiteral("127.0.0.1:%1").arg(port), name = QStringLiteral("Cell");
    bridge->Connect(path, name);
    EXPECT_TRUE(bridge->IsConnecting());
    ASSERT_TRUE(sink.WaitFor(QStringLiteral("Connecting")));
    IOrlith::Destroy(bridge);
    EXPECT_EQ(sink.Count(QStringLiteral("Disconnect")), 0);
    EXPECT_EQ(sink.Count(QStringLiteral("Connect")), 0);
}

// A service that accepts every link and closes it at once (a controller that crashes on connect) is not
// reconnected to in a busy loop: each drop waits longer than the one before.
TEST(BridgeAgainstClosingController, WaitsLongerAfterEachDroppedLink)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    IOrlith* bridge = IOrlith::CreateInstance();
    ReplyingSink sink(bridge);
    bridge->SetEventHandler(&sink);
    QString path = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)), name = QStringLiteral("Cell");
    bridge->Connect(path, name);

    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> accepted;
    for (int i = 0; i < 4; ++i) {
        pollfd ready = { listener, POLLIN, 0 };
        ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "link " << i << " never came";
        const int link = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(link, 0);
        accepted.push_back(Clock::now());
        ::close(link);
    }
    IOrlith::Destroy(bridge);
    ::close(listener);

    // The gaps are at least the pauses (a lower bound the link guarantees, whatever the machine's speed).
    auto pause = Halvrin::ReconnectPause::kShortest;
    for (std::size_t i = 1; i < accepted.size(); ++i, pause *= 2) {
        SCOPED_TRACE(i);
        EXPECT_GE(accepted[i] - accepted[i - 1], pause);
    }
    EXPECT_GE(sink.Count(QStringLiteral("Disconnect")), 3);
}
