#include "tools/zkhost/SimHost.h"

#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "tools/zkhost/TrueRobot.h"

#include <QTimer>

SimHost::SimHost(TrueRobot& robot) : m_robot(robot) {}

SimHost::~SimHost() = default;

void SimHost::Report(const QString& line) const
{
    if (m_report)
        m_report(line);
}

void SimHost::OnZKRequestMeasurement(const ZKRequestMeasurement& request)
{
    if (!m_restarted && m_restartPoseAnswered && request.m_poseIndex != m_restartAfterPose) {
        // The restart comes with the request after the chosen pose: that pose's answer has certainly been read
        // (the application asked for the next one), and this request stays pending with the application, which
        // sends it again when the host logs on.
        m_restarted = true;
        Report(QStringLiteral("restarting: calPose%1 left unanswered").arg(request.m_poseIndex));
        DisconnectFromZK();
        QTimer::singleShot(0, &m_timerContext, [this] { Restart(); });
        return;
    }
    const ZKMeasurementResult result = m_robot.Measure(request);
    ++m_measurements;
    const bool sent = SendPacketToZK(&result);
    Report(QStringLiteral("%1 %2 (calibration %3, tool %4)%5")
               .arg(result.m_valid ? QStringLiteral("measured") : QStringLiteral("cannot measure"), result.m_pointName)
               .arg(request.m_calibrationId)
               .arg(request.m_toolId)
               .arg(sent ? QString() : QStringLiteral(", not sent")));
    if (m_restartAfterPose >= 0 && request.m_poseIndex == m_restartAfterPose)
        m_restartPoseAnswered = true;
}

void SimHost::Restart()
{
    ++m_restarts;
    Report(QStringLiteral("restarting: logging on again"));
    ConnectToZK();
}

void SimHost::OnZKRequestFrame(const ZKRequestFrame& request)
{
    m_frames.push_back(request.m_frame);
    Vector t;
    Vector r;
    request.m_frame.GetTranslationRotation(t, r);
    Report(QStringLiteral("frame received: %1 %2 %3 / %4 %5 %6").arg(t.x).arg(t.y).arg(t.z).arg(r.x).arg(r.y).arg(r.z));
}

void SimHost::OnHeartbeatStopped()
{
    ZKMachineBase::OnHeartbeatStopped();
    Report(QStringLiteral("heartbeat lost"));
    if (m_onLost)
        m_onLost();
}
