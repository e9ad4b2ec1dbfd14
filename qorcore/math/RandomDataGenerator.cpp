/*
 * Every random value is built on NextWord, which hands out the state words one by one and calls
 * Regenerate once all of them are used. The position is kept in the extra last slot of the state
 * array, so one array holds the whole generator except the spare Gaussian value. Changing how many
 * words a method draws shifts all later results for a given seed.
 */
#include "qorcore/math/RandomDataGenerator.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/NumericHelpers.h"

#include <cmath>
#include <ctime>
#include <new>

namespace {
constexpr int kMiddle = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

LONG CurrentTimeSeed()
{
    return LONG(std::uint32_t(std::time(nullptr)));
}
} // namespace

RandomDataGenerator::RandomDataGenerator()
{
    try {
        // The allocation must come before Seed, which writes to the array; a failure is passed on
        // as the platform's memory exception.
        m_state.reset(new std::uint32_t[kStateWords + 1]);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    Seed(CurrentTimeSeed());
}

RandomDataGenerator::~RandomDataGenerator() = default;

void RandomDataGenerator::Seed(LONG s)
{
    if (s < 0)
        s = CurrentTimeSeed();
    std::uint32_t x = std::uint32_t(s);
    for (int i = 0; i < kStateWords; ++i) {
        // Arithmetic wraps modulo 2^32; seed 0 makes the first word 4294967295.
        x = x * 29943829u - 1u;
        m_state[i] = x;
    }
    // An index equal to the word count marks the block as used up, so the first draw regenerates
    // before anything is returned.
    m_state[kStateWords] = kStateWords;
}

void RandomDataGenerator::Regenerate()
{
    std::uint32_t* mt = m_state.get();
    int kk = 0;
    // The block is rebuilt in place. Words 0 to 226 combine with words 397 places ahead that still
    // hold old values.
    for (; kk < kStateWords - kMiddle; ++kk) {
        const std::uint32_t y = (mt[kk] & kUpperMask) | (mt[kk + 1] & kLowerMask);
        mt[kk] = mt[kk + kMiddle] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    // Words 227 to 622 look back 227 places, at words already renewed, so the loops must run in
    // increasing order.
    for (; kk < kStateWords - 1; ++kk) {
        const std::uint32_t y = (mt[kk] & kUpperMask) | (mt[kk + 1] & kLowerMask);
        mt[kk] = mt[kk + (kMiddle - kStateWords)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    // The last word has no successor and wraps round to the new word 0.
    const std::uint32_t y = (mt[kStateWords - 1] & kUpperMask) | (mt[0] & kLowerMask);
    mt[kStateWords - 1] = mt[kMiddle - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    m_state[kStateWords] = 0;
}

std::uint32_t RandomDataGenerator::NextWord()
{
    if (m_state[kStateWords] >= std::uint32_t(kStateWords))
        Regenerate();
    std::uint32_t y = m_state[m_state[kStateWords]++];
    // Tempering changes only the returned copy, never the state.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double RandomDataGenerator::Random()
{
    // Exactly u / 2^32: every 32-bit output maps to a distinct double in [0, 1).
    return std::ldexp(double(NextWord()), -32);
}

double RandomDataGenerator::BiPolarRandom()
{
    return 2.0 * Random() - 1.0;
}

LONG RandomDataGenerator::RandomInt(LONG lo, LONG hi)
{
    const double r = Random();
    if (hi < lo)
        return LONG(-2147483647 - 1);
    // The span is formed in 64 bits: hi - lo + 1 overflows 32 bits for the full range.
    const std::int64_t span = std::int64_t(hi) - std::int64_t(lo) + 1;
    // With lo = 1, hi = 6 and r = 0.5 the span is 6 and the result 1 + 3 = 4.
    std::int64_t value = std::int64_t(lo) + std::int64_t(std::trunc(r * double(span)));
    if (value > hi)
        value = hi;
    return LONG(value);
}

double RandomDataGenerator::GaussianRandom()
{
    if (m_haveCached) {
        m_haveCached = 0;
        return m_cached;
    }
    double first = 0.0;
    double second = 0.0;
    double s = 0.0;
    // s = 0 would make the logarithm infinite, so that draw is rejected as well.
    do {
        // Points outside the unit circle are drawn again, so the number of words used varies.
        first = BiPolarRandom();
        second = BiPolarRandom();
        s = first * first + second * second;
    } while (s >= 1.0 || s == 0.0);
    // Here s lies between 0 and 1, so the logarithm is negative and the root's argument positive.
    const double f = SafeSqrt(-2.0 * std::log(s) / s);
    m_cached = second * f;
    m_haveCached = 1;
    return first * f;
}
