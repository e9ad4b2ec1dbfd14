#pragma once
// A light machine client of the host's portal: a packet socket of its own that
// announces itself by name to the portal (TCP port 901 unless set otherwise)
// and answers each portal machine command with a completion result. The portal
// has no heartbeat and no connected state.
//
// After ConnectToKV only the host's addresses (all those its name stands for)
// may send to this client, unless the link settings already name the peers
// allowed.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/math/Transform.h"

class KVPPEstablishClient;
class KVPPMachineCommand;

class KVMachinePortal : public QuickSock
{
    DECLARE_DYNAMIC(KVMachinePortal)
public:
    static constexpr quint32 kPortalPort = 901;

    KVMachinePortal();

    // Points the socket at the host's portal, listens on a free port and
    // announces the name; false (after a warning) when either fails.
    bool ConnectToKV(const QString& host, const QString& portalName);
    bool SendNameToKV(const QString& name);
    bool SendFrameToKV(const Transform& frame);
    // Sends the kept result back with the status, when one is pending.
    void SendMPResult(int status);
    void OnMPResult(const MPResult& result);
    bool IsResultPending() const { return m_resultPending != 0; }

    // The portal's port (901 by default).
    void SetPortalPort(quint32 port) { m_portalPort = port; }
    quint32 GetPortalPort() const { return m_portalPort; }

    void ProcessPacket(PacketBatch batch) override;
    virtual void ProcessKVConn(const KVPPEstablishClient& client);
    // Shows what the host asked for, reports the frame back when asked and
    // answers with success.
    virtual void ProcessMachineCommand(const KVPPMachineCommand& command);

private:
    MPResult m_result;
    int m_resultPending = 0;
    quint32 m_portalPort = kPortalPort;
    RepeatedLines m_failureLines;
};
