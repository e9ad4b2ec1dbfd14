#pragma once
// The calls through which SpaceBallMaster talks to a six-degrees-of-freedom input device, and the devices behind
// them: the space navigator daemon (libspnav) and a simulated device for tests and machines without one. A device
// hands each event to the master as a SpaceWareMessage event; SiGetEvent turns that message into the event record.
#include <QEvent>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

struct SiEventRecord
{
    enum Type { Button = 1, Motion = 2, Zero = 4 };
    int type = 0;
    // Motion: tx, ty, tz, rx, ry, rz.
    std::int32_t data[6] = {};
    // Button: the pressed and the released button's number, -1 for none.
    int pressed = -1;
    int released = -1;
};

// The message a device posts to its receiver for every event.
class SpaceWareMessage : public QEvent
{
public:
    // The event type registered for the "SpaceWareMessage00" window message.
    static QEvent::Type MessageType();
    explicit SpaceWareMessage(const SiEventRecord& record, bool deviceLost = false)
        : QEvent(MessageType()), record(record), deviceLost(deviceLost)
    {
    }
    const SiEventRecord record;
    // The device went away (unplugged, or its daemon stopped); no event follows.
    const bool deviceLost;
};

class SiApp
{
public:
    static constexpr int kInitFailed = 16;
    static constexpr int kEventFilled = 5;
    static constexpr int kNoEvent = 0;
    static constexpr int kDeviceLost = -1;

    virtual ~SiApp() = default;
    // kInitFailed when the device library cannot start.
    virtual int SiInitialize() = 0;
    // Opens any device for the application, its events sent to receiver; false when no device is there.
    virtual bool SiOpen(const QString& applicationName, QObject* receiver) = 0;
    // Reads the event of a message: kEventFilled with the record filled in, kDeviceLost, or kNoEvent.
    virtual int SiGetEvent(const QEvent& message, SiEventRecord& event);
    virtual void SiClose() = 0;
    virtual void SiTerminate() = 0;
};

// A device that a test plays by hand. The state lives apart from the SiApp so that a test can watch it while the
// master owns the SiApp.
class SimulatedSpaceDevice
{
public:
    bool sdkFails = false;  // SiInitialize reports failure
    bool available = true;  // SiOpen finds a device
    int initializeCalls = 0;
    int opens = 0;
    int closes = 0;
    int terminates = 0;

    bool IsOpen() const { return m_receiver != nullptr; }
    // Each event is delivered at once to the receiver of an open device; nothing happens otherwise.
    void Motion(std::int32_t tx, std::int32_t ty, std::int32_t tz, std::int32_t rx, std::int32_t ry, std::int32_t rz);
    void Button(int pressed, int released);
    void Zero();
    // The device goes away: the receiver is told once and the device is closed.
    void Unplug();

private:
    friend class SimulatedSiApp;
    void Deliver(const SiEventRecord& record, bool lost = false);
    QObject* m_receiver = nullptr;
};

class SimulatedSiApp : public SiApp
{
public:
    explicit SimulatedSiApp(std::shared_ptr<SimulatedSpaceDevice> device) : m_device(std::move(device)) {}
    int SiInitialize() override;
    bool SiOpen(const QString& applicationName, QObject* receiver) override;
    void SiClose() override;
    void SiTerminate() override;

private:
    std::shared_ptr<SimulatedSpaceDevice> m_device;
};

// The space navigator daemon when the program was built with its client library, otherwise no device.
std::unique_ptr<SiApp> MakeSystemSiApp();
