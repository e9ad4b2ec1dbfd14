/*
 * Carries events from a six-axis input device to the receiver named in SiOpen, and reads them back
 * out of the message in SiGetEvent. Both the simulated device and the daemon connection fill a
 * SiEventRecord, wrap it in a SpaceWareMessage and send it synchronously, so the receiver's
 * handler runs inside the delivering call and may close the device from there. A lost device is
 * reported by a message of its own, and the receiver is then forgotten. The receiver is held as a
 * plain pointer, so SiClose must come before its destruction.
 */
#include "qorcore/ui/SiApp.h"

#include "platform/HandlerCall.h"

#include <QCoreApplication>
#include <algorithm>

#ifdef QOR_HAVE_SPNAV
#include <QPointer>
#include <QSocketNotifier>
#include <spnav.h>
#include <sys/socket.h>
#endif

QEvent::Type SpaceWareMessage::MessageType()
{
    // Registered once for the process, as the window message "SpaceWareMessage00" is.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Leaves the record untouched unless it returns kEventFilled. The type is tested first because the
// cast below is valid for this event type alone.
int SiApp::SiGetEvent(const QEvent& message, SiEventRecord& event)
{
    if (message.type() != SpaceWareMessage::MessageType())
        return kNoEvent;
    const auto& spaceWare = static_cast<const SpaceWareMessage&>(message);
    if (spaceWare.deviceLost)
        return kDeviceLost;
    event = spaceWare.record;
    return kEventFilled;
}

void SimulatedSpaceDevice::Deliver(const SiEventRecord& record, bool lost)
{
    if (!m_receiver)
        return;
    // sendEvent returns only after the receiver has handled the message and does not take
    // ownership, so the message can live on the stack.
    SpaceWareMessage message(record, lost);
    QCoreApplication::sendEvent(m_receiver, &message);
}

void SimulatedSpaceDevice::Motion(std::int32_t tx, std::int32_t ty, std::int32_t tz, std::int32_t rx, std::int32_t ry,
                                  std::int32_t rz)
{
    SiEventRecord record;
    record.type = SiEventRecord::Motion;
    const std::int32_t values[6] = { tx, ty, tz, rx, ry, rz };
    std::copy(values, values + 6, record.data);
    Deliver(record);
}

void SimulatedSpaceDevice::Button(int pressed, int released)
{
    SiEventRecord record;
    record.type = SiEventRecord::Button;
    record.pressed = pressed;
    record.released = released;
    Deliver(record);
}

void SimulatedSpaceDevice::Zero()
{
    SiEventRecord record;
    record.type = SiEventRecord::Zero;
    Deliver(record);
}

// The device is marked missing before the receiver hears of it, so an attempt to reopen from
// within the handler fails. The receiver is let go last because Deliver needs it.
void SimulatedSpaceDevice::Unplug()
{
    available = false;
    Deliver(SiEventRecord(), true);
    m_receiver = nullptr;
}

int SimulatedSiApp::SiInitialize()
{
    // Counts the attempt even when it is then reported as failed.
    ++m_device->initializeCalls;
    return m_device->sdkFails ? kInitFailed : 0;
}

bool SimulatedSiApp::SiOpen(const QString&, QObject* receiver)
{
    if (!m_device->available)
        return false;
    ++m_device->opens;
    m_device->m_receiver = receiver;
    return true;
}

void SimulatedSiApp::SiClose()
{
    ++m_device->closes;
    m_device->m_receiver = nullptr;
}

void SimulatedSiApp::SiTerminate()
{
    ++m_device->terminates;
}

#ifdef QOR_HAVE_SPNAV
namespace {

// The space navigator daemon over its local socket. Events are read when the socket has data; a socket that
// closes means the daemon or the device went away.
class SpnavSiApp : public SiApp
{
public:
    ~SpnavSiApp() override { SiClose(); }

    int SiInitialize() override { return 0; }

    bool SiOpen(const QString&, QObject* receiver) override
    {
        // A connection already open keeps its first receiver and answers true; a failed spnav_open
        // answers false, since m_open is still unset.
        if (m_open || spnav_open() == -1)
            return m_open;
        m_open = true;
        m_receiver = receiver;
        m_notifier = std::make_unique<QSocketNotifier>(spnav_fd(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { CallHandler(lcQorEventLoop, "SiApp: device events", [this] { ReadEvents(); }); });
        return true;
    }

    // Harmless to repeat: each step checks or resets its own state, so the destructor can call
    // this after an explicit close.
    void SiClose() override
    {
        // Closing may happen while the notifier reports; it is let go once that report is over.
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier.release()->deleteLater();
        }
        if (m_open)
            spnav_close();
        m_open = false;
        m_receiver = nullptr;
    }

    void SiTerminate() override {}

private:
    void ReadEvents()
    {
        spnav_event event;
        bool any = false;
        // A handler may close the device in the middle of this loop; that clears m_receiver and
        // ends the reading.
        while (m_receiver && spnav_poll_event(&event) != 0) {
            // Set for event kinds skipped below as well, since they too explain why the socket was
            // readable.
            any = true;
            SiEventRecord record;
            if (event.type == SPNAV_EVENT_MOTION) {
                const std::int32_t values[6] = { event.motion.x,  event.motion.y,  event.motion.z,
                                                 event.motion.rx, event.motion.ry, event.motion.rz };
                std::copy(values, values + 6, record.data);
                // Six zero values become a Zero record; a single non-zero one makes it Motion.
                const bool rest = std::all_of(values, values + 6, [](std::int32_t v) { return v == 0; });
                record.type = rest ? SiEventRecord::Zero : SiEventRecord::Motion;
            } else if (event.type == SPNAV_EVENT_BUTTON) {
                // Button numbers are shifted up by one: pressing the daemon's button 0 gives
                // pressed 1, while released stays -1.
                record.type = SiEventRecord::Button;
                (event.button.press ? record.pressed : record.released) = event.button.bnum + 1;
            } else {
                continue;
            }
            SpaceWareMessage message(record);
            QCoreApplication::sendEvent(m_receiver, &message);
        }
        if (any || !m_receiver)
            return;
        // Readable without an event: the daemon closed the connection.
        char byte = 0;
        // recv gives 0 when the other end has closed the connection and -1 when there is merely
        // nothing to read. MSG_PEEK leaves any byte in place for the library, and MSG_DONTWAIT
        // keeps the call from blocking.
        if (::recv(spnav_fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
            // SiClose clears m_receiver, so it is kept here for the last message. Closing comes
            // first, which lets the handler open the device again.
            QPointer<QObject> receiver = m_receiver;
            SiClose();
            if (receiver) {
                SpaceWareMessage message(SiEventRecord(), true);
                QCoreApplication::sendEvent(receiver, &message);
            }
        }
    }

    bool m_open = false;
    QObject* m_receiver = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

std::unique_ptr<SiApp> MakeSystemSiApp()
{
    return std::make_unique<SpnavSiApp>();
}
#else
std::unique_ptr<SiApp> MakeSystemSiApp()
{
    // SiInitialize still succeeds with this device; it is SiOpen that reports that none is there.
    auto none = std::make_shared<SimulatedSpaceDevice>();
    none->available = false;
    return std::make_unique<SimulatedSiApp>(none);
}
#endif
