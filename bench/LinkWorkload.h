#pragma once
// The loopback link workload the benchmark programs share: a peer that answers measurement requests on a thread of
// its own, the request and reply round trip through it, and a plain TCP echo of the same bytes as its baseline.
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

inline LinkSettings loopback()
{
    LinkSettings s;
    s.bindAddress = QHostAddress(QHostAddress::LocalHost);
    return s;
}

inline ZKRequestMeasurement sampleRequest()
{
    ZKRequestMeasurement r;
    r.m_poseIndex = 3;
    r.m_requestedFrame = Transform(10, 20, 30, 100, 200, 300);
    r.m_jointValues.SetSize(6, 1);
    return r;
}

// Answers every request with a result sent to the header's address; counts what arrives.
class Peer : public QuickSock
{
public:
    Peer()
    {
        SetLinkSettings(loopback());
        SetListeningPort(0);
        ListenForPackets(std::make_unique<QuickSockListen>());
    }
    void ProcessPacket(PacketBatch batch) override
    {
        ++received;
        const QuickHeader* header = ProcessPacketHeader(batch);
        for (auto& item : batch) {
            if (SomeoneIsWaitingForThisPacket(item))
                continue;
            if (header && item && item->IsKindOf(RUNTIME_CLASS(ZKRequestMeasurement))) {
                ZKMeasurementResult result(static_cast<ZKRequestMeasurement&>(*item));
                result.m_valid = true;
                SendPacket(header->GetAddress(), &result);
            }
        }
    }
    SockAddress Address() const { return SockAddress(QStringLiteral("127.0.0.1"), GetListeningAddress().GetPort()); }
    std::atomic<long> received{ 0 };
};

// The server runs on a thread of its own, as it would in a process of its own: a send counts once the receiver has
// read the batch, so the two ends need loops of their own.
class ServerThread
{
public:
    ServerThread() : m_context(std::make_unique<QObject>())
    {
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context.get(), [this] { m_server = std::make_unique<Peer>(); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            m_context.get(), [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Peer& operator*() { return *m_server; }
    Peer* operator->() { return m_server.get(); }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<Peer> m_server;
};

// One request sent with its header and the peer's reply awaited, one connection each way as the link makes them.
inline void requestReplyRoundTrip(benchmark::State& state)
{
    ServerThread server;
    Peer client;
    client.SetDestinationAddress(server->Address());
    client.SetListeningAddress(client.Address());
    const ZKRequestMeasurement request = sampleRequest();
    long answered = 0;
    for (auto _ : state) {
        client.SendPacketWithHeader(&request);
        if (client.WaitForQuickSockPacket(RUNTIME_CLASS(ZKMeasurementResult), 5.0))
            ++answered;
    }
    state.SetItemsProcessed(answered);
    if (answered != long(state.iterations()))
        state.SkipWithError("a reply did not arrive");
}

// A plain TCP echo on loopback: a thread accepts connections and writes back every byte it reads until the client
// closes. Blocking sockets without any framing, the least a request and reply over TCP can cost.
class EchoServer
{
public:
    EchoServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~EchoServer()
    {
        m_stopping = true;
        // Wakes the blocked accept, which then fails and ends the loop.
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    quint16 Port() const { return m_port; }

    // A connected client socket with Nagle's delay off, as the link's sockets have it; -1 on failure.
    int Connect() const
    {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (client >= 0)
                ::close(client);
            return -1;
        }
        noDelay(client);
        return client;
    }

    // Sends the bytes and reads as many back.
    static bool Exchange(int socket, const QByteArray& bytes, QByteArray& reply)
    {
        reply.resize(bytes.size());
        return writeAll(socket, bytes.constData(), size_t(bytes.size()))
               && readAll(socket, reply.data(), size_t(reply.size()));
    }

private:
    static void noDelay(int socket)
    {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    static bool writeAll(int socket, const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            data += written;
            size -= size_t(written);
        }
        return true;
    }

    static bool readAll(int socket, char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t read = ::recv(socket, data, size, 0);
            if (read <= 0)
                return false;
            data += read;
            size -= size_t(read);
        }
        return true;
    }

    void serve()
    {
        while (!m_stopping) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            noDelay(connection);
            char buffer[4096];
            ssize_t read = 0;
            while ((read = ::recv(connection, buffer, sizeof buffer, 0)) > 0)
                if (!writeAll(connection, buffer, size_t(read)))
                    break;
            ::close(connection);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{ false };
    std::thread m_thread;
};

// The bytes of a request as the link puts them on the wire, header included, echoed back. With newConnection
// each exchange connects and closes as the link does for every message; without, one connection carries them all.
inline void tcpEchoRoundTrip(benchmark::State& state, bool newConnection)
{
    EchoServer server;
    const ZKRequestMeasurement request = sampleRequest();
    const QuickHeader header(SockAddress(QStringLiteral("127.0.0.1"), 1));
    const QByteArray bytes = PacketBatchCodec::Encode({ &header, &request });
    QByteArray reply;
    int kept = newConnection ? -1 : server.Connect();
    long echoed = 0;
    for (auto _ : state) {
        const int socket = newConnection ? server.Connect() : kept;
        if (socket >= 0 && EchoServer::Exchange(socket, bytes, reply) && reply == bytes)
            ++echoed;
        if (newConnection && socket >= 0)
            ::close(socket);
    }
    if (kept >= 0)
        ::close(kept);
    state.SetItemsProcessed(echoed);
    state.counters["bytes"] = double(bytes.size());
    if (echoed != long(state.iterations()))
        state.SkipWithError("an echo did not come back");
}

} // namespace bench
