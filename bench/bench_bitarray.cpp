// Compression of a bit array of 10^7 bits in the patterns a selection mask takes: empty, full, long runs of set
// and clear bits, and noise that leaves nothing to compress.
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/graphics/CBitArray.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Pattern fills a buffer according to the benchmark's argument, and the two benchmarks time
// packing it and unpacking it again. The buffers that pass through Compress and Decompress are raw
// pointers, and each one is released with FreeZeroed.
constexpr int kBits = 10'000'000;
// 10,000,000 / 8 = 1,250,000 exactly, so there is no partly used last byte.
constexpr int kBytes = kBits / 8;

std::vector<CBitArray::BYTE> Pattern(int kind)
{
    std::vector<CBitArray::BYTE> bytes(kBytes, 0);
    std::mt19937 random(11);
    switch (kind) {
    case 0: // empty
        break;
    case 1: // full
        std::fill(bytes.begin(), bytes.end(), CBitArray::BYTE(0xFF));
        break;
    case 2: // runs of a few hundred set and clear bytes, with a ragged edge
        // Each run is 100 to 499 bytes of 0xFF, cut off at the end of the buffer, followed by one
        // random byte. The second step counts from that random byte, so 99 to 498 bytes after it
        // keep their initial zero.
        for (int i = 0; i < kBytes;) {
            const int run = 100 + int(random() % 400);
            for (int k = 0; k < run && i + k < kBytes; ++k)
                bytes[std::size_t(i + k)] = 0xFF;
            i += run;
            if (i < kBytes)
                bytes[std::size_t(i)] = CBitArray::BYTE(random());
            i += 100 + int(random() % 400);
        }
        break;
    default: // noise
        for (auto& b : bytes)
            b = CBitArray::BYTE(random());
        break;
    }
    return bytes;
}

void BM_Compress(benchmark::State& state)
{
    const std::vector<CBitArray::BYTE> bytes = Pattern(int(state.range(0)));
    int length = 0;
    for (auto _ : state) {
        CBitArray::BYTE* out = nullptr;
        CBitArray::Compress(bytes.data(), kBytes, out, length);
        benchmark::DoNotOptimize(out);
        FreeZeroed(out);
    }
    state.counters["compressed bytes"] = length;
    // Throughput counts the uncompressed size, which keeps the patterns comparable although their
    // compressed lengths differ.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Compress)->ArgName("pattern")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state)
{
    const std::vector<CBitArray::BYTE> bytes = Pattern(int(state.range(0)));
    CBitArray::BYTE* compressed = nullptr;
    int compressedLength = 0;
    CBitArray::Compress(bytes.data(), kBytes, compressed, compressedLength);
    for (auto _ : state) {
        // Decompress gets the caller's own pointer and length variables, so each iteration starts
        // from a new copy and a reset length. The allocation and the copy are timed too.
        auto* buffer = static_cast<CBitArray::BYTE*>(AllocZeroed(compressedLength));
        std::copy(compressed, compressed + compressedLength, buffer);
        int length = compressedLength;
        CBitArray::Decompress(buffer, length);
        benchmark::DoNotOptimize(buffer);
        FreeZeroed(buffer);
    }
    FreeZeroed(compressed);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Decompress)->ArgName("pattern")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
