#pragma once
// The base of a machine process: a program that drives a robot or another
// positioning device for the measuring host. Logon connects the heartbeat to
// the host, starts the packet listener and logs on as "Machine"; the host's
// machine commands then arrive through the virtual handlers, and the process
// reports back with completion results and motion-completed packets. When the
// heartbeat closes the process ends.
//
// Everything runs on the thread that owns the object (its event loop delivers
// commands and heartbeat loss). Only the host may command the machine: once
// connected, packets are read from the host's address alone unless the link
// settings already name the peers allowed.
#include "qorcore/link/transport/CmdLineSocket.h"
#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/process/KVMBQuickSock.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/SockAddress.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class KVMBHeartbeat;
class QEventLoop;

class KVMachineBase : public CObject
{
    DECLARE_DYNAMIC(KVMachineBase)
public:
    KVMachineBase();
    ~KVMachineBase() override;
    KVMachineBase(const KVMachineBase&) = delete;
    KVMachineBase& operator=(const KVMachineBase&) = delete;

    // Connects to the host named on the command line (once), else to the one the
    // log-on dialog gives, until a connection works or the dialog is cancelled;
    // then listens and logs on. On failure the process is ended and false
    // returned.
    virtual bool Logon();
    // Asks the user for the host address (into GetHostAddress); false when
    // cancelled. The base has no dialog.
    virtual bool PopLogonDialog();
    // The base has no hardware: it switches simulation mode on and returns false.
    virtual bool ConnectToHardware();
    virtual bool DisconnectFromHardware();
    // Shows the text in a message box with an OK button; the number is for
    // derived processes.
    virtual void StatusMsg(const QString& text, int code);
    // Motion commands; the base does nothing. A derived process moves and then
    // calls SignalMotionCompleted or SignalMotionFailed.
    virtual void OnKVMBDriveMachineToActuatorValues(const KVMBDriveMachineToActuatorValues& command);
    virtual void OnKVMBDriveMachineToFrame(const KVMBDriveMachineToFrame& command);
    virtual void OnKVMBDriveMachineToNamedPosition(const KVMBDriveMachineToNamedPosition& command);
    virtual void OnKVMBDriveMachineThroughPath(const KVMBDriveMachineThroughPath& command);
    // Parameter and state queries of a derived process; true when handled. The
    // base handles none.
    virtual bool OnSetMachineParameter(const KVMBSetMachineParameter& request);
    virtual bool OnGetStatusNow(KVMBMachineStatusUpdate& status);
    virtual bool OnGetMachineParam(KVMBMachineParameter& parameter);
    // The host is gone: the heartbeat is closed and the process ends.
    virtual void OnHeartbeatStopped();

    // Link.
    bool ConnectToKV();
    bool DisconnectFromKV();
    bool IsConnectedToKV() const { return m_connected; }
    // True only while connected and the batch went out.
    bool SendPacketToKV(const CObject* object);
    bool ActivateMachineQuickSock();
    bool IsSimulationMode() const { return m_simulation; }
    void SetSimulationMode(bool on) { m_simulation = on; }

    // Completion results: a command's result is kept when it arrives and sent
    // back with the status (2 success, 3 failure) once the command completes.
    void OnMPResult(const MPResult& result);
    void ProcessCompleted(int status);
    bool IsResultPending() const { return m_resultPending != 0; }
    // The end of a motion: the state reached, or a failure with a default state.
    bool SignalMotionCompleted(const KVMBMachineStatusUpdate& reached);
    bool SignalMotionFailed();

    // Waiting inside a handler while the event loop goes on serving. A wait ends at once, with nothing, when the
    // process is told to end (with the host gone nothing else would end it) or this object is destroyed; a wait
    // asked for while the process is ending does not start. A time-out of 0 seconds means none.
    // The host's next packet of the class (or derived from it), or null.
    std::unique_ptr<CObject> WaitForHost(const CRuntimeClass* cls, double timeoutSeconds);
    // The hardware's motions: a derived process calls BeginMotion when it sets one going and EndMotion when the
    // hardware reports its end. WaitForMotion waits for the running motion to end: true when it completed; false
    // when it failed, the time ran out or the process is ending. With no motion running it returns at once how
    // the last one ended.
    void BeginMotion();
    void EndMotion(bool completed);
    bool IsMotionRunning() const { return m_motionRunning; }
    bool WaitForMotion(double timeoutSeconds);

    // Frames.
    void OnKVMBMachineTransformAndWorkingFrame(const KVMBMachineTransformAndWorkingFrame& packet);
    const KVMBMachineTransformAndWorkingFrame& GetMachineTransformAndWorkingFrame() const { return m_frames; }
    Transform MapFrameFromMachineToWorld(const Transform& frame) const;
    Transform MapFrameFromWorldToMachine(const Transform& frame) const;

    // The answering handlers behind the parameter and state queries.
    void OnKVMBSetMachineParameter(const KVMBSetMachineParameter& request);
    void OnKVMBGetStatusNow();
    void OnKVMBGetMachineParameter(KVMBMachineParameter& parameter);

    void SetHostAddress(const SockAddress& address) { m_hostAddress = address; }
    const SockAddress& GetHostAddress() const { return m_hostAddress; }
    CmdLineSocket& GetCommandLine() { return m_cmdLine; }
    KVMBQuickSock& GetQuickSock() { return m_quickSock; }
    // How long the heartbeat connection may take (5000 ms by default).
    void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    // True once the process has been told to end (the quit may still be on its
    // way through the event loop).
    bool IsEnding() const { return m_ending.load(); }

    // From the heartbeat socket, once its connection has closed.
    void HeartbeatClosed(KVMBHeartbeat* socket);

protected:
    // Ends the process: marks it ending, ends the waits in progress and asks the
    // application's event loop to quit. The quit is posted, so a log-on that fails
    // before the loop runs still ends the loop as soon as it starts.
    void EndProcess();
    // Posts the quit to the application; a test or an embedding program may do
    // otherwise.
    virtual void PostQuit();

private:
    void ReplaceHeartbeat();
    void CancelWaits();

    SockAddress m_hostAddress;
    KVMBQuickSock m_quickSock;
    std::unique_ptr<KVMBHeartbeat, void (*)(KVMBHeartbeat*)> m_heartbeat;
    bool m_connected = false;
    bool m_simulation = false;
    KVMBMachineTransformAndWorkingFrame m_frames;
    MPResult m_result;
    int m_resultPending = 0;
    CmdLineSocket m_cmdLine;
    int m_connectTimeoutMs = 5000;
    // Read by waits that must stop once the process is ending.
    std::atomic<bool> m_ending{ false };
    // The allow-list was set by this object from the host's address (and is
    // replaced on the next connection).
    bool m_peerFromHost = false;
    bool m_motionRunning = false;
    bool m_motionCompleted = false;
    // The loops of the motion waits in progress, innermost last; shared with them, so that a wait ended by this
    // object's destruction can still leave the list.
    std::shared_ptr<std::vector<QEventLoop*>> m_motionWaits = std::make_shared<std::vector<QEventLoop*>>();
};
