#pragma once
// A simulated measuring host: logs on to the calibration application as "KV" and answers each measurement request
// with what the instrument would see of the true robot (TrueRobot). It records the frames the application sends,
// and can drop its heartbeat once after a given pose and log on again, as a host that restarts does.
//
// Lives on the thread whose event loop runs it, like every ZKMachineBase.
#include "qorcore/link/process/ZKMachineBase.h"
#include "qorcore/math/Transform.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class TrueRobot;

class SimHost : public ZKMachineBase
{
public:
    // robot is not owned and outlives the host.
    explicit SimHost(TrueRobot& robot);
    ~SimHost() override;

    // Restart once after this pose index has been answered: the next request for another pose is left
    // unanswered, the heartbeat drops and the host logs on again (the application then sends its pending request
    // again). -1: never.
    void SetRestartAfterPose(int poseIndex) { m_restartAfterPose = poseIndex; }
    // Reports lines such as "measured calPose3" and "frame received"; none by default.
    void SetReporter(std::function<void(const QString&)> reporter) { m_report = std::move(reporter); }

    void OnZKRequestMeasurement(const ZKRequestMeasurement& request) override;
    void OnZKRequestFrame(const ZKRequestFrame& request) override;
    // The application dropped the heartbeat: disconnect (the base), report, then call the handler if any.
    void OnHeartbeatStopped() override;
    void SetHeartbeatLostHandler(std::function<void()> handler) { m_onLost = std::move(handler); }

    int GetMeasurementCount() const { return m_measurements; }
    int GetRestartCount() const { return m_restarts; }
    const std::vector<Transform>& GetReceivedFrames() const { return m_frames; }

private:
    void Report(const QString& line) const;
    void Restart();

    TrueRobot& m_robot;
    int m_restartAfterPose = -1;
    int m_measurements = 0;
    int m_restarts = 0;
    bool m_restartPoseAnswered = false;
    bool m_restarted = false;
    std::vector<Transform> m_frames;
    std::function<void(const QString&)> m_report;
    std::function<void()> m_onLost;
    QObject m_timerContext; // a pending restart dies with the host
};
