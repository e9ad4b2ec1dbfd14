/*
 * Hands the events of one input device to every living SpaceBall. Building the first SpaceBall
 * creates the shared master, which opens the device; each device message then arrives in the
 * master's event(), is read into a record and goes to the registered objects in the order they
 * registered. Destroying the last SpaceBall removes the master, at once or, during a dispatch,
 * through a queued call. The master pointer, the list and the dispatch depth have no lock, so all
 * of this must stay on one thread.
 */
#include "qorcore/ui/SpaceBall.h"

#include "platform/HandlerCall.h"

#include <QMetaObject>
#include <QtDebug>
#include <algorithm>

namespace {

SpaceBallMaster* g_master = nullptr;

SpaceBallMaster::DeviceFactory& InstalledFactory()
{
    static SpaceBallMaster::DeviceFactory factory;
    return factory;
}

// Keeps the low 16 bits and reads them as a signed number: 65535 gives -1, 32768 gives -32768, and
// 65537 gives 1.
double Low16Signed(std::int32_t value)
{
    return double(std::int16_t(std::uint16_t(std::uint32_t(value) & 0xFFFFu)));
}

} // namespace

SpaceBall::SpaceBall()
{
    // Only the pointer is stored here, because the derived part of the object is not built yet.
    SpaceBallMaster::Register(this);
}

SpaceBall::~SpaceBall()
{
    SpaceBallMaster::Unregister(this);
}

void SpaceBall::OnSpaceBallTransform(const Transform&, const double&) {}
void SpaceBall::OnSpaceBallZeroEvent() {}
void SpaceBall::OnSpaceBallButtonReleaseEvent(const int&) {}
void SpaceBall::OnSpaceBallButtonPressEvent(const int&) {}

SpaceBallMaster* SpaceBallMaster::Instance()
{
    return g_master;
}

int SpaceBallMaster::RegisteredCount()
{
    return g_master ? int(g_master->m_balls.size()) : 0;
}

SpaceBallMaster::DeviceFactory SpaceBallMaster::SetDeviceFactory(DeviceFactory factory)
{
    // The new factory serves masters created later; a master that already exists keeps its device.
    DeviceFactory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

SpaceBallMaster::SpaceBallMaster()
{
    // The master never shows; it is the object the device's events are sent to.
    setObjectName(QStringLiteral("SpaceBallInputWnd"));
    OpenDevice();
}

SpaceBallMaster::~SpaceBallMaster()
{
    CloseDevice();
    // After Retire a newer master may already be in place while this one awaits deletion, so only
    // its own pointer is cleared.
    if (g_master == this)
        g_master = nullptr;
}

void SpaceBallMaster::OpenDevice()
{
    const DeviceFactory& factory = InstalledFactory();
    m_sdk = factory ? factory() : MakeSystemSiApp();
    if (!m_sdk || m_sdk->SiInitialize() == SiApp::kInitFailed) {
        m_sdk.reset();
        return;
    }
    m_sdkStarted = true;
    if (m_sdk->SiOpen(QString::fromLatin1(kApplicationName), this)) {
        m_deviceOpen = true;
    } else {
        // Without a device the master still serves its SpaceBalls; they just never hear anything.
        m_sdk->SiTerminate();
        // With both flags false CloseDevice has nothing left to undo, although m_sdk stays set.
        m_sdkStarted = false;
    }
}

// Closes before terminating and clears the flags, so a second call, as from the destructor after
// Retire, does nothing. m_sdk itself is kept, since it may still be delivering an event.
void SpaceBallMaster::CloseDevice()
{
    if (!m_sdk)
        return;
    if (m_deviceOpen)
        m_sdk->SiClose();
    if (m_sdkStarted)
        m_sdk->SiTerminate();
    m_deviceOpen = false;
    m_sdkStarted = false;
}

void SpaceBallMaster::Register(SpaceBall* ball)
{
    if (!g_master)
        g_master = new SpaceBallMaster;
    g_master->m_balls.push_back(ball);
    // A SpaceBall built after the last one went, but before Retire runs, keeps this master alive.
    g_master->m_retireWhenIdle = false;
}

void SpaceBallMaster::Unregister(SpaceBall* ball)
{
    SpaceBallMaster* master = g_master;
    if (!master)
        return;
    auto& balls = master->m_balls;
    balls.erase(std::remove(balls.begin(), balls.end(), ball), balls.end());
    if (!balls.empty())
        return;
    if (master->m_dispatchDepth > 0) {
        // The last SpaceBall went while an event is being handed out: the master, and the device that is
        // delivering, are still on the stack, so the master goes once that is over.
        master->m_retireWhenIdle = true;
        return;
    }
    g_master = nullptr;
    delete master;
}

void SpaceBallMaster::Retire()
{
    // The call was queued, so the state is checked again: a SpaceBall may have registered since.
    if (!m_retireWhenIdle || !m_balls.empty())
        return;
    if (g_master == this)
        g_master = nullptr;
    CloseDevice();
    deleteLater();
}

Transform SpaceBallMaster::MotionTransform(const std::int32_t data[6], double* zoom)
{
    Transform transform;
    // The first two angles change sign and the third does not: 3, 65535, 7 gives the vector (-3,
    // 1, 7).
    transform.SetRotation(Vector(-Low16Signed(data[3]), -Low16Signed(data[4]), Low16Signed(data[5])));
    transform.SetTranslation(Vector(Low16Signed(data[0]), Low16Signed(data[1]), 0.0));
    if (zoom)
        *zoom = Low16Signed(data[2]);
    return transform;
}

bool SpaceBallMaster::event(QEvent* event)
{
    if (event->type() != SpaceWareMessage::MessageType())
        return QObject::event(event);
    if (!m_sdk)
        return true;
    SiEventRecord record;
    const int status = m_sdk->SiGetEvent(*event, record);
    if (status == SiApp::kDeviceLost) {
        CloseDevice();
        return true;
    }
    if (status != SiApp::kEventFilled)
        return true;
    // A depth rather than a flag, because a handler may run its own event loop and receive another
    // device event; only the outermost dispatch may start the retirement.
    ++m_dispatchDepth;
    Dispatch(record);
    --m_dispatchDepth;
    if (m_dispatchDepth == 0 && m_retireWhenIdle)
        QMetaObject::invokeMethod(
            this, [this] { Retire(); }, Qt::QueuedConnection);
    return true;
}

void SpaceBallMaster::Dispatch(const SiEventRecord& record)
{
    // A handler may destroy SpaceBalls, its own included: walk a copy and skip those gone meanwhile.
    const std::vector<SpaceBall*> balls = m_balls;
    auto forEach = [&](auto&& call) {
        for (SpaceBall* ball : balls) {
            if (std::find(m_balls.begin(), m_balls.end(), ball) == m_balls.end())
                continue;
            CallHandler(lcQorEventLoop, "SpaceBall: a handler", [&] { call(ball); });
        }
    };
    switch (record.type) {
    case SiEventRecord::Button:
        // -1 means no button. One record can carry both a press and a release, and the press is
        // reported first.
        if (record.pressed != -1)
            forEach([&](SpaceBall* ball) { ball->OnSpaceBallButtonPressEvent(record.pressed); });
        if (record.released != -1)
            forEach([&](SpaceBall* ball) { ball->OnSpaceBallButtonReleaseEvent(record.released); });
        break;
    case SiEventRecord::Motion: {
        double zoom = 0.0;
        const Transform transform = MotionTransform(record.data, &zoom);
        forEach([&](SpaceBall* ball) { ball->OnSpaceBallTransform(transform, zoom); });
        break;
    }
    case SiEventRecord::Zero: forEach([&](SpaceBall* ball) { ball->OnSpaceBallZeroEvent(); }); break;
    default: break;
    }
}
