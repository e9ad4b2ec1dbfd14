#pragma once
// The host's side of the calibration link. A host process derives from it: ConnectToZK opens the heartbeat to the
// calibration application, starts the packet listener and logs on as "KV"; measurement and frame requests then
// arrive through the virtual handlers. The base answers a measurement request with a result made from the request
// itself, so a host without an instrument still closes the loop.
//
// Everything runs on the thread that owns the object (its event loop delivers requests and heartbeat loss).
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/link/process/ZKMachineQuickSock.h"

#include <QString>
#include <memory>

class ZKMachineHeartbeatSocket;
class ZKRequestFrame;
class ZKRequestMeasurement;

class ZKMachineBase : public CObject
{
    DECLARE_DYNAMIC(ZKMachineBase)
public:
    ZKMachineBase();
    ~ZKMachineBase() override;
    ZKMachineBase(const ZKMachineBase&) = delete;
    ZKMachineBase& operator=(const ZKMachineBase&) = delete;

    // Shows the text in a message box with an OK button; the number is for derived hosts.
    virtual void StatusMsg(const QString& text, int code);
    // Connects the heartbeat to the calibration application's address, then listens and logs on. Shows the
    // reason in a message box and returns false on failure.
    virtual bool ConnectToZK();
    // Drops the heartbeat (a fresh unconnected one takes its place); the packet socket, its listener and its
    // buffer stay.
    virtual bool DisconnectFromZK();
    // True only while connected and the batch went out.
    virtual bool SendPacketToZK(const CObject* object);
    virtual void OnZKRequestMeasurement(const ZKRequestMeasurement& request);
    virtual void OnZKRequestFrame(const ZKRequestFrame& request);
    // Heartbeat loss: the base disconnects; the process keeps running and may connect again.
    virtual void OnHeartbeatStopped();

    bool IsConnectedToZK() const { return m_connected != 0; }

    void SetCalibrationAppAddress(const SockAddress& address) { m_zkAddress = address; }
    const SockAddress& GetCalibrationAppAddress() const { return m_zkAddress; }
    ZKMachineQuickSock& GetQuickSock() { return m_quickSock; }
    // How long the heartbeat connection may take (5000 ms by default).
    void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

    // From the heartbeat socket, once its connection has closed.
    void HeartbeatClosed(ZKMachineHeartbeatSocket* socket);

private:
    bool ActivateZKMachineQuickSock();
    void ReplaceHeartbeat();

    SockAddress m_zkAddress;
    ZKMachineQuickSock m_quickSock;
    std::unique_ptr<ZKMachineHeartbeatSocket, void (*)(ZKMachineHeartbeatSocket*)> m_heartbeat;
    int m_connected = 0;
    int m_connectTimeoutMs = 5000;
};
