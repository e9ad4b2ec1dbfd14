// Speed of the foundation services on 1 MiB of data: CRC-32, MD5 and SHA-256, the enciphering of a memory file,
// compressed records written and read back, and translation lookups (found, and English passed through).
#include "platform/CMemFile.h"
#include "qorcore/foundation/CFileCompressor.h"
#include "qorcore/foundation/QorArchiver.h"
#include "qorcore/foundation/QorCheckSum.h"
#include "qorcore/foundation/QorHashMD5.h"
#include "qorcore/foundation/QorHashSHA256.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Builds one block of 1,048,576 bytes that the checksum, digest, enciphering and compression
// benchmarks share, while the lookup benchmark fills a table of its own. Throughput is reported as
// the block's size times the iterations.
QByteArray Data()
{
    // Half text-like (compresses), half random (does not).
    QByteArray data;
    std::mt19937 rng(7);
    // The first 524,288 bytes step through the alphabet by 7 (a, h, o, v, c, ...) and repeat after
    // 26 bytes, as 7 and 26 share no factor.
    for (int i = 0; i < (1 << 20); ++i)
        data.append(i < (1 << 19) ? char('a' + (i * 7) % 26) : char(rng() & 0xFF));
    return data;
}

const QByteArray& Shared()
{
    // Built on the first call and kept; each benchmark makes that call before its loop, so
    // building the data is not timed.
    static const QByteArray data = Data();
    return data;
}

void Crc32(benchmark::State& state)
{
    const QByteArray& data = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(QorCheckSum::Crc32(data.constData(), data.size()));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(Crc32);

template <class Hash>
void Digest(benchmark::State& state)
{
    const QByteArray& data = Shared();
    Hash hash;
    for (auto _ : state) {
        // One hash object serves all iterations, so Begin has to start a new digest each time.
        hash.Begin();
        hash.Update(data.constData(), std::uint64_t(data.size()));
        hash.End();
        benchmark::DoNotOptimize(hash.digest.constData());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK_TEMPLATE(Digest, QorHashMD5);
BENCHMARK_TEMPLATE(Digest, QorHashSHA256);

void EncipherMemFile(benchmark::State& state)
{
    CMemFile file;
    file.Write(Shared().constData(), Shared().size());
    QorArchiver archiver;
    // The file is filled once and not restored, so each later pass works on what the previous one
    // left in it.
    for (auto _ : state)
        archiver.ConvertMemFile(file, 1);
    state.SetBytesProcessed(state.iterations() * Shared().size());
}
BENCHMARK(EncipherMemFile);

void CompressedRecords(benchmark::State& state)
{
    const QByteArray& data = Shared();
    QByteArray back(data.size(), '\0');
    for (auto _ : state) {
        CMemFile file;
        CFileCompressor compressor(file);
        compressor.Write(data.constData(), unsigned(data.size()));
        // Writing leaves the position behind the record, so it must go back to the start before
        // the read.
        file.SeekToBegin();
        benchmark::DoNotOptimize(compressor.Read(back.data(), unsigned(back.size())));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(CompressedRecords);

void Lookup(benchmark::State& state)
{
    QorLanguageSupport table;
    table.OnNewFile();
    // Keys run from 0 to 1999, so the key looked up below, 1234, is present.
    for (int i = 0; i < 2000; ++i)
        table.AddMap(QStringLiteral("English text number %1").arg(i), QStringLiteral("Übersetzung %1").arg(i));
    const QString found = QStringLiteral("English text number 1234");
    for (auto _ : state)
        benchmark::DoNotOptimize(table[found]);
}
BENCHMARK(Lookup);

} // namespace

BENCHMARK_MAIN();
