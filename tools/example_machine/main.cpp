// example_machine HOST:PORT [RUN_SIM]
// A machine process as the measuring host starts it: logs on to the host named
// on the command line, then moves a simulated six-axis machine as the host
// commands. A motion takes a short while (run on timers, never blocking the
// event loop); the host then hears that it completed with the state reached. A
// path or a named position the machine does not know fails. The process ends
// when the host closes the heartbeat.
#include "qorcore/link/KVMachineBase.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <map>

namespace {

class SimulatedMachine : public KVMachineBase {
public:
    SimulatedMachine()
    {
        m_state.m_actuatorValues.SetSize(6, 1);
        m_named[QStringLiteral("home")] = Transform();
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

private:
    // A motion takes 200 ms; a new command while one runs fails, as a real
    // controller would refuse it.
    void Move(const KVMBMachineStatusUpdate& target)
    {
        if (m_moving) {
            SignalMotionFailed();
            return;
        }
        m_moving = true;
        QTimer::singleShot(200, [this, target] {
            m_moving = false;
            m_state = target;
            Finish(true);
        });
    }
    void Finish(bool ok)
    {
        if (ok)
            SignalMotionCompleted(m_state);
        else
            SignalMotionFailed();
        ProcessCompleted(ok ? MPResult::Success : MPResult::Failure);
    }

    KVMBMachineStatusUpdate m_state;
    std::map<QString, Transform> m_named;
    bool m_moving = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimulatedMachine machine;
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    machine.GetCommandLine().ParseCommandLine(arguments);
    if (!machine.Logon())
        return 1;
    return app.exec();
}
