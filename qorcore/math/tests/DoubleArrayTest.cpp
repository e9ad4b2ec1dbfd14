/*
 * Pins down the behaviour of DoubleArray and its integer counterpart: stored bytes, statistics,
 * index checks, sorting and exchange with GenVec. DoubleArray keeps computed statistics, so many
 * checks first ask for an average, then change the values and ask again; a change that failed to
 * drop the kept result would return the old number. The two classes differ on purpose in these
 * expectations, above all in that loading appends to a DoubleArray but replaces the content of an
 * IntArray.
 */
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/IntArray.h"

#include "MathArchiveBytes.h"
#include "qorcore/math/GenVec.h"

#include <gtest/gtest.h>
#include <cmath>

using MathBytes::Double;
using MathBytes::Hex;

namespace {

DoubleArray Doubles(std::initializer_list<double> values)
{
    DoubleArray a;
    for (double v : values)
        a.Add(v);
    return a;
}

} // namespace

TEST(DoubleArrayTest, StoredFormsAndLoadingRules)
{
    DoubleArray d = Doubles({ 1, 2, 3 });
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { d.Serialize(ar); });
    // A version byte, the count as four bytes with the low byte first, then the values.
    EXPECT_EQ(bytes, Hex("0003000000") + Double(1) + Double(2) + Double(3));

    IntArray ints;
    ints.Add(7);
    ints.Add(-1);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { ints.Serialize(ar); }), Hex("00"
                                                                               "02000000"
                                                                               "07000000"
                                                                               "ffffffff"));

    // A double array appends what it reads; an int array replaces its values.
    const QByteArray fourFive = Hex("0002000000") + Double(4) + Double(5);
    DoubleArray holding = Doubles({ 1 });
    // Asking for the average before the load puts it in the cache. Afterwards it must be (1 + 4 +
    // 5) / 3, so loading has to drop the cached 1.
    const double cachedBefore = holding.Average();
    EXPECT_EQ(cachedBefore, 1.0);
    EXPECT_TRUE(MathBytes::Load(fourFive, [&](CArchive& ar) { holding.Serialize(ar); }));
    EXPECT_EQ(holding.values(), (std::vector<double>{ 1, 4, 5 }));
    EXPECT_NEAR(holding.Average(), 10.0 / 3.0, 1e-15);

    IntArray intsHolding;
    intsHolding.Add(1);
    EXPECT_TRUE(MathBytes::Load(Hex("00020000000400000005000000"), [&](CArchive& ar) { intsHolding.Serialize(ar); }));
    EXPECT_EQ(intsHolding.values(), (std::vector<int>{ 4, 5 }));

    // Counts from outside are checked against what the stream holds before anything is allocated.
    DoubleArray bad;
    // The count claims 2147483647 values while one follows. The next case has all bits set, which
    // is -1 when read as a signed number.
    EXPECT_THROW(MathBytes::LoadDamaged(Hex("00ffffff7f") + Double(1), [&](CArchive& ar) { bad.Serialize(ar); }),
                 CArchiveException);
    EXPECT_THROW(MathBytes::LoadDamaged(Hex("00ffffffff"), [&](CArchive& ar) { bad.Serialize(ar); }),
                 CArchiveException);
    IntArray badInts;
    EXPECT_THROW(MathBytes::LoadDamaged(Hex("0003000000"
                                            "01000000"),
                                        [&](CArchive& ar) { badInts.Serialize(ar); }),
                 CArchiveException);
}

TEST(DoubleArrayTest, StatisticsAreCachedUntilTheValuesChange)
{
    DoubleArray a = Doubles({ 1, 2, 3 });
    EXPECT_EQ(a.Average(), 2.0);
    // The averages follow from the edits: 13 / 4 = 3.25, 9 / 4 = 2.25, doubled 4.5, then 12 / 3 =
    // 4 after the removal and 12 / 4 = 3 with a zero inserted.
    a.Add(7);
    EXPECT_EQ(a.Average(), 3.25);
    a.SetAt(3, 3);
    EXPECT_EQ(a.Average(), 2.25);
    a.Scale(2);
    EXPECT_EQ(a.Average(), 4.5);
    a.RemoveAt(3);
    EXPECT_EQ(a.Average(), 4.0);
    double v = 0;
    a.InsertAt(0, v);
    EXPECT_EQ(a.Average(), 3.0);

    DoubleArray pm = Doubles({ 1, -1 });
    EXPECT_DOUBLE_EQ(pm.StandardDeviation(), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(pm.StandardDeviationMeanZero(), std::sqrt(2.0));
    // This pair tells the two functions apart. StandardDeviation takes the squares about zero,
    // sqrt((25 + 25) / (2 - 1)) = sqrt(50), while StandardDeviationMeanZero subtracts the mean
    // first and gives 0. With 1 and -1 the mean is 0, so both agree.
    DoubleArray fives = Doubles({ 5, 5 });
    EXPECT_DOUBLE_EQ(fives.StandardDeviation(), std::sqrt(50.0));
    EXPECT_EQ(fives.StandardDeviationMeanZero(), 0.0);
    // One value would mean dividing by n - 1 = 0, so the result is set to 0.
    EXPECT_EQ(Doubles({ 5 }).StandardDeviation(), 0.0);

    DoubleArray signs = Doubles({ -3, 4 });
    // (9 + 16) / 2 = 12.5; squaring makes the sign irrelevant.
    EXPECT_EQ(signs.RMS(), std::sqrt(12.5));
    EXPECT_EQ(signs.RMSofAbs(), signs.RMS());
    EXPECT_EQ(signs.AverageAbs(), 3.5);
    EXPECT_EQ(signs.MinofAbs(), 3.0);

    DoubleArray empty;
    EXPECT_EQ(empty.Average(), 0.0);
    EXPECT_EQ(empty.RMS(), 0.0);
    EXPECT_EQ(empty.Min(), 1000000.0);
    empty.Add(2);
    EXPECT_EQ(empty.Average(), 2.0); // the empty result was not cached
    EXPECT_EQ(empty.Min(), 2.0);
}

TEST(DoubleArrayTest, ExtremesStartFromTheirSearchBounds)
{
    // The search for the minimum starts at 1000000, so larger values never replace it, and an
    // empty array returns that bound.
    EXPECT_EQ(Doubles({ 2e6 }).Min(), 1000000.0);
    EXPECT_EQ(Doubles({ -3e6 }).Max(), -1000000.0);
    EXPECT_EQ(Doubles({ -5, 3 }).AbsMax(), 5.0);

    IntArray empty;
    EXPECT_EQ(empty.Min(), 2147483647);
    // The lower bound is -2147483647, one above the smallest int.
    EXPECT_EQ(empty.Max(), -2147483647);
    IntArray ints;
    for (int v : { 4, -9, 2 })
        ints.Add(v);
    EXPECT_EQ(ints.Min(), -9);
    EXPECT_EQ(ints.Max(), 4);
}

TEST(DoubleArrayTest, IndexRules)
{
    DoubleArray a = Doubles({ 1, 2 });
    // SetAt reports a bad index by returning 0, while reading, removing and inserting throw.
    // Inserting at the position equal to the size is allowed and appends.
    EXPECT_EQ(a.SetAt(2, 9), 0);
    EXPECT_EQ(a.SetAt(-1, 9), 0);
    EXPECT_THROW(a.GetAt(2), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(-1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(3, 1.0), CInvalidArgException);
    a.InsertAt(2, 3.0);
    EXPECT_EQ(a[2], 3.0);

    IntArray ints;
    ints.Add(3);
    EXPECT_EQ(ints.SetAt(1, 1), 0);
    EXPECT_THROW(ints[1], CInvalidArgException);
    EXPECT_THROW(ints.InsertAt(2, 1), CInvalidArgException);
    // Elements beyond the first 65536 are reached by their own index.
    IntArray many;
    for (int i = 0; i < 70000; ++i)
        many.Add(i);
    // An index cut to 16 bits would read element 69999 - 65536 = 4463 instead.
    EXPECT_EQ(many[69999], 69999);
}

TEST(DoubleArrayTest, SortingCopyingAndGeneralVectors)
{
    DoubleArray a = Doubles({ 3, NAN, -1, 2 });
    // NaN compares false with everything, so a plain less-than is no valid order for sorting; the
    // array has to place NaN last explicitly.
    a.Sort();
    EXPECT_EQ(a[0], -1.0);
    EXPECT_EQ(a[2], 3.0);
    EXPECT_TRUE(std::isnan(a[3]));

    GenVec g;
    Doubles({ 1, 2 }).Get(&g);
    ASSERT_EQ(g.GetSize(), 2);
    EXPECT_EQ(g[1], 2.0);
    DoubleArray b = Doubles({ 9 });
    b.Add(g);
    EXPECT_EQ(b.values(), (std::vector<double>{ 9, 1, 2 }));
    b.Set(g);
    EXPECT_EQ(b.values(), (std::vector<double>{ 1, 2 }));
    // Source and target are the same array, so the append must take the original two values and
    // cope with the storage moving as it grows.
    b.Append(b);
    EXPECT_EQ(b.values(), (std::vector<double>{ 1, 2, 1, 2 }));
    DoubleArray c;
    c = b;
    EXPECT_EQ(c.Average(), 1.5);

    IntArray ints;
    for (int v : { 3, -2, 1 })
        ints.Add(v);
    ints.Sort();
    EXPECT_EQ(ints.values(), (std::vector<int>{ -2, 1, 3 }));
}
