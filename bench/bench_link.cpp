// The packet link over loopback: encoding and decoding a batch, batches per second with one connection each, and
// the round trip of a measurement request and its result beside a plain TCP echo of the same bytes.
#include "LinkWorkload.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using bench::Peer;
using bench::sampleRequest;
using bench::ServerThread;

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
    bench::requestReplyRoundTrip(state);
}
BENCHMARK(BM_RequestReplyRoundTrip)->UseRealTime();

// The baseline of the round trip: the same request bytes echoed over plain TCP, with a connection per exchange as
// the link makes them, and over one kept connection.
void BM_TcpEchoRoundTrip(benchmark::State& state)
{
    bench::tcpEchoRoundTrip(state, state.range(0) != 0);
}
BENCHMARK(BM_TcpEchoRoundTrip)->ArgName("new_connection")->Arg(1)->Arg(0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
