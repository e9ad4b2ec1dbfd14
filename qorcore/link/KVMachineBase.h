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
#include "qorcore/link/CmdLineSocket.h"
#include "qorcore/link/KVMBMessages.h"
#include "qorcore/link/KVMBQuickSock.h"
#include "qorcore/link/MPResult.h"
#include "qorcore/link/SockAddress.h"

#include <QString>
#include <atomic>
#include <memory>

class KVMBHeartbeat;

class KVMachineBase : public CObject {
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
    // Ends the process: marks it ending and asks the application's event loop to
    // quit. The quit is posted, so a log-on that fails before the loop runs still
    // ends the loop as soon as it starts.
    void EndProcess();
    // Posts the quit to the application; a test or an embedding program may do
    // otherwise.
    virtual void PostQuit();

private:
    void ReplaceHeartbeat();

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
    std::atomic<bool> m_ending { false };
    // The allow-list was set by this object from the host's address (and is
    // replaced on the next connection).
    bool m_peerFromHost = false;
};
