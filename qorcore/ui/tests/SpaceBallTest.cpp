// The 6-DOF device's master: one device for all SpaceBalls, events fanned out, and devices that fail or vanish.
#include "qorcore/ui/SpaceBall.h"

#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Writes each event down as a short text, so that a test can compare kind, values and order in one
// vector.
struct Recorder : SpaceBall
{
    std::vector<QString> heard;
    std::function<void()> onZero;
    void OnSpaceBallTransform(const Transform& t, const double& zoom) override
    {
        // Holds the x and y translation and the zoom; z and the rotation are left out and are
        // checked in the motion test instead.
        heard.push_back(QStringLiteral("move %1 %2 %3").arg(t.m[0][3]).arg(t.m[1][3]).arg(zoom));
    }
    void OnSpaceBallZeroEvent() override
    {
        heard.push_back(QStringLiteral("zero"));
        if (onZero)
            onZero();
    }
    void OnSpaceBallButtonPressEvent(const int& b) override { heard.push_back(QStringLiteral("press %1").arg(b)); }
    void OnSpaceBallButtonReleaseEvent(const int& b) override
    {
        heard.push_back(QStringLiteral("release %1").arg(b));
    }
};

class SpaceBallDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = std::make_shared<SimulatedSpaceDevice>();
        // The factory keeps its own share of the device, so each driver object it makes works on
        // the same one. The counters can still be read after the driver object has gone.
        previous = SpaceBallMaster::SetDeviceFactory(
            [d = device] { return std::make_unique<SimulatedSiApp>(d); });
    }
    void TearDown() override
    {
        SpaceBallMaster::SetDeviceFactory(previous);
        // Lets postponed clean-up finish before the next test. Outside an event loop the plain
        // call does not deliver deferred deletions, so the second call asks for them by type.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::shared_ptr<SimulatedSpaceDevice> device;
    SpaceBallMaster::DeviceFactory previous;
};

} // namespace

TEST_F(SpaceBallDevice, OneDeviceServesAllAndClosesWithTheLast)
{
    {
        // Constructing a SpaceBall registers it. The first one opens the device, and the second
        // raises the count to 2 without opening it again.
        Recorder a;
        Recorder b;
        EXPECT_EQ(1, device->opens);
        EXPECT_EQ(2, SpaceBallMaster::RegisteredCount());
        ASSERT_NE(nullptr, SpaceBallMaster::Instance());
        EXPECT_TRUE(SpaceBallMaster::Instance()->IsDeviceOpen());

        // The first argument is the pressed button and the second the released one, with -1 for
        // none.
        device->Button(3, -1);
        device->Button(-1, 3);
        device->Motion(10, 20, 5, 0, 0, 0);
        device->Zero();
        const std::vector<QString> expected{ "press 3", "release 3", "move 10 20 5", "zero" };
        EXPECT_EQ(expected, a.heard);
        EXPECT_EQ(expected, b.heard);
        EXPECT_EQ(0, device->closes);
    }
    // The scope above destroyed both recorders. Just the last to leave closes the device and ends
    // the driver, and the master is gone at once, without any events being processed.
    EXPECT_EQ(1, device->closes);
    EXPECT_EQ(1, device->terminates);
    EXPECT_EQ(nullptr, SpaceBallMaster::Instance());
}

TEST_F(SpaceBallDevice, WithoutDeviceOrDriverSpaceBallsStillWork)
{
    // The first round has a working driver but no device, the second a driver that fails to start.
    for (const bool sdkFails : { false, true }) {
        // A fresh device for each round, so the counters start from zero. The factory has to be
        // set again because the old one still holds the previous device.
        device = std::make_shared<SimulatedSpaceDevice>();
        device->available = false;
        device->sdkFails = sdkFails;
        SpaceBallMaster::SetDeviceFactory([d = device] { return std::make_unique<SimulatedSiApp>(d); });
        {
            Recorder a;
            // The master exists even when nothing could be opened, so callers may ask it about the
            // device without a null check while a SpaceBall lives.
            EXPECT_FALSE(SpaceBallMaster::Instance()->IsDeviceOpen());
            device->Zero();
            EXPECT_TRUE(a.heard.empty());
        }
        EXPECT_EQ(0, device->opens);
        // The driver is let go after a failed open; a driver that never started is not.
        EXPECT_EQ(sdkFails ? 0 : 1, device->terminates) << sdkFails;
    }
}

TEST_F(SpaceBallDevice, AnUnpluggedDeviceIsClosedAndNothingMoreArrives)
{
    Recorder a;
    device->Unplug();
    // The recorder is still registered, so the master stays and only the device is closed. The
    // later Zero must therefore reach nobody.
    EXPECT_FALSE(SpaceBallMaster::Instance()->IsDeviceOpen());
    EXPECT_EQ(1, device->closes);
    EXPECT_EQ(1, device->terminates);
    device->Zero();
    EXPECT_TRUE(a.heard.empty());
}

TEST_F(SpaceBallDevice, HandlersMayDestroySpaceBallsWhileEventsAreHandedOut)
{
    auto* first = new Recorder;
    auto* second = new Recorder;
    // Whichever hears the event first destroys both; the other must not be called once gone.
    first->onZero = [&] {
        delete second;
        second = nullptr;
        delete first;
        first = nullptr;
    };
    second->onZero = first->onZero;
    device->Zero();
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0, SpaceBallMaster::RegisteredCount());
    // The master goes once the event is over, and takes the device with it.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(nullptr, SpaceBallMaster::Instance());
    EXPECT_EQ(1, device->closes);
}

TEST_F(SpaceBallDevice, AFailingHandlerDoesNotStopTheOthers)
{
    struct Thrower : SpaceBall
    {
        // Overrides the zero event alone; the base class has bodies for the other handlers.
        void OnSpaceBallZeroEvent() override { throw std::runtime_error("bad"); }
    };
    // Created before the recorder, so that if events go out in order of registration, the failure
    // comes first and the recorder still has to be reached.
    Thrower thrower;
    Recorder a;
    EXPECT_NO_THROW(device->Zero());
    EXPECT_EQ(std::vector<QString>{ "zero" }, a.heard);
}

TEST(SpaceBallMotion, ValuesAreLow16BitsSignedAndRotationIsRzRyRx)
{
    // Translation and zoom: only the low 16 bits count, as signed values.
    const std::int32_t translation[6] = { 0x0001000A, 0xFFFF, 0x00018000, 0, 0, 0 };
    double zoom = 0;
    const Transform moved = SpaceBallMaster::MotionTransform(translation, &zoom);
    EXPECT_EQ(10.0, moved.m[0][3]);
    EXPECT_EQ(-1.0, moved.m[1][3]);
    EXPECT_EQ(0.0, moved.m[2][3]);
    EXPECT_EQ(-32768.0, zoom);

    // Rotation matrices worked out by hand: R = Rz(rz) Ry(-ry) Rx(-rx), degrees.
    struct Case
    {
        std::int32_t rx, ry, rz;
        double r[3][3];
    };
    // The sine and cosine of 30 degrees, from which the first two matrices are built.
    const double h = 0.5, c = std::sqrt(3.0) / 2;
    // The first three cases turn about one axis each and fix the signs. The last fixes the order:
    // Rz(90) Ry(-90) has the first row 0 -1 0, while the reverse order would give 0 0 -1.
    const Case cases[] = {
        { 30, 0, 0, { { 1, 0, 0 }, { 0, c, h }, { 0, -h, c } } },
        { 0, 30, 0, { { c, 0, -h }, { 0, 1, 0 }, { h, 0, c } } },
        { 0, 0, 90, { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } } },
        { 0, 90, 90, { { 0, -1, 0 }, { 0, 0, -1 }, { 1, 0, 0 } } },
    };
    for (const Case& k : cases) {
        const std::int32_t data[6] = { 0, 0, 0, k.rx, k.ry, k.rz };
        // The zoom pointer may be null when the caller does not want that value.
        const Transform t = SpaceBallMaster::MotionTransform(data, nullptr);
        // Compared with a tolerance because the cosine of 90 degrees does not come out as exactly
        // zero in floating point.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(k.r[i][j], t.m[i][j], 1e-12) << k.rx << " " << k.ry << " " << k.rz << " @" << i << j;
    }
}
