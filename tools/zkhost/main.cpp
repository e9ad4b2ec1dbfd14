// zkhost host:port [-model:<file.ManipKin>] [-errors:<file.ini>] [-noise:<sigma mm>] [-seed:<n>]
//        [-outlier:<pose index>:<mm>] [-restart:<pose index>] [-once]
// A simulated measuring host. It connects to the calibration application at host:port, logs on as "KV" and
// answers each measurement request with the point and frame of a "true" robot at the request's joint values: the
// nominal model (the six-axis default unless -model gives a model file) with known errors added (a fixed set, see
// TrueRobotErrors::Default, unless -errors gives a settings file with [Base] Offset=, [Tool] Offset= and [Links]
// <index>= entries). -noise adds seeded Gaussian noise, -outlier adds mm along z to one pose, -restart drops the
// heartbeat after that pose and logs on again. It reconnects every 3 s whenever the heartbeat is lost, until it is
// stopped; with -once it ends when the heartbeat is lost.
#include "qorcore/link/transport/CmdLineSocket.h"
#include "tools/zkhost/SimHost.h"
#include "tools/zkhost/TrueRobot.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <optional>

namespace {

class CommandLine : public CmdLineSocket
{
public:
    bool once = false;
    QString model;
    QString errors;
    double noise = 0.0;
    unsigned seed = 1;
    std::optional<std::pair<int, double>> outlier;
    int restartAfter = -1;
    QStringList problems;

protected:
    void ParseOther(const QString& param, bool isSwitch, bool isLast) override
    {
        if (!isSwitch) {
            CmdLineSocket::ParseOther(param, isSwitch, isLast);
            return;
        }
        const QString name = param.section(QLatin1Char(':'), 0, 0).toLower();
        const QString value = param.section(QLatin1Char(':'), 1);
        bool ok = true;
        if (name == QLatin1String("once")) {
            once = true;
        } else if (name == QLatin1String("model")) {
            model = value;
        } else if (name == QLatin1String("errors")) {
            errors = value;
        } else if (name == QLatin1String("noise")) {
            noise = value.toDouble(&ok);
        } else if (name == QLatin1String("seed")) {
            seed = value.toUInt(&ok);
        } else if (name == QLatin1String("outlier")) {
            bool indexOk = false;
            const int index = value.section(QLatin1Char(':'), 0, 0).toInt(&indexOk);
            const double mm = value.section(QLatin1Char(':'), 1).toDouble(&ok);
            ok = ok && indexOk;
            if (ok)
                outlier = std::make_pair(index, mm);
        } else if (name == QLatin1String("restart")) {
            restartAfter = value.toInt(&ok);
        } else {
            CmdLineSocket::ParseOther(param, isSwitch, isLast);
        }
        if (!ok)
            problems << param;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandLine cmd;
    cmd.ParseCommandLine(app.arguments().mid(1));
    if (!cmd.m_addressGiven || cmd.m_hostPort <= 0 || cmd.m_hostPort > 0xFFFF || !cmd.problems.isEmpty()) {
        for (const QString& problem : cmd.problems)
            err << "cannot read the switch " << problem << Qt::endl;
        err << "usage: zkhost host:port [-model:<file.ManipKin>] [-errors:<file.ini>] [-noise:<sigma mm>] "
               "[-seed:<n>] [-outlier:<pose>:<mm>] [-restart:<pose>] [-once]"
            << Qt::endl;
        return 2;
    }

    TrueRobot robot;
    QString reason;
    if (!cmd.model.isEmpty() && !robot.LoadNominal(cmd.model, &reason)) {
        err << reason << Qt::endl;
        return 1;
    }
    if (!cmd.errors.isEmpty()) {
        TrueRobotErrors errors;
        if (!TrueRobotErrors::Load(cmd.errors, errors, &reason)) {
            err << reason << Qt::endl;
            return 1;
        }
        robot.SetErrors(errors);
    }
    robot.SetNoise(cmd.noise, cmd.seed);
    if (cmd.outlier)
        robot.SetOutlier(cmd.outlier->first, cmd.outlier->second);

    SimHost host(robot);
    host.SetRestartAfterPose(cmd.restartAfter);
    host.SetReporter([&out](const QString& line) { out << line << Qt::endl; });
    host.SetCalibrationAppAddress(SockAddress(cmd.m_hostAddress, quint32(cmd.m_hostPort)));
    if (cmd.once)
        host.SetHeartbeatLostHandler([] { QCoreApplication::exit(0); });
    const auto tryConnect = [&] {
        if (!host.IsConnectedToZK() && host.ConnectToZK())
            out << "connected to " << cmd.m_hostAddress << ":" << cmd.m_hostPort << Qt::endl;
    };
    QTimer reconnect;
    QObject::connect(&reconnect, &QTimer::timeout, tryConnect);
    reconnect.start(3000);
    QTimer::singleShot(0, tryConnect);
    return app.exec();
}
