/*
 * Checks lists of plain and named points against hand-worked numbers: stored bytes, statistics,
 * extrema, distance searches, filtering, sorting and text forms. Each test builds its own lists,
 * mostly through Points and Lines, so the tests share no state and can run in any order. The
 * archive tests pass a lambda that calls Serialize to MathBytes, compare the stored bytes with
 * literal ones and feed the same bytes back into a second list. Many expectations fix edge
 * behaviour, such as what an output argument holds after a refused call.
 */
#include "qorcore/math/VectorArray.h"
#include "qorcore/math/VectorNamedArray.h"

#include "MathArchiveBytes.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/ScalingTransform.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using MathBytes::Double;
using MathBytes::Hex;

namespace {

// Keeps the order and any duplicates, so an index in an expectation is the position within the
// braces.
VectorArray Points(std::initializer_list<Vector> points)
{
    VectorArray a;
    for (const Vector& p : points)
        a.Add(p);
    return a;
}

// Every literal becomes one line of its own, read as UTF-8; an empty literal stands for an empty
// line.
TextFileContainer Lines(std::initializer_list<const char*> lines)
{
    TextFileContainer c;
    for (const char* l : lines)
        c.AddLine(QString::fromUtf8(l));
    return c;
}

} // namespace

TEST(VectorArrayTest, StoredFormIsVersionByteAndTaggedObjects)
{
    VectorArray a = Points({ { 1, 2, 3 }, { 4, 5, 6 } });
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { a.Serialize(ar); });
    // Version byte 0, then the count 2 as a little-endian word. The first point carries a
    // new-class tag, schema 0, the name length 6 and the name. The second has only 0x8001, the
    // class bit with class index 1, which refers back to that name.
    const QByteArray expected = Hex("00"
                                    "0200"
                                    "ffff"
                                    "0000"
                                    "0600")
                                + QByteArray("Vector") + Double(1) + Double(2) + Double(3) + Hex("0180") + Double(4)
                                + Double(5) + Double(6);
    EXPECT_EQ(bytes, expected);

    // The list starts with a point of its own: the size 2 after loading, not 3, shows that reading
    // replaces the content.
    VectorArray read = Points({ { 9, 9, 9 } });
    EXPECT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); }));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_STREQ(read[1].GetRuntimeClass()->m_lpszClassName, "Vector");
    EXPECT_TRUE(read.Compare(a, 0.0));

    VectorNamedArray named;
    named.Add("P1", Vector(1, 2, 3));
    const QByteArray namedBytes = MathBytes::Store([&](CArchive& ar) { named.Serialize(ar); });
    // Same frame, with name length 11 (0b). Each named point adds its own version byte and its
    // name after the three coordinates.
    EXPECT_EQ(namedBytes, Hex("00"
                              "0100"
                              "ffff"
                              "0000"
                              "0b00")
                              + QByteArray("VectorNamed") + Double(1) + Double(2) + Double(3)
                              + Hex("00"
                                    "fffeff02"
                                    "50003100"));
    VectorNamedArray namedRead;
    EXPECT_TRUE(MathBytes::Load(namedBytes, [&](CArchive& ar) { namedRead.Serialize(ar); }));
    EXPECT_EQ(namedRead[0].Name, "P1");

    // A count larger than the stream can hold fails before anything is made.
    EXPECT_THROW(MathBytes::LoadDamaged(Hex("00"
                                            "ff7f"),
                                        [&](CArchive& ar) { read.Serialize(ar); }),
                 CArchiveException);
}

TEST(VectorArrayTest, StatisticsOfShortAndPlainLists)
{
    VectorArray empty;
    // The 7s are a marker: on an empty list the calls must leave the output argument alone, while
    // the overload of Average that returns a vector gives zeros.
    Vector out(7, 7, 7);
    empty.Average(&out);
    EXPECT_EQ(out, Vector(7, 7, 7));
    EXPECT_EQ(empty.Average(), Vector(0, 0, 0));
    EXPECT_EQ(empty.StandardDeviation(&out), 0);
    EXPECT_EQ(empty.RMS(&out), 0);
    EXPECT_EQ(out, Vector(7, 7, 7));
    EXPECT_EQ(empty.MaxLength(), 0.0);

    Vector sd;
    // The divisor is n - 1: the mean is 0, the squares add up to 2, and 2 / 1 gives sqrt(2).
    EXPECT_EQ(Points({ { 1, 0, 0 }, { -1, 0, 0 } }).StandardDeviation(&sd), 1);
    EXPECT_NEAR(sd.x, std::sqrt(2.0), 1e-15);
    EXPECT_EQ(Points({ { 1, 0, 0 }, { 3, 0, 0 } }).StandardDeviationMeanZero(&sd), 1);
    EXPECT_NEAR(sd.x, std::sqrt(2.0), 1e-15);
    // One point leaves n - 1 at zero, so the call reports 0 instead of dividing.
    EXPECT_EQ(Points({ { 1, 0, 0 } }).StandardDeviation(&sd), 0);

    const VectorArray a = Points({ { 3, 0, 0 }, { 0, 4, 0 } });
    Vector rms;
    EXPECT_EQ(a.RMS(&rms), 1);
    // RMS divides by n, not n - 1: (9 + 0) / 2 = 4.5 for x, and (9 + 16) / 2 = 12.5 for the
    // lengths below.
    EXPECT_NEAR(rms.x, std::sqrt(4.5), 1e-15);
    double rmsLength = 0;
    EXPECT_EQ(a.RMSLength(&rmsLength), 1);
    EXPECT_NEAR(rmsLength, std::sqrt(12.5), 1e-15);
    EXPECT_EQ(a.MaxLength(), 4.0);
    EXPECT_EQ(a.Average(), Vector(1.5, 2, 0));
    // The limit is inclusive: a distance of exactly 0.5 counts as near, 0.6 does not.
    EXPECT_EQ(a.CheckForProximity(Vector(3, 0, 0.5), 0.5), 1);
    EXPECT_EQ(a.CheckForProximity(Vector(3, 0, 0.6), 0.5), 0);
    // One step from (3, 0, 0) to (0, 4, 0) is 5; the path is not closed, which would give 10.
    EXPECT_DOUBLE_EQ(a.ComputeOrderedLength(), 5.0);
}

TEST(VectorArrayTest, ExtremaStartFromTheirBounds)
{
    Vector lo, hi;
    EXPECT_FALSE(VectorArray().GetMinAndMax(lo, hi));
    // The search for the minimum starts at 1e6, so with x values of 2e6 and 3e6 the low x stays
    // 1e6, a value no point has. Each component is handled separately, so a corner may mix several
    // points.
    EXPECT_TRUE(Points({ { 2e6, 0, 5 }, { 3e6, -1, 2 } }).GetMinAndMax(lo, hi));
    EXPECT_EQ(lo, Vector(1e6, -1, 2));
    EXPECT_EQ(hi, Vector(3e6, 0, 5));

    Vector p(9, 9, 9);
    // Neither x lies below the starting bound, so the call returns true and yet leaves p as it
    // was.
    EXPECT_TRUE(Points({ { 2e6, 0, 0 }, { 3e6, 0, 0 } }).FindPointWithMinX(p));
    EXPECT_EQ(p, Vector(9, 9, 9));
    EXPECT_FALSE(Points({ { 1, 0, 0 } }).FindPointWithMaxX(p));
    const VectorArray spread = Points({ { 1, 5, 0 }, { 4, 5, -2 }, { 4, 1, 8 } });
    EXPECT_TRUE(spread.FindPointWithMaxX(p));
    EXPECT_EQ(p, Vector(4, 5, -2)); // the first of equal points wins
    // Only the third point has y = 1, and the whole point is returned, not just the coordinate.
    EXPECT_TRUE(spread.FindPointWithMinY(p));
    EXPECT_EQ(p, Vector(4, 1, 8));
    EXPECT_TRUE(spread.FindPointWithMinZ(p));
    EXPECT_EQ(p, Vector(4, 5, -2));
    double minX, maxX, minY, maxY, minZ, maxZ;
    EXPECT_TRUE(spread.FindCubeOfLargestExtents(minX, maxX, minY, maxY, minZ, maxZ));
    EXPECT_EQ(maxZ, 8.0);
    EXPECT_EQ(minX, 1.0);
}

TEST(VectorArrayTest, ClosestAndFarthestSearches)
{
    qint64 index = -5;
    // The list is not empty, yet a lone point 40000 away counts as not found, so a caller must
    // test the result before using the index.
    EXPECT_FALSE(Points({ { 40000, 0, 0 } }).FindClosestPoint(Vector(), index));
    // Points 1 and 2 are both sqrt(2) away; the earlier one is kept.
    EXPECT_TRUE(Points({ { 5, 0, 0 }, { 1, 1, 0 }, { -1, 1, 0 } }).FindClosestPoint(Vector(), index));
    EXPECT_EQ(index, 1);

    int i = -1, j = -1;
    // Pairs 0-1 and 1-2 are both 1 apart, and the first pair met wins.
    EXPECT_TRUE(Points({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } }).Find2ClosestPoints(&i, &j));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 1);
    EXPECT_TRUE(Points({ { 0, 0, 0 }, { 5, 0, 0 }, { 5.5, 0, 0 } }).Find2ClosestPoints(&i, &j));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    // A pair needs two points, so a single one is refused.
    EXPECT_FALSE(Points({ { 0, 0, 0 } }).Find2ClosestPoints(&i, &j));

    // Points that coincide with the reference have distance 0 and never count as farthest, hence
    // false for a list that is not empty.
    EXPECT_FALSE(Points({ { 1, 1, 1 }, { 1, 1, 1 } }).FindFarthestPoint(Vector(1, 1, 1), &i));
    EXPECT_TRUE(Points({ { 1, 0, 0 }, { 0, -3, 0 }, { 2, 0, 0 } }).FindFarthestPoint(Vector(), &i));
    EXPECT_EQ(i, 1);

    const VectorArray line = Points({ { 0, 0, 0 }, { 1, 0, 0 }, { 10, 0, 0 }, { 10, 0, 0 } });
    CDWordArray chosen;
    // 99 is no index of this list, so the 0 expected below proves that the call wrote it.
    quint64 next = 99;
    EXPECT_TRUE(line.FindFarthestPoint(chosen, next));
    EXPECT_EQ(next, 0u); // nothing chosen: the first free point
    chosen.Add(0);
    chosen.Add(2);
    EXPECT_TRUE(line.FindFarthestPoint(chosen, next));
    EXPECT_EQ(next, 1u); // point 3 coincides with a chosen point and is never taken
}

TEST(VectorArrayTest, SpreadOutSubsets)
{
    // A box corner set plus points inside: the searches pick the spread-out corners.
    const VectorArray cloud =
        Points({ { 0, 0, 0 }, { 1, 1, 1 }, { 10, 0, 0 }, { 2, 1, 0 }, { 0, 8, 0 }, { 0, 0, 6 }, { 3, 3, 1 } });
    int i = -1, j = -1, k = -1, l = -1;
    // Points 2 and 4 are sqrt(100 + 64), about 12.8, apart; the next best pair, 2 and 5, reaches
    // only about 11.7.
    ASSERT_TRUE(cloud.Find2FarthestPoints(&i, &j));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 4);
    ASSERT_EQ(cloud.Find3FarthestPoints(&i, &j, &k), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 5); // the point farthest from the line 2-4 replaces 4
    EXPECT_EQ(k, 4);
    ASSERT_EQ(cloud.Find4FarthestPoints(&i, &j, &k, &l), 1);
    // Point 0 lies about 4.3 from the plane through points 2, 4 and 5, farther than any other
    // point left.
    EXPECT_EQ(l, 0);

    CDWordArray indices;
    indices.Add(77);
    // Asking for more points than there are yields them all in list order, and the old entry 77 is
    // dropped.
    EXPECT_TRUE(Points({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } }).GetFarthestPoints(5, indices));
    EXPECT_EQ(indices.values(), (std::vector<DWORD>{ 0, 1, 2 }));
    indices.RemoveAll();
    EXPECT_TRUE(cloud.GetFarthestPoints(0, indices));
    EXPECT_EQ(indices.GetSize(), 0);
    EXPECT_TRUE(cloud.GetFarthestPoints(5, indices));
    ASSERT_EQ(indices.GetSize(), 5);
    // The first four are the result of the four-point search, in its order. Point 6 follows
    // because its nearest chosen point is sqrt(19) away, against sqrt(3) for point 1 and sqrt(5)
    // for point 3.
    EXPECT_EQ(indices.values(), (std::vector<DWORD>{ 2, 5, 4, 0, 6 }));

    VectorArray subset = Points({ { 9, 9, 9 } });
    // Unlike the overload that fills indices, this one appends: the point already in subset stays
    // at index 0.
    cloud.GetFarthestPoints(1, subset);
    ASSERT_EQ(subset.GetSize(), 2);
    EXPECT_EQ(subset[1], Vector(10, 0, 0));
    CDWordArray outside;
    // The cloud has seven points, so 7 is the first index out of range.
    outside.Add(7);
    EXPECT_THROW(cloud.GetSubsetFromIndices(outside, subset), CInvalidArgException);

    Vector a, b;
    // Distances ignore z: in the plane the points form a 3-4-5 triangle, so the side of length 5
    // wins although the first two points are 100 apart in z. The points returned keep their own z.
    ASSERT_TRUE(Points({ { 0, 0, 50 }, { 3, 0, -50 }, { 0, 4, 0 } }).Find2FarthestPointsInXY(a, b));
    EXPECT_EQ(b.z == 50 || a.z == 50, false);
    EXPECT_EQ(a, Vector(0, 4, 0));
    EXPECT_EQ(b, Vector(3, 0, -50));
}

TEST(VectorArrayTest, ExtremaAlongAnAxisAndClockingNormal)
{
    const VectorArray a = Points({ { 1, 0, 5 }, { 0, 0, 1 }, { 2, 2, 9 } });
    // The Z axis of this frame is parent +X through (0, 1, 0).
    const Transform t(0, 90, 0, 0, 1, 0);
    Vector low, high, lowOnAxis, highOnAxis;
    // Position along the axis is simply x here, so the extremes are x = 0 and x = 2. The last two
    // outputs are the feet of those points on the axis, which runs through y = 1, z = 0.
    ASSERT_TRUE(a.GetExtremaAlongZAxis(t, low, high, lowOnAxis, highOnAxis));
    EXPECT_EQ(low, Vector(0, 0, 1));
    EXPECT_EQ(high, Vector(2, 2, 9));
    EXPECT_NEAR(highOnAxis.Distance(Vector(2, 1, 0)), 0.0, 1e-12);
    EXPECT_NEAR(lowOnAxis.Distance(Vector(0, 1, 0)), 0.0, 1e-12);
    EXPECT_FALSE(Points({ { 1, 1, 1 } }).GetExtremaAlongZAxis(t, low, high, lowOnAxis, highOnAxis));

    Vector normal;
    // Counter-clockwise points seen from +Z give +Z by the right-hand rule; two points span no
    // plane and return 0.
    EXPECT_EQ(Points({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }).RHRClockingNormal(normal), 1);
    EXPECT_EQ(normal, Vector(0, 0, 1));
    EXPECT_EQ(Points({ { 0, 0, 0 }, { 1, 0, 0 } }).RHRClockingNormal(normal), 0);
}

TEST(VectorArrayTest, FilteringSortingAndCopies)
{
    VectorArray a = Points({ { 0, 0, 0 }, { 0.05, 0, 0 }, { 0.12, 0, 0 }, { 1, 0, 0 } });
    // Each point is measured from the last one kept. 0.05 goes, and 0.12 stays because it is 0.12
    // from 0; measured from the removed 0.05 it would be only 0.07 away and go too.
    EXPECT_EQ(a.FilterCoincidentConsecutivePoints(0.1), 1);
    EXPECT_TRUE(a.Compare(Points({ { 0, 0, 0 }, { 0.12, 0, 0 }, { 1, 0, 0 } }), 0));

    VectorArray s = Points({ { 3, 0, 0 }, { 0, -1, 0 }, { 0, 0, 2 } });
    // 7 is no known sort key, and the order stays as it was.
    s.Sort(7);
    EXPECT_EQ(s[0], Vector(3, 0, 0));
    s.Sort(3);
    // The expected order runs by rising length: 1, 2, 3.
    EXPECT_TRUE(s.Compare(Points({ { 0, -1, 0 }, { 0, 0, 2 }, { 3, 0, 0 } }), 0));
    s.Sort(1);
    EXPECT_EQ(s[0], Vector(0, -1, 0));
    EXPECT_THROW(s[3], CInvalidArgException);
    EXPECT_THROW(s.DeleteAndRemoveAt(-1), CInvalidArgException);

    VectorArray copy;
    copy = s;
    // Scaling the copy must not reach s, so assignment has to copy the points rather than share
    // them.
    copy.Scale(2);
    EXPECT_EQ(s[2], Vector(3, 0, 0));
    EXPECT_EQ(copy[2], Vector(6, 0, 0));
    // Appending a list to itself must add just the three points it had at the start.
    copy.Append(copy);
    EXPECT_EQ(copy.GetSize(), 6);
    // Lists of different size differ, however wide the tolerance.
    EXPECT_FALSE(copy.Compare(s, 100));
}

TEST(VectorArrayTest, NamedPointsKeepTheirNames)
{
    VectorNamedArray named;
    named.Add("B", Vector(3, 0, 0));
    named.Add(VectorNamed("a 1", Vector(1, 0, 0)));
    // Names match without regard to case or blanks: "A1" finds "a 1".
    EXPECT_EQ(named.FindIndex("A1"), 1);
    EXPECT_EQ(named.FindIndex("C"), -1);
    EXPECT_EQ(named.Find("C"), nullptr);
    ASSERT_NE(named.Find("b"), nullptr);
    EXPECT_EQ(named.Find("b")->x, 3.0);

    // Sorting moves whole points, so the names travel with their coordinates.
    named.Sort(0);
    EXPECT_EQ(named[0].Name, "a 1");
    EXPECT_EQ(named[0].x, 1.0);

    // B starts at (3, 0, 0), goes to (3, 0, 5) here and to (4, 0, 5) with the next call; neither
    // touches the name.
    named.TransformAll(ScalingTransform(Transform(0, 0, 0, 0, 0, 5)));
    named.TransformPoints(Transform(0, 0, 0, 1, 0, 0));
    EXPECT_EQ(named[1].Name, "B");
    EXPECT_EQ(Vector(named[1]), Vector(4, 0, 5));

    VectorNamedArray copy(named);
    EXPECT_EQ(copy.Append(named), 4);
    EXPECT_EQ(copy[3].Name, "B");
    copy = named;
    EXPECT_EQ(copy.GetSize(), 2);
    EXPECT_THROW(copy[2], CInvalidArgException);
}

TEST(VectorArrayTest, NamedPointTextForms)
{
    VectorNamedArray plain;
    // Only the first and last lines give points. The last one shows what is tolerated: leading
    // blanks, a tab as separator, an exponent, and letters after the last number.
    TextFileContainer text = Lines({ "P1 1 2 3", "// remark", "P2 4 5", "A&B 1 2 3", "", "  Q  -1.5\t2e1 3x" });
    // The result is a success flag, not a count: it is 1 although two points were read.
    EXPECT_EQ(plain.ReadFromTextFileContainer(text, false), 1);
    ASSERT_EQ(plain.GetSize(), 2);
    EXPECT_EQ(plain[0].Name, "P1");
    EXPECT_EQ(Vector(plain[1]), Vector(-1.5, 20, 3));

    VectorNamedArray csv;
    // Rows with too few fields or with a field that is no number are dropped whole; blanks around
    // a field and extra fields do no harm.
    TextFileContainer rows = Lines({ "P1,1,2,3", "P2,1", "P3,1,x,3", "P4, 4 ,5,6,extra" });
    csv.ReadFromTextFileContainer(rows, true);
    ASSERT_EQ(csv.GetSize(), 2);
    EXPECT_EQ(csv[0].Name, "P1");
    EXPECT_EQ(Vector(csv[1]), Vector(4, 5, 6));

    TextFileContainer written;
    VectorNamedArray one;
    one.Add("Pt", Vector(1.5, -2, 1.0 / 3));
    one.WriteToTextFileContainer(written, false);
    one.WriteToTextFileContainer(written, true);
    QString line;
    written.SeekToBegin();
    ASSERT_TRUE(written.GetNextLine(line));
    EXPECT_EQ(line, "Pt 1.500000 -2.000000 0.333333");
    ASSERT_TRUE(written.GetNextLine(line));
    EXPECT_EQ(line, "Pt,1.500000,-2.000000,0.333333");

    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.txt");
    // An empty list reports 0 and does not even create the file.
    EXPECT_EQ(VectorNamedArray().WriteToFile(empty, false), 0);
    EXPECT_FALSE(QFile::exists(empty));
    EXPECT_EQ(VectorNamedArray().ReadFromFile(dir.filePath("missing.txt"), false), 0);

    const QString path = dir.filePath("points.csv");
    ASSERT_EQ(plain.WriteToFile(path, true), 1);
    VectorNamedArray back;
    EXPECT_EQ(back.ReadFromFile(path, true), 1);
    // The text holds six decimals, so the round trip is compared within 1e-6.
    EXPECT_TRUE(back.Compare(plain, 1e-6));
    EXPECT_EQ(back[1].Name, "Q");
}

TEST(VectorArrayTest, PlainPointsEnteringANamedListBecomeUnnamedPoints)
{
    VectorNamedArray named;
    named.Add("keep", Vector(1, 1, 1));
    VectorArray& asPlain = named;
    // The assignment goes through the base type but must still leave named points in the list, or
    // reading Name below would fail. The old point "keep" is gone.
    asPlain = Points({ { 1, 2, 3 }, { 4, 5, 6 } });
    ASSERT_EQ(named.GetSize(), 2);
    EXPECT_EQ(named[1].Name, "");
    EXPECT_EQ(Vector(named[1]), Vector(4, 5, 6));

    VectorArray plain = Points({ { 7, 8, 9 } });
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { plain.Serialize(ar); });
    VectorNamedArray read;
    // The bytes name the class Vector, so the named list has to turn each object it reads into a
    // named point with an empty name.
    EXPECT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { read.Serialize(ar); }));
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(Vector(read[0]), Vector(7, 8, 9));
    EXPECT_EQ(read.FindIndex(""), 0);
}
