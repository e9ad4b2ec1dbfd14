#pragma once
// What the ABB driver tests share: a robot interface that records every service call and answers from a script,
// and a fixture that runs a driver against a simulated controller over loopback with the test's own event loop
// turning while the controller waits for replies.
#include "RobServicesStandIn.h"
#include "testsupport/NetworkSettingsSandbox.h"

#include "brontal/SixDOFVector.h"
#include "platform/MessageWindow.h"
#include "qorcore/foundation/QorProfile.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Vector.h"
#include "tarvix/AbbRobot.h"
#include "tarvix/RobInterface.h"
#include "tarvix/ZKToolData.h"
#include "tools/abbsim/AbbController.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace AbbTest {

using namespace std::chrono_literals;

inline std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

template <typename... D>
std::string Args(D... values)
{
    std::string s;
    ((s += (s.empty() ? "" : ",") + Num(double(values))), ...);
    return s;
}

// Records each call as "Name(arg,arg,...)" and answers from the public script fields.
class RecordingRobInterface : public RobInterface
{
public:
    explicit RecordingRobInterface(RobInterfaceServices& services) : RobInterface(services) {}

    std::vector<std::string> calls;
    bool ok = true;              // result of the bool services
    int refineResult = 0;        // result code of RefineTargetPoint
    bool throwOnCall = false;    // every service throws
    Vector frameT{ 10, 20, 30 }; // frames handed out: translation and rotation (Rx, Ry, Rz)
    Vector frameR{ 1, 2, 3 };
    int polarity = 5;
    std::vector<double> refinedJoints{ 10, 20, 30, 45, 90, 60 };

    void Record(std::string call)
    {
        calls.push_back(std::move(call));
        if (throwOnCall)
            throw std::runtime_error("scripted failure");
    }

    void OpenCalibration(int calId) override { Record("OpenCalibration(" + Args(calId) + ")"); }
    bool SelectCalibration(int calId, bool verify) override
    {
        Record("SelectCalibration(" + Args(calId, verify) + ")");
        return ok;
    }
    void CloseCalibration(int calId, int status) override { Record("CloseCalibration(" + Args(calId, status) + ")"); }
    void ClearCalibration(int calId) override { Record("ClearCalibration(" + Args(calId) + ")"); }
    bool AddToolData(int calId, int toolNo, double x, double y, double z, double A, double B, double C, double mass,
                     double cx, double cy, double cz, double jx, double jy, double jz) override
    {
        Record("AddToolData(" + Args(calId, toolNo, x, y, z, A, B, C, mass, cx, cy, cz, jx, jy, jz) + ")");
        return ok;
    }
    void SolveCalibration(int calId, int mode, double x, double y, double z, double A, double B, double C) override
    {
        Record("SolveCalibration(" + Args(calId, mode, x, y, z, A, B, C) + ")");
    }
    bool RequestMeasurement(int calId, int toolNo, int pointId, double x, double y, double z, double A, double B,
                            double C, double a1, double a2, double a3, double a4, double a5, double a6,
                            int tcpMode) override
    {
        Record("RequestMeasurement(" + Args(calId, toolNo, pointId, x, y, z, A, B, C, a1, a2, a3, a4, a5, a6, tcpMode)
               + ")");
        measurementPending = ok;
        return ok;
    }
    // A request that went out awaits the host's answer (a test answers by clearing the flag) until it is given up.
    std::atomic<bool> measurementPending{ false };
    bool IsMeasurementPending() const override { return measurementPending; }
    void ClearPendingRequest() override
    {
        measurementPending = false;
        RobInterface::ClearPendingRequest();
    }
    bool GetToolFrame(int calId, int toolNo, ZKToolData& td, SixDOFVector& v) override
    {
        Record("GetToolFrame(" + Args(calId, toolNo) + ")");
        // Filled on failure too: the driver must not pass on what a failed service left behind.
        td.m_mass = 1.5;
        td.m_cm = Vector(4, 5, 6);
        td.m_j = Vector(0.5, 0.25, 0.125);
        v.Translation = frameT;
        v.Rotation = frameR;
        return ok;
    }
    bool GetBaseFrame(int calId, SixDOFVector& v) override
    {
        Record("GetBaseFrame(" + Args(calId) + ")");
        v.Translation = frameT;
        v.Rotation = frameR;
        return ok;
    }
    bool GetRefinedTcpFrame(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5, double a6,
                            Vector& t, Vector& r, int& momentPolarity) override
    {
        Record("GetRefinedTcpFrame(" + Args(calId, toolNo, a1, a2, a3, a4, a5, a6) + ")");
        t = frameT;
        r = frameR;
        momentPolarity = polarity;
        return ok;
    }
    bool GetDeflectionData(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5, double a6,
                           Vector& t, Vector& r, int& momentPolarity) override
    {
        Record("GetDeflectionData(" + Args(calId, toolNo, a1, a2, a3, a4, a5, a6) + ")");
        t = frameT;
        r = frameR;
        momentPolarity = polarity;
        return ok;
    }
    bool SetRefinedFlangeFrame(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5, double a6,
                               Vector& t, Vector& r) override
    {
        Record("SetRefinedFlangeFrame(" + Args(calId, toolNo, a1, a2, a3, a4, a5, a6) + ")");
        t = frameT;
        r = frameR;
        return ok;
    }
    int RefineTargetPoint(int calId, int toolNo, double x, double y, double z, double A, double B, double C,
                          GenVec& joints, int& momentPolarity) override
    {
        std::string j;
        for (int i = 0; i < joints.GetSize(); ++i)
            j += (i ? "," : "") + Num(joints[i]);
        Record("RefineTargetPoint(" + Args(calId, toolNo, x, y, z, A, B, C) + ",[" + j + "])");
        momentPolarity = polarity;
        if (refineResult == 0) {
            for (int i = 0; i < joints.GetSize() && i < int(refinedJoints.size()); ++i)
                joints[i] = refinedJoints[std::size_t(i)];
        }
        return refineResult;
    }
    bool SetJointRanges(double a, double b, double c, double d, double e, double f, double g, double h, double i,
                        double j, double k, double l, double m, double n) override
    {
        Record("SetJointRanges(" + Args(a, b, c, d, e, f, g, h, i, j, k, l, m, n) + ")");
        return ok;
    }
};

// 100 bytes: zeros with the given hex patches ({offset, "bytes"}) laid over them.
struct Patch
{
    int offset;
    const char* hex;
};
inline QByteArray Bytes(std::initializer_list<Patch> patches, int size = 100)
{
    QByteArray bytes(size, '\0');
    for (const Patch& p : patches) {
        const QByteArray b = QByteArray::fromHex(p.hex);
        bytes.replace(p.offset, b.size(), b);
    }
    return bytes;
}

inline abbsim::AbbMessage Message(const QByteArray& bytes)
{
    abbsim::AbbMessage m;
    std::copy(bytes.begin(), bytes.begin() + std::min<qsizetype>(bytes.size(), 100), m.bytes.begin());
    return m;
}

inline QByteArray Raw(const abbsim::AbbMessage& m, int size = 100)
{
    return QByteArray(reinterpret_cast<const char*>(m.bytes.data()), size);
}

class AbbRobotFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_network.IsValid()); }

    void TearDown() override
    {
        controller.Close();
        robot.reset();
    }

    static void SetNetworkSetting(const QString& key, const QVariant& value)
    {
        NetworkSettingsSandbox::Set(key, value);
    }

    // Lets the driver's events run while the controller waits.
    static void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    // Pumps until the condition holds or the patience runs out; the result is the condition.
    static bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }

    // A new driver listens and `client` connects to it from inside the driver's wait. Returns ConnectRobot's result.
    bool ConnectController(abbsim::AbbController& client, QStringList* info = nullptr)
    {
        if (!robot)
            robot = std::make_unique<AbbRobot>(&robIf, services);
        QStringList local;
        std::function<void()> attempt = [&]() {
            if (robot->ListeningPort() == 0) {
                QTimer::singleShot(1, attempt);
                return;
            }
            lastPort = robot->ListeningPort();
            connectedOk = client.Connect("127.0.0.1", lastPort, 2s);
        };
        QTimer::singleShot(0, attempt);
        const bool result = robot->ConnectRobot(info ? *info : local, false);
        return result && connectedOk;
    }

    abbsim::AbbMessage Exchange(const abbsim::AbbMessage& request)
    {
        abbsim::AbbMessage reply;
        EXPECT_TRUE(controller.RoundTrip(request, reply, 5s, &Pump)) << controller.LastError();
        return reply;
    }

    NetworkSettingsSandbox m_network;
    RobServicesStandIn services;
    RecordingRobInterface robIf{ services };
    std::unique_ptr<AbbRobot> robot;
    abbsim::AbbController controller;
    bool connectedOk = false;
    quint16 lastPort = 0; // where the last ConnectController found the driver listening
};

} // namespace AbbTest
