#include "qorcore/math/RandomDataGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// First outputs of MT19937 after the generator's own seeding rule (x = x * 29943829 - 1 per word), worked out
// with an independent implementation of the published recurrence and tempering.
TEST(RandomDataGenerator, FirstValuesForFixedSeeds)
{
    struct Case { LONG seed; std::uint32_t words[3]; };
    const Case cases[] = {
        {0, {3811762604u, 1030900686u, 554681470u}},
        {4357, {1838061715u, 2538394120u, 309975936u}},
        {12345, {2857502809u, 2085573932u, 1792280438u}},
    };
    RandomDataGenerator g;
    for (const Case& c : cases) {
        g.Seed(c.seed);
        for (std::uint32_t w : c.words)
            EXPECT_EQ(g.Random(), double(w) / 4294967296.0) << c.seed;  // exactly u / 2^32
    }
}

TEST(RandomDataGenerator, SameSeedSameSequences)
{
    RandomDataGenerator a;
    RandomDataGenerator b;
    a.Seed(777);
    b.Seed(777);
    for (int i = 0; i < 1000; ++i) {  // crosses a regeneration of the 624 state words
        ASSERT_EQ(a.Random(), b.Random());
        ASSERT_EQ(a.RandomInt(-5, 17), b.RandomInt(-5, 17));
        ASSERT_EQ(a.GaussianRandom(), b.GaussianRandom());
        ASSERT_EQ(a.BiPolarRandom(), b.BiPolarRandom());
    }
}

TEST(RandomDataGenerator, RangesOfTheDraws)
{
    RandomDataGenerator g;
    g.Seed(99);
    bool sawLo = false;
    bool sawHi = false;
    for (int i = 0; i < 2000; ++i) {
        const double r = g.Random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const double b = g.BiPolarRandom();
        ASSERT_GE(b, -1.0);
        ASSERT_LT(b, 1.0);
        const LONG k = g.RandomInt(-3, 3);
        ASSERT_GE(k, -3);
        ASSERT_LE(k, 3);
        sawLo |= k == -3;
        sawHi |= k == 3;
    }
    EXPECT_TRUE(sawLo && sawHi);
    EXPECT_EQ(g.RandomInt(5, 5), 5);
    EXPECT_EQ(g.RandomInt(3, 2), LONG(-2147483647 - 1));
    // The full 32-bit range does not overflow into a single value.
    const LONG lo = -2147483647 - 1;
    const LONG hi = 2147483647;
    bool positive = false;
    bool negative = false;
    for (int i = 0; i < 64; ++i) {
        const LONG v = g.RandomInt(lo, hi);
        positive |= v > 0;
        negative |= v < 0;
    }
    EXPECT_TRUE(positive && negative);
}

TEST(RandomDataGenerator, RandomIntDrawsOneNumberEvenWhenRefused)
{
    RandomDataGenerator a;
    RandomDataGenerator b;
    a.Seed(5);
    b.Seed(5);
    a.RandomInt(3, 2);
    b.Random();
    EXPECT_EQ(a.Random(), b.Random());
}

TEST(RandomDataGenerator, GaussianPolarMethodAndCache)
{
    RandomDataGenerator g;
    RandomDataGenerator ref;
    g.Seed(2024);
    ref.Seed(2024);
    // The polar method by hand from the same uniform draws: first * f now, second * f on the next call.
    double first = 0, second = 0, s = 0;
    do {
        first = ref.BiPolarRandom();
        second = ref.BiPolarRandom();
        s = first * first + second * second;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    EXPECT_EQ(g.GaussianRandom(), first * f);
    // A reseed keeps the cached partner.
    g.Seed(1);
    EXPECT_EQ(g.GaussianRandom(), second * f);

    // Rough moments of a long run.
    g.Seed(31);
    double sum = 0, sumSq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double v = g.GaussianRandom();
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sumSq += v * v;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(sumSq / n, 1.0, 0.05);
}

} // namespace
