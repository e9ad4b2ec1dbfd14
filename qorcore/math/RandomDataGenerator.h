#pragma once
// The system's one source of pseudo-random numbers: a 32-bit Mersenne Twister whose state is filled by its own
// seeding rule (not the published one), so a given seed reproduces the same sequences everywhere.
#include "platform/CObject.h"

#include <cstdint>
#include <memory>

class RandomDataGenerator : public CObject
{
public:
    // Seeds from the current time.
    RandomDataGenerator();
    ~RandomDataGenerator() override;
    RandomDataGenerator(const RandomDataGenerator&) = delete;
    RandomDataGenerator& operator=(const RandomDataGenerator&) = delete;

    // A negative seed stands for the current time. The Gaussian cache is kept.
    void Seed(LONG s);
    // Uniform in [0, 1): the next 32-bit output divided by 2^32.
    double Random();
    // Uniform in [-1, 1).
    double BiPolarRandom();
    // Uniform integer in [lo, hi]; one number is drawn even when hi < lo, which gives -2147483648.
    LONG RandomInt(LONG lo, LONG hi);
    // Standard normal value by the polar method; every second call is answered from the cached partner.
    double GaussianRandom();

private:
    static constexpr int kStateWords = 624;
    std::uint32_t NextWord();
    void Regenerate();

    int m_haveCached = 0;
    double m_cached = 0.0;
    // 624 state words followed by the index of the next word to use.
    std::unique_ptr<std::uint32_t[]> m_state;
};
