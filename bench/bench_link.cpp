// The packet link over loopback: encoding and decoding a batch, batches per second with one connection each, and
// the round trip of a measurement request and its result.
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

LinkSettings loopback()
{
    LinkSettings s;
    s.bindAddress = QHostAddress(QHostAddress::LocalHost);
    return s;
}

ZKRequestMeasurement sampleRequest()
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

void BM_EncodeDecodeRequest(benchmark::State& state)
{
    const ZKRequestMeasurement request = sampleRequest();
    for (auto _ : state) {
        const QByteArray bytes = PacketBatchCodec::Encode({ &request });
        PacketBatch batch;
        qint64 consumed = 0;
        QString error;
        PacketBatchCodec::Decode(bytes, {}, batch, consumed, error);
        benchmark::DoNotOptimize(batch);
    }
}
BENCHMARK(BM_EncodeDecodeRequest);

void BM_BatchesPerSecond(benchmark::State& state)
{
    ServerThread server;
    Peer client;
    client.SetDestinationAddress(server->Address());
    const ZKRequestMeasurement request = sampleRequest();
    long sent = 0;
    for (auto _ : state) {
        client.SendPacket(&request);
        ++sent;
        QCoreApplication::processEvents();
    }
    while (server->received < sent)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_BatchesPerSecond)->UseRealTime();

void BM_RequestReplyRoundTrip(benchmark::State& state)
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
BENCHMARK(BM_RequestReplyRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
