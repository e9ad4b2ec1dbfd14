// example_machine HOST:PORT [RUN_SIM] [-MOTION_MS:<ms>] [-PORTAL:<port>]
// A machine process as the measuring host starts it: logs on to the host named
// on the command line, then moves a simulated six-axis machine as the host
// commands. A motion takes a while (MOTION_MS, 200 ms unless given); the
// handler waits for it while the event loop goes on serving, then tells the
// host that it completed with the state reached and answers the step. A path
// or a named position the machine does not know fails. With PORTAL it also
// announces itself to the host's portal on that port and answers portal
// commands. The process ends (exit code 0) when the host closes the heartbeat,
// also in the middle of a motion; it ends with 1 when it cannot log on.
#include "qorcore/link/process/KVMachineBase.h"
#include "qorcore/link/process/KVMachinePortal.h"

#include <QCoreApplication>
#include <QTimer>
#include <map>

namespace {

class SimulatedMachine : public KVMachineBase
{
public:
    SimulatedMachine()
    {
        m_state.m_actuatorValues.SetSize(6, 1);
        m_named[QStringLiteral("home")] = Transform();
        m_motion.setSingleShot(true);
        QObject::connect(&m_motion, &QTimer::timeout, [this] {
            m_state = m_target;
            EndMotion(true);
        });
    }

    void OnKVMBDriveMachineToActuatorValues(const KVMBDriveMachineToActuatorValues& command) override
    {
        if (command.m_target.GetSize() != m_state.m_actuatorValues.GetSize()) {
            Finish(false);
            return;
        }
        KVMBMachineStatusUpdate target = m_state;
        target.m_actuatorValues = command.m_target;
        Move(target);
    }
    void OnKVMBDriveMachineToFrame(const KVMBDriveMachineToFrame& command) override
    {
        KVMBMachineStatusUpdate target = m_state;
        target.m_frame = MapFrameFromWorldToMachine(command.m_target);
        Move(target);
    }
    void OnKVMBDriveMachineToNamedPosition(const KVMBDriveMachineToNamedPosition& command) override
    {
        const auto it = m_named.find(command.m_position);
        if (it == m_named.end()) {
            Finish(false);
            return;
        }
        KVMBMachineStatusUpdate target = m_state;
        target.m_frame = it->second;
        Move(target);
    }
    void OnKVMBDriveMachineThroughPath(const KVMBDriveMachineThroughPath&) override
    {
        Finish(false); // this machine follows no paths
    }
    bool OnGetStatusNow(KVMBMachineStatusUpdate& status) override
    {
        status = m_state;
        return true;
    }

    void SetMotionTime(int ms) { m_motionMs = qMax(0, ms); }

private:
    // Sets the motion going and waits for it. A new command while one runs
    // fails, as a real controller would refuse it.
    void Move(const KVMBMachineStatusUpdate& target)
    {
        if (IsMotionRunning()) {
            SignalMotionFailed();
            return;
        }
        m_target = target;
        BeginMotion();
        m_motion.start(m_motionMs);
        // Far longer than a motion takes: a machine that never arrives fails the step.
        const bool reached = WaitForMotion(m_motionMs / 1000.0 + 10.0);
        if (IsMotionRunning()) {
            // The time ran out or the process is ending: the machine stops where it is.
            m_motion.stop();
            EndMotion(false);
        }
        Finish(reached);
    }
    void Finish(bool ok)
    {
        if (ok)
            SignalMotionCompleted(m_state);
        else
            SignalMotionFailed();
        ProcessCompleted(ok ? MPResult::Success : MPResult::Failure);
    }

    int m_motionMs = 200;
    KVMBMachineStatusUpdate m_state;
    KVMBMachineStatusUpdate m_target;
    QTimer m_motion;
    std::map<QString, Transform> m_named;
};

// The value of a switch given as "NAME:value", or the fallback.
int switchValue(const QStringList& switches, const QString& name, int fallback)
{
    for (const QString& s : switches) {
        if (s.section(QLatin1Char(':'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return s.section(QLatin1Char(':'), 1).toInt();
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    SimulatedMachine machine;
    const CmdLineSocket& commandLine = machine.GetCommandLine();
    machine.GetCommandLine().ParseCommandLine(arguments);
    machine.SetMotionTime(switchValue(commandLine.m_otherSwitches, QStringLiteral("MOTION_MS"), 200));
    if (!machine.Logon())
        return 1;
    KVMachinePortal portal;
    if (const int portalPort = switchValue(commandLine.m_otherSwitches, QStringLiteral("PORTAL"), 0)) {
        portal.SetPortalPort(quint32(portalPort));
        // The machine serves its host without the portal too: a failure is only shown.
        portal.ConnectToKV(machine.GetHostAddress().GetComputer(), QStringLiteral("Example machine"));
    }
    return app.exec();
}
