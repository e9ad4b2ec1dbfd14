// zkhost host:port [-once]
// Connects to the calibration application at host:port, answers its measurement requests and connects again
// (every 3 s) whenever the heartbeat is lost, until it is stopped. With -once it ends when the heartbeat is lost.
#include "qorcore/link/CmdLineSocket.h"
#include "qorcore/link/ZKMachineBase.h"
#include "qorcore/link/ZKRequestMeasurement.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace {

class SimulatedHost : public ZKMachineBase
{
public:
    void OnZKRequestMeasurement(const ZKRequestMeasurement& request) override
    {
        QTextStream(stdout) << "measurement request: calibration " << request.m_calibrationId << ", tool "
                            << request.m_toolId << ", pose " << request.m_poseIndex << Qt::endl;
        ZKMachineBase::OnZKRequestMeasurement(request);
    }
    void OnHeartbeatStopped() override
    {
        QTextStream(stdout) << "heartbeat lost" << Qt::endl;
        ZKMachineBase::OnHeartbeatStopped();
        if (endOnLoss)
            QCoreApplication::exit(0);
    }
    bool endOnLoss = false;
};

class CommandLine : public CmdLineSocket
{
public:
    bool once = false;

protected:
    void ParseOther(const QString& param, bool isSwitch, bool isLast) override
    {
        if (isSwitch && param.compare(QLatin1String("once"), Qt::CaseInsensitive) == 0)
            once = true;
        else
            CmdLineSocket::ParseOther(param, isSwitch, isLast);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine cmd;
    cmd.ParseCommandLine(app.arguments().mid(1));
    if (!cmd.m_addressGiven || cmd.m_hostPort <= 0 || cmd.m_hostPort > 0xFFFF) {
        QTextStream(stderr) << "usage: zkhost host:port [-once]" << Qt::endl;
        return 2;
    }
    SimulatedHost host;
    host.endOnLoss = cmd.once;
    host.SetCalibrationAppAddress(SockAddress(cmd.m_hostAddress, quint32(cmd.m_hostPort)));
    const auto tryConnect = [&] {
        if (!host.IsConnectedToZK() && host.ConnectToZK())
            QTextStream(stdout) << "connected to " << cmd.m_hostAddress << ":" << cmd.m_hostPort << Qt::endl;
    };
    QTimer reconnect;
    QObject::connect(&reconnect, &QTimer::timeout, tryConnect);
    reconnect.start(3000);
    QTimer::singleShot(0, tryConnect);
    return app.exec();
}
