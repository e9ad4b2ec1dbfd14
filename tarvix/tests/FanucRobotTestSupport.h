#pragma once
// What the FANUC driver tests share: a bridge played by the test (it delivers the controller's messages to the
// driver as a link component would, keeps every reply the driver sends and scripts the connection), and a driver
// built on it against a robot interface that records every service call.
#include "AbbRobotTestSupport.h"

#include "orlith/IOrlith.h"
#include "tarvix/FanucRobot.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace FanucTest {

class TestBridge final : public IOrlith
{
public:
    ~TestBridge() = default;

    // The component received a message: the driver reads it, handles it and sends its reply, all on the calling
    // thread. Returns the reply sent.
    IQorFanucMsg Deliver(const IQorFanucMsg& message)
    {
        m_componentRx = message;
        sink->PacketEvent();
        std::lock_guard<std::mutex> guard(m_sentLock);
        return m_sent.back();
    }
    std::vector<IQorFanucMsg> Sent() const
    {
        std::lock_guard<std::mutex> guard(m_sentLock);
        return m_sent;
    }

    void Connect(QString& pathStr, QString& robotStr) override
    {
        connects.push_back(pathStr + QLatin1Char('|') + robotStr);
        if (onConnect)
            onConnect(pathStr, robotStr);
    }
    void Disconnect() override
    {
        ++disconnects;
        connecting = false;
        connected = false;
    }
    void SetEventHandler(IQorFanucEvents* pHandler) override { sink = pHandler; }
    void GetData() override { m_rxRecord = m_componentRx; }
    void PutData() override
    {
        std::lock_guard<std::mutex> guard(m_sentLock);
        m_sent.push_back(m_txRecord);
    }
    bool IsConnecting() override { return connecting; }
    bool IsConnected() override { return connected; }
    void ZeroData() override
    {
        ++zeroes;
        IOrlith::ZeroData();
    }
    void AddRealRobot(QString& robotStr, QString& ipStr) override
    {
        robots.push_back({ QStringLiteral("path/") + robotStr, robotStr, ipStr });
    }
    void RemoveRealRobot(QString& robotStr) override
    {
        removed << robotStr;
        std::erase_if(robots, [&](const IQorFanucRobot& r) { return r.NameStr == robotStr; });
    }
    void GetRealRobots() override
    {
        ++listings;
        m_realRobots = robots;
    }

    IQorFanucEvents* sink = nullptr;
    // The connection as the component would report it; the script may change the texts as a component may.
    std::function<void(QString& path, QString& name)> onConnect;
    std::atomic<bool> connecting{ false };
    std::atomic<bool> connected{ false };
    std::vector<QString> connects; // "path|name" of each Connect
    int disconnects = 0;
    int zeroes = 0;
    int listings = 0;
    std::vector<IQorFanucRobot> robots; // the component's list
    QStringList removed;

private:
    IQorFanucMsg m_componentRx;
    mutable std::mutex m_sentLock;
    std::vector<IQorFanucMsg> m_sent;
};

// Every field of a record in one line, so a failed comparison shows which fields differ.
inline std::string Describe(const IQorFanucMsg& m)
{
    std::string s = "type " + std::to_string(m.MsgType) + " cal " + std::to_string(m.CalId) + " tool " +
                    std::to_string(m.ToolId) + " pos [" + AbbTest::Args(m.PosData[0], m.PosData[1], m.PosData[2],
                                                                           m.PosData[3], m.PosData[4], m.PosData[5]) +
                    "] joints [" +
                    AbbTest::Args(m.JointData[0], m.JointData[1], m.JointData[2], m.JointData[3], m.JointData[4],
                                  m.JointData[5]) +
                    "] motion [" + AbbTest::Args(m.Velocity, m.Acceleration, m.JointVel, m.JointAcc) + "] flags [" +
                    AbbTest::Args(m.AtHome, m.AtStart, m.StatusOK) + "] count " + std::to_string(m.MsgCount) +
                    " error " + std::to_string(m.ErrorCode) + " measurement " + std::to_string(m.Measurement) +
                    " solution " + std::to_string(m.Solution) + " reals [" +
                    AbbTest::Args(m.RealVal1, m.RealVal2, m.RealVal3, m.RealVal4) + "] ints [" +
                    AbbTest::Args(m.IntVal1, m.IntVal2) + "] text \"" +
                    std::string(m.ErrorStr, strnlen(m.ErrorStr, sizeof m.ErrorStr)) + "\"";
    return s;
}

class FanucRobotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        robot = std::make_unique<FanucRobot>(&robIf, services, TestBridgeMaker());
    }
    void TearDown() override
    {
        robot.reset();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    FanucRobot::BridgeMaker TestBridgeMaker()
    {
        return { [this] { return bridge = new TestBridge; },
                 [](IOrlith* instance) { delete static_cast<TestBridge*>(instance); } };
    }

    static std::unique_ptr<QSettings> Profile()
    {
        return QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
    }

    QTemporaryDir m_settingsDir;
    RobServicesStandIn services;
    AbbTest::RecordingRobInterface robIf{ services };
    TestBridge* bridge = nullptr; // owned by the driver
    std::unique_ptr<FanucRobot> robot;
};

} // namespace FanucTest
