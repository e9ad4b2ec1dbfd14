#pragma once
// A stand-in for the measuring host as a machine process or a portal client
// sees it: the first connection to its port is the heartbeat (a portal client
// has none), every later one a batch. It keeps every object it receives and
// runs on a thread of its own, as the host runs in a process of its own.
#include "LinkTestUtil.h"

#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"

#include "platform/Prompts.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace linktest {

class MachineHost
{
public:
    class PacketSock : public QuickSock
    {
    public:
        explicit PacketSock(MachineHost* host) : m_host(host) {}
        // Answers go to the address the latest header names, as a host does.
        void ProcessPacket(PacketBatch batch) override
        {
            if (QuickHeader* header = ProcessPacketHeader(batch))
                SetDestinationAddress(header->GetAddress());
            for (auto& item : batch) {
                if (item)
                    m_host->received.push_back(std::move(item));
            }
        }

    private:
        MachineHost* m_host;
    };

    // With a heartbeat, the first connection is taken as one; without, every
    // connection is a batch.
    explicit MachineHost(bool withHeartbeat = true) : packets(this)
    {
        packets.SetLinkSettings(loopbackSettings());
        QObject::connect(&listener, &QTcpServer::newConnection, [this, withHeartbeat] {
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                if (!withHeartbeat || HeartbeatUp())
                    packets.ReadAcceptedSocket(socket);
                else
                    heartbeat = socket;
            }
        });
        listener.listen(QHostAddress::LocalHost, 0);
    }

    SockAddress Address() const { return SockAddress(QStringLiteral("127.0.0.1"), listener.serverPort()); }
    bool HeartbeatUp() const { return heartbeat && heartbeat->state() == QAbstractSocket::ConnectedState; }

    // The received objects of the class, in order (read them on the host's
    // thread).
    template <class T>
    std::vector<const T*> Of() const
    {
        std::vector<const T*> out;
        for (const auto& o : received) {
            if (auto* t = dynamic_cast<const T*>(o.get()))
                out.push_back(t);
        }
        return out;
    }

    QTcpServer listener;
    QPointer<QTcpSocket> heartbeat;
    PacketSock packets;
    std::vector<std::unique_ptr<CObject>> received;
};

// The host on its own thread.
struct HostOnItsThread
{
    explicit HostOnItsThread(bool withHeartbeat = true) : host(peer.Make<MachineHost>(withHeartbeat)) {}
    template <class F>
    auto operator()(F&& call)
    {
        return peer.Run(std::forward<F>(call));
    }
    SockAddress Address()
    {
        return peer.Run([&] { return host->Address(); });
    }
    // Runs the call with the received objects of the class, on the host's thread.
    template <class T, class F>
    auto With(F&& call)
    {
        return peer.Run([&] { return call(host->Of<T>()); });
    }
    template <class T>
    bool WaitFor(size_t count)
    {
        return peer.Until([&] { return host->Of<T>().size() >= count; });
    }
    int Send(const std::vector<const CObject*>& objects)
    {
        return peer.Run([&] { return host->packets.SendPackets(objects); });
    }

    PeerThread peer;
    PeerThread::Ptr<MachineHost> host;
};

// Scripted prompts for the length of a test, recording what was shown.
struct PromptsGuard
{
    PromptsGuard()
    {
        auto p = std::make_unique<ScriptedPrompts>();
        prompts = p.get();
        previous = QorPrompts::Install(std::move(p));
    }
    ~PromptsGuard() { QorPrompts::Install(std::move(previous)); }
    PromptsGuard(const PromptsGuard&) = delete;
    PromptsGuard& operator=(const PromptsGuard&) = delete;
    QStringList Texts() const
    {
        QStringList out;
        for (const auto& s : prompts->shown())
            out << s.text;
        return out;
    }
    ScriptedPrompts* prompts;
    std::unique_ptr<QorPrompts> previous;
};

} // namespace linktest
