// example_instrument host:port
// A small instrument interface on the process base: it logs on to the host given on the command line (for
// instance the simulated host, tools/simhost), offers the host's toolbar a measure button and answers each
// measure command (from the toolbar or a measure request) with a simulated point on a circle, which it sends to
// the host as a measurement and prints on its standard output. It ends when the host goes.
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/link/messages/KVIPMeasurement.h"
#include "qorcore/link/messages/KVIRCMeasure.h"
#include "qorcore/link/process/KVInstBase.h"
#include "qorcore/link/process/KVIBWinApp.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QtMath>
#include <cstdio>
#include <memory>

namespace {

class SimulatedTracker : public KVInstBase
{
public:
    SimulatedTracker()
    {
        SetInstrumentType(7);
        SetClientName(QStringLiteral("Simulated Tracker"));
    }

    int ConnectToHardware() override
    {
        KVInstBase::ConnectToHardware();
        OnHardwareConnected(QStringLiteral("Simulated Tracker"), { QStringLiteral("serial 0001") });
        return 1;
    }
    void GetInterfaceRemoteControlCapabilities(int& first, int& second) override
    {
        first = 1; // a measure button on the host's toolbar
        second = 0;
    }
    void OnKVIRCMeasure(KVIRCMeasure&) override { Measure(); }
    void OnKVIPMeasRequest(KVIPMeasRequest&) override { Measure(); }

private:
    void Measure()
    {
        SetInterfaceBusy(true);
        const double angle = qDegreesToRadians(15.0 * m_count++);
        const Vector point(1000.0 * std::cos(angle), 1000.0 * std::sin(angle), 250.0);
        const Vector inWorking = GetInstToWorkingTransform() * point;
        // The host takes the point in the instrument's frame and places it with the frame it keeps for it.
        KVIPMeasurement measurement;
        auto xyz = std::make_unique<KVIPMeasDataXYZ>();
        xyz->m_point = point;
        measurement.m_measData.Add(std::move(xyz));
        measurement.m_text1 = QStringLiteral("Point %1").arg(m_count);
        const bool sent = SendToHost(measurement);
        std::printf("MEASURED %.3f %.3f %.3f%s\n", inWorking.x, inWorking.y, inWorking.z, sent ? "" : " NOT SENT");
        std::fflush(stdout);
        Blast3dUDPData(point, 1.0, double(m_count));
        OnMeasurementDone(2);
        SetInterfaceBusy(false);
    }

    int m_count = 0;
};

class App : public KVIBWinApp
{
public:
    KVInstBase* GetKVIB() override { return &tracker; }
    SimulatedTracker tracker;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    App app;
    CmdLineSocket& cmdLine = app.tracker.GetCmdLine();
    cmdLine.ParseCommandLine(qapp.arguments().mid(1));
    // A host on this computer is reached over loopback, so the interface listens there alone.
    if (cmdLine.m_addressGiven && QHostAddress(cmdLine.m_hostAddress).isLoopback()) {
        LinkSettings settings = app.tracker.GetQuickSock().GetLinkSettings();
        settings.bindAddress = QHostAddress(QHostAddress::LocalHost);
        app.tracker.GetQuickSock().SetLinkSettings(settings);
    }
    app.tracker.DoInitInstanceStuff(false);
    if (!app.tracker.Logon())
        return 1;
    std::printf("LOGGED ON\n");
    std::fflush(stdout);
    return qapp.exec();
}
