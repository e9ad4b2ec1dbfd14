#include "qorcore/math/AutoCorrespondVectors.h"

#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/VectorArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

namespace {

using Pairs = std::map<qint64, qint64>;  // index in A -> index in B

Pairs PairsOf(const CDWordArray& result)
{
    Pairs pairs;
    for (qint64 k = 0; k < result.GetSize(); ++k) {
        const qint64 a = AutoCorrespondVectors::IndexInA(result[k]);
        EXPECT_EQ(pairs.count(a), 0u) << "point " << a << " of A matched twice";
        pairs[a] = AutoCorrespondVectors::IndexInB(result[k]);
    }
    return pairs;
}

VectorArray MakeSet(std::initializer_list<Vector> points)
{
    VectorArray set;
    for (const Vector& p : points)
        set.Add(p);
    return set;
}

// A random cloud, and a copy of it moved by a rigid transform, with noise, in shuffled order; truth[i] is the
// index of the copy of point i.
struct ShuffledCopy
{
    VectorArray a;
    VectorArray b;
    Pairs truth;
};

ShuffledCopy MakeShuffledCopy(int count, const Transform& motion, double noise, LONG seed)
{
    RandomDataGenerator g;
    g.Seed(seed);
    ShuffledCopy s;
    std::vector<Vector> points;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(g.BiPolarRandom() * 500, g.BiPolarRandom() * 500, g.BiPolarRandom() * 500);
        s.a.Add(points.back());
    }
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    for (int i = count - 1; i > 0; --i)
        std::swap(order[size_t(i)], order[size_t(g.Random() * (i + 1)) % size_t(i + 1)]);
    for (int k = 0; k < count; ++k) {
        const int i = order[size_t(k)];
        s.b.Add(motion * points[size_t(i)] +
                Vector(g.GaussianRandom(), g.GaussianRandom(), g.GaussianRandom()) * noise);
        s.truth[i] = k;
    }
    return s;
}

TEST(ProximityAutoCorrespondVectors, GreedyPairingOfNearbyPoints)
{
    struct Case
    {
        const char* what;
        VectorArray a;
        VectorArray b;
        Pairs expected;
    };
    const Case cases[] = {
        {"crossed order", MakeSet({{0, 0, 0}, {10, 0, 0}}), MakeSet({{10.01, 0, 0}, {0.02, 0, 0}}),
         {{0, 1}, {1, 0}}},
        {"tolerance is exclusive", MakeSet({{0, 0, 0}}), MakeSet({{0.05, 0, 0}}), {}},
        {"closest pair wins a shared point", MakeSet({{0, 0, 0}, {0.03, 0, 0}}), MakeSet({{0.02, 0, 0}}), {{1, 0}}},
        // A0-B0 (0.01) is taken first; A1 then falls back to B1 (0.04) although B0 is closer to it.
        {"second choice after the first is taken", MakeSet({{0, 0, 0}, {0.025, 0, 0}}),
         MakeSet({{0.01, 0, 0}, {-0.015, 0, 0}}), {{0, 0}, {1, 1}}},
        {"empty set", MakeSet({}), MakeSet({{0, 0, 0}}), {}},
    };
    for (const Case& c : cases) {
        ProximityAutoCorrespondVectors search;
        search.setA = &c.a;
        search.setB = &c.b;
        EXPECT_EQ(search.Correspond(), 1) << c.what;
        EXPECT_EQ(PairsOf(search.result), c.expected) << c.what;
    }
}

TEST(ProximityAutoCorrespondVectors, RecoversShuffledNoisyCopy)
{
    const ShuffledCopy s = MakeShuffledCopy(500, Transform(), 0.005, 11);
    ProximityAutoCorrespondVectors search;
    search.setA = &s.a;
    search.setB = &s.b;
    ASSERT_EQ(search.Correspond(), 1);
    EXPECT_EQ(PairsOf(search.result), s.truth);
}

TEST(InterPointDistanceAutoCorrespondVectors, SmallSets)
{
    Transform motion;
    motion.SetTranslationRotation(Vector(40, -25, 7), Vector(30, -50, 100));
    const VectorArray triangle = MakeSet({{0, 0, 0}, {10, 0, 0}, {0, 4, 0}});
    VectorArray moved;
    // The copy lists the points in the order 2, 0, 1.
    for (int i : {2, 0, 1})
        moved.Add(motion * triangle[i]);
    const VectorArray two = MakeSet({{0, 0, 0}, {5, 0, 0}});
    const VectorArray twoMoved = MakeSet({{1, 1, 1}, {1, 6, 1}});

    InterPointDistanceAutoCorrespondVectors search;
    search.setA = &triangle;
    search.setB = &moved;
    ASSERT_EQ(search.Correspond(), 1);
    // Each point gets two votes, one from each of its two distances.
    EXPECT_EQ(PairsOf(search.result), (Pairs{{0, 1}, {1, 2}, {2, 0}}));

    // One distance per set: every point gets a single vote, which is not enough.
    search.setA = &two;
    search.setB = &twoMoved;
    ASSERT_EQ(search.Correspond(), 1);
    EXPECT_EQ(search.result.GetSize(), 0);
}

// Above 362 points a set has more than 65535 distances: their indices must not be cut to 16 bits.
TEST(InterPointDistanceAutoCorrespondVectors, RecoversMovedShuffledNoisyCopyOfManyPoints)
{
    Transform motion;
    motion.SetTranslationRotation(Vector(812, -230, 1450), Vector(3.5, -8, 122));
    const ShuffledCopy s = MakeShuffledCopy(400, motion, 0.005, 5);
    InterPointDistanceAutoCorrespondVectors search;
    search.setA = &s.a;
    search.setB = &s.b;
    ASSERT_EQ(search.Correspond(), 1);
    EXPECT_EQ(PairsOf(search.result), s.truth);
}

// The plain search the distance match stands for: for each distance of A, the first unmatched distance of B with
// the smallest difference below the tolerance.
std::vector<std::pair<qint64, qint64>> PlainDistanceMatch(const std::vector<double>& a, const std::vector<double>& b,
                                                         double tolerance)
{
    std::vector<std::pair<qint64, qint64>> matches;
    std::vector<bool> used(b.size(), false);
    for (size_t i = 0; i < a.size(); ++i) {
        qint64 best = -1;
        double bestDiff = tolerance;
        for (size_t j = 0; j < b.size(); ++j)
            if (!used[j] && std::fabs(a[i] - b[j]) < bestDiff) {
                bestDiff = std::fabs(a[i] - b[j]);
                best = qint64(j);
            }
        if (best >= 0) {
            used[size_t(best)] = true;
            matches.emplace_back(qint64(i), best);
        }
    }
    return matches;
}

TEST(InterPointDistanceAutoCorrespondVectors, DistanceMatchTakesNearestThenFirst)
{
    using Set = InterPointDistanceAutoCorrespondVectors::InterPointDistSet;
    auto makeSet = [](const std::vector<double>& values) {
        auto set = std::make_unique<Set>();
        for (double v : values)
            set->Add(std::make_unique<InterPointDistanceAutoCorrespondVectors::InterPointDist>(0, 1, v));
        return set;
    };
    auto run = [&](const std::vector<double>& a, const std::vector<double>& b, double tolerance) {
        InterPointDistanceAutoCorrespondVectors search;
        search.tolerance = tolerance;
        auto setA = makeSet(a);
        auto setB = makeSet(b);
        InterPointDistanceAutoCorrespondVectors::DistanceMatches matches;
        EXPECT_EQ(search.MatchupIPDs(*setA, *setB, matches), 1);
        std::vector<std::pair<qint64, qint64>> got;
        for (const auto& m : matches) {
            got.emplace_back(m.a, m.b);
            EXPECT_TRUE(setB->Get(quint64(m.b)).matched);
        }
        return got;
    };

    // Exact values first, in index order; then a tie at 0.25 above and below goes to the first of B.
    EXPECT_EQ(run({4, 4, 4, 4, 4}, {4.25, 3.75, 4, 4}, 0.5),
              (std::vector<std::pair<qint64, qint64>>{{0, 2}, {1, 3}, {2, 0}, {3, 1}}));
    EXPECT_EQ(run({1, 2}, {1.5, 2.0}, 0.5), (std::vector<std::pair<qint64, qint64>>{{1, 1}}));

    // Coarse values give many equal distances and ties, checked against the plain search.
    RandomDataGenerator g;
    g.Seed(3);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<double> a(200), b(180);
        for (double& v : a)
            v = std::round(g.Random() * 100) / 20;
        for (double& v : b)
            v = std::round(g.Random() * 100) / 20;
        EXPECT_EQ(run(a, b, 0.12), PlainDistanceMatch(a, b, 0.12)) << "trial " << trial;
    }
}

// 400 points have 79,800 distances: a match must name distances beyond 65,535 on both sides.
TEST(InterPointDistanceAutoCorrespondVectors, DistanceMatchesKeepFullIndices)
{
    using Set = InterPointDistanceAutoCorrespondVectors::InterPointDistSet;
    constexpr qint64 count = 79800;
    Set a, b;
    for (qint64 k = 0; k < count; ++k) {
        a.Add(std::make_unique<InterPointDistanceAutoCorrespondVectors::InterPointDist>(0, 1, double(k)));
        b.Add(std::make_unique<InterPointDistanceAutoCorrespondVectors::InterPointDist>(0, 1, double(count - 1 - k)));
    }
    InterPointDistanceAutoCorrespondVectors search;
    InterPointDistanceAutoCorrespondVectors::DistanceMatches matches;
    ASSERT_EQ(search.MatchupIPDs(a, b, matches), 1);
    ASSERT_EQ(qint64(matches.size()), count);
    for (qint64 k = 0; k < count; ++k) {
        EXPECT_EQ(matches[size_t(k)].a, k);
        ASSERT_EQ(matches[size_t(k)].b, count - 1 - k) << "distance " << k;
    }
}

TEST(AutoCorrespondVectors, RefusesMissingOrOversizedSets)
{
    VectorArray small = MakeSet({{0, 0, 0}});
    VectorArray huge;
    for (qint64 i = 0; i <= AutoCorrespondVectors::kMaxPoints; ++i)
        huge.Add(Vector(double(i), 0, 0));
    ProximityAutoCorrespondVectors proximity;
    InterPointDistanceAutoCorrespondVectors distances;
    for (AutoCorrespondVectors* search : {static_cast<AutoCorrespondVectors*>(&proximity),
                                          static_cast<AutoCorrespondVectors*>(&distances)}) {
        search->result.Add(7);
        search->setA = &small;
        EXPECT_EQ(search->Correspond(), 0);  // no set B
        search->setB = &huge;
        EXPECT_EQ(search->Correspond(), 0);  // B cannot be indexed in 16 bits
        EXPECT_EQ(search->result.GetSize(), 0);
    }
}

} // namespace
