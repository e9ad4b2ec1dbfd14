#include "qorcore/math/AutoCorrespondVectors.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/math/VectorArray.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

int AutoCorrespondVectors::Correspond()
{
    return 1;
}

bool AutoCorrespondVectors::SetsUsable() const
{
    return setA && setB && setA->GetSize() <= kMaxPoints && setB->GetSize() <= kMaxPoints;
}

int ProximityAutoCorrespondVectors::Correspond()
{
    result.RemoveAll();
    if (!SetsUsable())
        return 0;
    QorProgress progress(QorLang[QStringLiteral("Proximity Auto-Corresponding Point sets...")]);

    // Only pairs closer than the tolerance can ever be matched, so the others are not listed: the list stays
    // small even for sets of thousands of points.
    PointDistSet pairs;
    for (qint64 i = 0; i < setA->GetSize(); ++i) {
        const Vector& a = setA->Get(i);
        for (qint64 j = 0; j < setB->GetSize(); ++j) {
            const double d = a.Distance(setB->Get(j));
            if (d < tolerance)
                pairs.Add(std::make_unique<PointDist>(int(i), int(j), d));
        }
    }
    progress.Update(1, 2);
    MatchupViaProximity(pairs);
    progress.Update(2, 2);
    return 1;
}

int ProximityAutoCorrespondVectors::MatchupViaProximity(const PointDistSet& pairs)
{
    result.RemoveAll();
    // Taking the pairs in order of distance (list order among equal distances) and skipping those with a point
    // already used gives the same pairs as searching the closest unused pair again after each match.
    std::vector<const PointDist*> candidates;
    int countA = 0;
    int countB = 0;
    for (PointDistSet::size_type k = 0; k < pairs.GetSize(); ++k) {
        const PointDist& p = pairs.Get(k);
        if (p.indexA < 0 || p.indexB < 0 || !(p.distance < tolerance))
            continue;
        candidates.push_back(&p);
        countA = std::max(countA, p.indexA + 1);
        countB = std::max(countB, p.indexB + 1);
    }
    if (countA > kMaxPoints || countB > kMaxPoints)
        return 0;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PointDist* l, const PointDist* r) { return l->distance < r->distance; });

    std::vector<int> partnerOfA(size_t(countA), -1);
    std::vector<bool> usedB(size_t(countB), false);
    for (const PointDist* p : candidates) {
        if (partnerOfA[size_t(p->indexA)] >= 0 || usedB[size_t(p->indexB)])
            continue;
        partnerOfA[size_t(p->indexA)] = p->indexB;
        usedB[size_t(p->indexB)] = true;
    }
    for (int i = 0; i < countA; ++i)
        if (partnerOfA[size_t(i)] >= 0)
            result.Add(PackPair(i, partnerOfA[size_t(i)]));
    return 1;
}

int InterPointDistanceAutoCorrespondVectors::Correspond()
{
    result.RemoveAll();
    if (!SetsUsable())
        return 0;
    QorProgress progress(QorLang[QStringLiteral("Auto-Corresponding Point sets...")]);

    InterPointDistSet distancesA;
    ListDistances(*setA, distancesA);
    progress.Update(1, 4);
    InterPointDistSet distancesB;
    ListDistances(*setB, distancesB);
    progress.Update(2, 4);
    DistanceMatches matches;
    MatchupIPDs(distancesA, distancesB, matches);
    progress.Update(3, 4);
    MatchupPointsUsingMatchedIPDs(distancesA, distancesB, matches, result);
    progress.Update(4, 4);
    return 1;
}

void InterPointDistanceAutoCorrespondVectors::ListDistances(const VectorArray& set, InterPointDistSet& out)
{
    const qint64 count = set.GetSize();
    for (qint64 i = 0; i < count; ++i)
        for (qint64 j = i + 1; j < count; ++j)
            out.Add(std::make_unique<InterPointDist>(int(i), int(j), set.Get(i).Distance(set.Get(j))));
}

namespace {

// The distances of B not yet matched, sorted by value and then by index, so that the nearest value to a distance
// of A is found by a binary search instead of a pass over every distance of B. A matched entry stays in the array;
// links to the next and previous unmatched entry (shortened as they are followed) step over it.
class UnmatchedDistances
{
public:
    using Entry = std::pair<double, qint64>;
    static constexpr qint64 kNone = -1;

    explicit UnmatchedDistances(std::vector<Entry> entries) : m_entries(std::move(entries))
    {
        std::sort(m_entries.begin(), m_entries.end());
        const qint64 size = Size();
        // Slot size (and slot -1 through the offset) stand for "none left on this side".
        m_next.resize(size_t(size) + 1);
        m_previous.resize(size_t(size) + 1);
        for (qint64 i = 0; i <= size; ++i) {
            m_next[size_t(i)] = i;
            m_previous[size_t(i)] = i;
        }
    }

    // The position of the entry with the smallest |value - d| below the tolerance, the lowest index among equal
    // differences; kNone when there is none.
    qint64 Nearest(double d, double tolerance)
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        // Rounding keeps |value - d| monotonic on each side of d, so the candidates are the value groups next to
        // d, and further groups only while their difference equals the best one.
        const qint64 split = FirstAtLeast(d);
        const qint64 up = NextAlive(split);
        const qint64 down = GroupStart(PreviousAlive(split - 1));
        const double diffUp = up != kNone ? std::fabs(d - Value(up)) : inf;
        const double diffDown = down != kNone ? std::fabs(d - Value(down)) : inf;
        const double best = std::min(diffUp, diffDown);
        if (!(best < tolerance))
            return kNone;

        qint64 chosen = kNone;
        auto consider = [&](qint64 position) {
            if (chosen == kNone || Index(position) < Index(chosen))
                chosen = position;
        };
        for (qint64 g = up; g != kNone && std::fabs(d - Value(g)) == best; g = NextAlive(FirstAbove(Value(g))))
            consider(g);
        for (qint64 g = down; g != kNone && std::fabs(d - Value(g)) == best;
             g = GroupStart(PreviousAlive(FirstAtLeast(Value(g)) - 1)))
            consider(g);
        return chosen;
    }

    // Marks the entry at the position matched; returns its index.
    qint64 Take(qint64 position)
    {
        m_next[size_t(position)] = position + 1;
        m_previous[size_t(position)] = position - 1;
        return Index(position);
    }

private:
    qint64 Size() const { return qint64(m_entries.size()); }
    double Value(qint64 position) const { return m_entries[size_t(position)].first; }
    qint64 Index(qint64 position) const { return m_entries[size_t(position)].second; }
    qint64 FirstAtLeast(double v) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), Entry(v, -1)) - m_entries.begin();
    }
    qint64 FirstAbove(double v) const
    {
        return std::upper_bound(m_entries.begin(), m_entries.end(), Entry(v, std::numeric_limits<qint64>::max())) -
               m_entries.begin();
    }
    // The first unmatched entry at or after the position (kNone past the end).
    qint64 NextAlive(qint64 position)
    {
        qint64 root = position;
        while (m_next[size_t(root)] != root)
            root = m_next[size_t(root)];
        while (m_next[size_t(position)] != root) {
            const qint64 following = m_next[size_t(position)];
            m_next[size_t(position)] = root;
            position = following;
        }
        return root == Size() ? kNone : root;
    }
    // The last unmatched entry at or before the position (kNone before the start).
    qint64 PreviousAlive(qint64 position)
    {
        if (position < 0)
            return kNone;
        qint64 root = position;
        while (root >= 0 && m_previous[size_t(root)] != root)
            root = m_previous[size_t(root)];
        while (position != root) {
            const qint64 preceding = m_previous[size_t(position)];
            m_previous[size_t(position)] = root;
            position = preceding;
        }
        return root;
    }
    // The lowest-index unmatched entry with the value of the entry at the position.
    qint64 GroupStart(qint64 position)
    {
        return position == kNone ? kNone : NextAlive(FirstAtLeast(Value(position)));
    }

    std::vector<Entry> m_entries;
    std::vector<qint64> m_next;
    std::vector<qint64> m_previous;
};

} // namespace

int InterPointDistanceAutoCorrespondVectors::MatchupIPDs(InterPointDistSet& a, InterPointDistSet& b,
                                                         DistanceMatches& matches) const
{
    matches.clear();
    for (InterPointDistSet::size_type k = 0; k < a.GetSize(); ++k)
        a.Get(k).matched = false;
    std::vector<UnmatchedDistances::Entry> entries;
    entries.reserve(b.GetSize());
    for (InterPointDistSet::size_type k = 0; k < b.GetSize(); ++k) {
        InterPointDist& d = b.Get(k);
        d.matched = false;
        // A distance that is not a number can never be close enough to another.
        if (std::isfinite(d.distance))
            entries.emplace_back(d.distance, qint64(k));
    }
    UnmatchedDistances unmatched(std::move(entries));

    for (InterPointDistSet::size_type k = 0; k < a.GetSize(); ++k) {
        const double d = a.Get(k).distance;
        if (!std::isfinite(d))
            continue;
        const qint64 position = unmatched.Nearest(d, tolerance);
        if (position == UnmatchedDistances::kNone)
            continue;
        const qint64 partner = unmatched.Take(position);
        b.Get(InterPointDistSet::size_type(partner)).matched = true;
        matches.push_back(DistanceMatch{qint64(k), partner});
    }
    return 1;
}

int InterPointDistanceAutoCorrespondVectors::MatchupPointsUsingMatchedIPDs(const InterPointDistSet& a,
                                                                           const InterPointDistSet& b,
                                                                           const DistanceMatches& matches,
                                                                           CDWordArray& out) const
{
    out.RemoveAll();

    // The first match of each distance of A.
    std::vector<qint64> partnerOfDistance(a.GetSize(), -1);
    for (const DistanceMatch& match : matches) {
        if (match.a < 0 || match.a >= qint64(a.GetSize()) || match.b < 0 || match.b >= qint64(b.GetSize()))
            continue;
        if (partnerOfDistance[size_t(match.a)] < 0)
            partnerOfDistance[size_t(match.a)] = match.b;
    }

    // The distances of A that have each point as one of their two points, in list order.
    int countA = 0;
    for (InterPointDistSet::size_type k = 0; k < a.GetSize(); ++k)
        countA = std::max({countA, a.Get(k).i + 1, a.Get(k).j + 1});
    int countB = 0;
    for (InterPointDistSet::size_type k = 0; k < b.GetSize(); ++k)
        countB = std::max({countB, b.Get(k).i + 1, b.Get(k).j + 1});
    if (countA > kMaxPoints || countB > kMaxPoints)
        return 0;

    std::vector<std::vector<qint64>> distancesOfPoint(static_cast<size_t>(countA));
    for (InterPointDistSet::size_type k = 0; k < a.GetSize(); ++k) {
        const InterPointDist& d = a.Get(k);
        if (d.i >= 0)
            distancesOfPoint[size_t(d.i)].push_back(qint64(k));
        if (d.j >= 0 && d.j != d.i)
            distancesOfPoint[size_t(d.j)].push_back(qint64(k));
    }

    std::vector<int> votes(size_t(countB), 0);
    std::vector<int> voted;  // B points in order of their first vote
    auto vote = [&](int point) {
        if (point < 0)
            return;
        if (votes[size_t(point)]++ == 0)
            voted.push_back(point);
    };

    for (int p = 0; p < countA; ++p) {
        for (qint64 k : distancesOfPoint[size_t(p)]) {
            const qint64 partner = partnerOfDistance[size_t(k)];
            if (partner < 0)
                continue;
            const InterPointDist& candidate = b.Get(InterPointDistSet::size_type(partner));
            vote(candidate.i);
            vote(candidate.j);
        }
        int best = -1;
        int bestVotes = 0;
        for (int point : voted) {
            if (votes[size_t(point)] > bestVotes) {
                bestVotes = votes[size_t(point)];
                best = point;
            }
            votes[size_t(point)] = 0;
        }
        voted.clear();
        if (bestVotes > 1)
            out.Add(PackPair(p, best));
    }
    return 1;
}
