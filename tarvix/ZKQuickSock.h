#pragma once
// The instrument link's packet socket: sends requests to the measuring host and dispatches the batches the host
// sends on new connections. Sends are not buffered for a later retry: a request that could not go out has already
// been reported to the controller as failed, and the instrument link sends a pending request again when the host
// logs on, so a retry timer would only deliver it twice.
#include "qorcore/foundation/RepeatedLines.h"
#include "qorcore/link/transport/QuickSock.h"

#include <atomic>

class ZKInstrument;
namespace Qorcore {
class Log;
}

class ZKQuickSock : public QuickSock
{
    DECLARE_DYNAMIC(ZKQuickSock)
public:
    // log receives the trace and failure lines and outlives the socket.
    ZKQuickSock(ZKInstrument* owner, Qorcore::Log& log);

    // The first batch after a new heartbeat names where the host listens; the rest are only dispatched.
    void ProcessPacket(PacketBatch batch) override;
    // Offers each object to a waiting caller, then hands log-ons, headers and measurement results to the owner.
    void ProcessObArray(PacketBatch& batch);
    // Sends only while the owner's heartbeat is connected; 0 otherwise.
    int SendPacket(const CObject* object);

    void SetFirstBatch(bool first) { m_firstBatch = first; }
    bool IsFirstBatch() const { return m_firstBatch; }

private:
    void Trace(const char* text) const;

    ZKInstrument* m_owner; // not owned
    Qorcore::Log& m_log;
    std::atomic<bool> m_firstBatch{ true };
    // Each object of a batch whose handler fails would write a line: a host could fill the log with one batch.
    RepeatedLines m_failureLines;
};
