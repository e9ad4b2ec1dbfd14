#pragma once
// A window that wants the motions and button presses of the six-degrees-of-freedom input device derives from
// SpaceBall and overrides the notifications it needs. All SpaceBall objects of the process share one
// SpaceBallMaster, which opens the device while at least one of them exists and hands every event to each.
// Everything here runs on the user-interface thread.
#include "qorcore/math/Transform.h"
#include "qorcore/ui/SiApp.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class SpaceBall
{
public:
    SpaceBall();
    virtual ~SpaceBall();
    SpaceBall(const SpaceBall&) = delete;
    SpaceBall& operator=(const SpaceBall&) = delete;

    // The device moved: rotation and translation (x, y) in transform, the push or pull along z in zoom.
    virtual void OnSpaceBallTransform(const Transform& transform, const double& zoom);
    // The device came to rest.
    virtual void OnSpaceBallZeroEvent();
    // Buttons 1 to 8, 31 for the pick button.
    virtual void OnSpaceBallButtonReleaseEvent(const int& button);
    virtual void OnSpaceBallButtonPressEvent(const int& button);
};

class SpaceBallMaster : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kApplicationName = "Qor-SP-Interface";
    using DeviceFactory = std::function<std::unique_ptr<SiApp>()>;

    // The master while any SpaceBall exists, otherwise null.
    static SpaceBallMaster* Instance();
    static int RegisteredCount();
    // The device a new master opens (null restores the system's device); returns the previous factory.
    static DeviceFactory SetDeviceFactory(DeviceFactory factory);

    bool IsDeviceOpen() const { return m_deviceOpen; }

    // The transform of a motion event: each value taken as its low 16 bits, signed; the rotation
    // Rz(rz) Ry(-ry) Rx(-rx) in degrees with the translation (tx, ty, 0); zoom is tz.
    static Transform MotionTransform(const std::int32_t data[6], double* zoom);

protected:
    bool event(QEvent* event) override;

private:
    friend class SpaceBall;
    SpaceBallMaster();
    ~SpaceBallMaster() override;
    static void Register(SpaceBall* ball);
    static void Unregister(SpaceBall* ball);

    void OpenDevice();
    void CloseDevice();
    void Dispatch(const SiEventRecord& record);
    // Called each time the last SpaceBall goes: at once, or after the event being handed out.
    void Retire();

    std::unique_ptr<SiApp> m_sdk;
    bool m_sdkStarted = false;
    bool m_deviceOpen = false;
    std::vector<SpaceBall*> m_balls;
    int m_dispatchDepth = 0;
    bool m_retireWhenIdle = false;
};
