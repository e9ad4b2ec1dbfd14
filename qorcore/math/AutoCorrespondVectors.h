#pragma once
// Finding which point of one set is which point of another, before the two are fitted onto each other. The
// proximity search pairs points that already lie close together (sets measured in roughly the same frame); the
// inter-point distance search works in any frame, because the distances inside a set survive a rigid motion: it
// pairs distances of the two sets and lets the matched distances vote for point pairs.
//
// The result holds one 32-bit word per matched pair, the index in set B in the high 16 bits and the index in set
// A in the low 16 bits, so each set is limited to 65536 points; a larger set is refused. Unmatched points simply
// have no entry. The distance vote does not keep two points of A from receiving the same point of B: callers check
// the result themselves.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorObArray.h"

#include <vector>

class VectorArray;

class AutoCorrespondVectors : public CObject
{
public:
    static constexpr qint64 kMaxPoints = 65536;

    AutoCorrespondVectors() = default;
    ~AutoCorrespondVectors() override = default;
    AutoCorrespondVectors(const AutoCorrespondVectors&) = delete;
    AutoCorrespondVectors& operator=(const AutoCorrespondVectors&) = delete;

    // Fills the result from set A and set B; 1 on success, 0 when a set is missing or too large for the result.
    // The base finds nothing and returns 1.
    virtual int Correspond();

    static DWORD PackPair(qint64 indexA, qint64 indexB) { return (DWORD(indexB) << 16) | DWORD(indexA & 0xFFFF); }
    static qint64 IndexInA(DWORD pair) { return qint64(pair & 0xFFFF); }
    static qint64 IndexInB(DWORD pair) { return qint64(pair >> 16); }

    // The two sets (not owned); the caller sets them.
    const VectorArray* setA = nullptr;
    const VectorArray* setB = nullptr;
    CDWordArray result;
    // The largest distance of a proximity match, and the largest difference between two matched inter-point
    // distances; both exclusive.
    double tolerance = 0.05;

protected:
    // Both sets present and each small enough for the packed result.
    bool SetsUsable() const;
};

class ProximityAutoCorrespondVectors : public AutoCorrespondVectors
{
public:
    // A candidate pair: a point of A, a point of B and their distance.
    class PointDist : public CObject
    {
    public:
        PointDist(int indexA, int indexB, double distance) : indexA(indexA), indexB(indexB), distance(distance) {}
        int indexA;
        int indexB;
        double distance;
    };
    using PointDistSet = QorObArray<PointDist>;

    int Correspond() override;

    // Greedy pairing: again and again the closest pair of two still unmatched points is matched, while its
    // distance is below the tolerance (equal distances: the first in the list). Replaces the result, in the order
    // of the A index; returns 1, or 0 when an index is too large for the result.
    int MatchupViaProximity(const PointDistSet& pairs);
};

class InterPointDistanceAutoCorrespondVectors : public AutoCorrespondVectors
{
public:
    // The distance between points i < j of one set.
    class InterPointDist : public CObject
    {
    public:
        InterPointDist(int i, int j, double distance) : i(i), j(j), distance(distance) {}
        int i;
        int j;
        double distance;
        bool matched = false;
    };
    using InterPointDistSet = QorObArray<InterPointDist>;

    // A distance of A (its index in A's list) and the distance of B it was matched to. The indices are full
    // width: a set of 363 points already has more distances than a 16-bit index can count.
    struct DistanceMatch
    {
        qint64 a;
        qint64 b;
    };
    using DistanceMatches = std::vector<DistanceMatch>;

    int Correspond() override;

    // Every pair of points i < j of the set (i outer, j inner) with its distance, appended to out.
    static void ListDistances(const VectorArray& set, InterPointDistSet& out);

    // Pairs each distance of a, in order, with the not yet matched distance of b nearest to it, when their
    // difference is below the tolerance (equal differences: the first in b). Clears the matched flags and the
    // matches first; returns 1.
    int MatchupIPDs(InterPointDistSet& a, InterPointDistSet& b, DistanceMatches& matches) const;

    // Replaces result by the point pairs the matched distances vote for: for each point p of A, every matched
    // distance of p gives one vote to each of the two B points of its partner; the B point with the most votes
    // (the first to appear among equal counts) is matched to p when it has more than one vote. Returns 1, or 0
    // when a point index is too large for the result.
    int MatchupPointsUsingMatchedIPDs(const InterPointDistSet& a, const InterPointDistSet& b,
                                      const DistanceMatches& matches, CDWordArray& out) const;
};
