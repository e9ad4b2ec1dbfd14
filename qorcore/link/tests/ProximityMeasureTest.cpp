// Auto-measure by proximity: the stored forms of the nominal list, and the search on small hand-made sets of
// nominals (nearest nominal, ties, thresholds, nothing in range, offsets, projection, repeated hits).
#include "LinkTestUtil.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPAutoMeasProximity.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;
using TestBytes::LoadObject;

namespace {

using Outputs = KVIPAutoMeasProximity::CheckOutputs;

void ExpectNear(const Vector& actual, const Vector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

const char* kUnitZ = "0000000000000000 0000000000000000 000000000000f03f";

// What the search keeps for element index.
struct ElementState
{
    bool measured = false;
    double lastSignedDistance = 0.0;
};

ElementState StateOf(const KVIPAutoMeasProximity& search, qint64 index)
{
    ElementState state;
    QString name;
    Vector point;
    EXPECT_TRUE(search.GetElement(index, name, point, state.measured, state.lastSignedDistance));
    return state;
}

} // namespace

TEST(ProximityMeasure, StoredFormsAndRoundTrips)
{
    ExpectStoredForms({
        { "nominal vector",
          [] {
              auto e = std::make_unique<AutoMeasProximityElement>();
              e->m_name = QStringLiteral("p1");
              e->m_closestHit = 0.5;
              e->m_measured = true;
              e->m_lastSignedDistance = -0.25;
              e->m_point = Vector(1, 2, 3);
              e->SetDirection(Vector(0, 0, 1));
              return e;
          },
          hex("00 01000000") + ustr(QStringLiteral("p1")) + hex("000000000000e03f 01000000 000000000000d0bf")
              + vector123() + hex(kUnitZ) },
        { "search with one nominal point",
          [] {
              auto s = std::make_unique<KVIPAutoMeasProximity>();
              s->SetTolerances(0.25, 0.5, 6.0);
              s->m_text1 = QStringLiteral("a");
              s->m_text2 = QStringLiteral("b");
              s->m_projectToNominal = true;
              s->m_skipMeasured = false;
              s->m_hostValue = 7;
              s->AddPoint(QStringLiteral("n"), Vector(1, 2, 3));
              return s;
          },
          // The list: count 1, the element's class named once (24 name bytes), then the element with no direction
          // and its closest hit at 1000000.
          hex("03 000000000000d03f 000000000000e03f 0000000000001840") + ustr(QStringLiteral("a"))
              + ustr(QStringLiteral("b")) + hex("01000000 00000000 07000000 0100 ffff 0000 1800")
              + ascii("AutoMeasProximityElement") + hex("00 00000000") + ustr(QStringLiteral("n"))
              + hex("000000008084 2e41 00000000 0000000000000000") + vector123() + zeroVector() },
    });
}

TEST(ProximityMeasure, OlderVersionsKeepTheFlagsAtTheirDefaults)
{
    const QByteArray head = hex("000000000000d03f 000000000000e03f 0000000000001840 fffeff00 fffeff00");
    {
        SCOPED_TRACE("version 0");
        KVIPAutoMeasProximity search;
        ASSERT_TRUE(LoadObject(hex("00") + head + hex("0000"), search));
        double point = 0, axis = 0, third = 0;
        search.GetTolerances(point, axis, third);
        EXPECT_EQ(point, 0.25);
        EXPECT_EQ(third, 6.0);
        EXPECT_FALSE(search.m_projectToNominal);
        EXPECT_TRUE(search.m_skipMeasured);
        EXPECT_EQ(search.m_hostValue, 0);
    }
    {
        SCOPED_TRACE("version 1: any non-zero integer is a set flag");
        KVIPAutoMeasProximity search;
        ASSERT_TRUE(LoadObject(hex("01") + head + hex("02000000 0000"), search));
        EXPECT_TRUE(search.m_projectToNominal);
        EXPECT_TRUE(search.m_skipMeasured);
    }
}

TEST(ProximityMeasure, DirectionsAreUsedAsUnitVectorsWhateverTheirLength)
{
    // A host that sends a direction of length 2 still means the nominal's axis: the signed distance of a point
    // 0.05 along it is 0.05, not 0.1, and the offset moves the point back by 0.45 along the axis, not 0.9.
    AutoMeasProximityElement loaded;
    ASSERT_TRUE(LoadObject(hex("00 01000000 fffeff00 0000000080842e41 00000000 0000000000000000") + zeroVector()
                               + hex("0000000000000000 0000000000000000 0000000000000040"),
                           loaded));
    Vector direction;
    ASSERT_TRUE(loaded.GetDirection(direction));
    ExpectNear(direction, Vector(0, 0, 1));
    // Components so small that their squares lose precision still give a unit vector.
    AutoMeasProximityElement tiny;
    tiny.SetDirection(Vector(0, 3e-160, 4e-160));
    ASSERT_TRUE(tiny.GetDirection(direction));
    ExpectNear(direction, Vector(0, 0.6, 0.8));

    KVIPAutoMeasProximity search;
    search.AddVector(QStringLiteral("v"), Vector(0, 0, 0), Vector(0, 0, 2));
    Outputs out;
    ASSERT_TRUE(search.CheckPoint(Vector(0.2, 0, 0.5), 0.45, true, true, true, out));
    ExpectNear(out.nominalDirection, Vector(0, 0, 1));
    ExpectNear(out.resultPoint, Vector(0.2, 0, 0.05));
    EXPECT_NEAR(StateOf(search, 0).lastSignedDistance, 0.05, 1e-12);
}

TEST(ProximityMeasure, NearestNominalPointWinsAndTiesGoToTheFirst)
{
    KVIPAutoMeasProximity search;
    search.AddPoint(QStringLiteral("A"), Vector(0, 0, 0));
    search.AddPoint(QStringLiteral("B"), Vector(1, 0, 0));
    search.AddPoint(QStringLiteral("C"), Vector(2, 0, 0));

    struct Case
    {
        const char* what;
        Vector measured;
        const char* expected;
        double closest;
    };
    for (const Case& c :
         { Case{ "near B", Vector(1.25, 0, 0), "B", 0.25 }, Case{ "beyond C", Vector(3, 0, 0), "C", 1.0 },
           Case{ "halfway between A and B", Vector(0.5, 0, 0), "A", 0.5 },
           Case{ "halfway between B and C", Vector(1.5, 0, 0), "B", 0.5 } }) {
        SCOPED_TRACE(c.what);
        Outputs out;
        ASSERT_TRUE(search.CheckPoint(c.measured, 0.0, false, true, false, out));
        EXPECT_EQ(out.name, QString::fromLatin1(c.expected));
        EXPECT_EQ(out.closestDistance, c.closest);
        EXPECT_EQ(out.threshold, 0.1);
        ExpectNear(out.resultPoint, c.measured);
        ExpectNear(out.nominalDirection, Vector());
        EXPECT_TRUE(out.positiveSide);
    }
    // Nothing was committed.
    for (qint64 i = 0; i < search.GetElementCount(); ++i)
        EXPECT_FALSE(StateOf(search, i).measured);
}

TEST(ProximityMeasure, StrictSearchHonoursThePointThreshold)
{
    struct Case
    {
        const char* what;
        double distance;
        bool found;
    };
    for (const Case& c : { Case{ "inside", 0.0625, true }, Case{ "on the threshold", 0.125, true },
                           Case{ "just outside", 0.13, false } }) {
        SCOPED_TRACE(c.what);
        // A fresh search each time: even without commit, a strict hit becomes the nominal's closest hit, which a
        // later hit must beat.
        KVIPAutoMeasProximity search;
        search.SetTolerances(0.125, 0.25, 12.0);
        search.AddPoint(QStringLiteral("P"), Vector(0, 0, 0));
        Outputs out;
        EXPECT_EQ(search.CheckPoint(Vector(0, c.distance, 0), 0.0, true, false, false, out), c.found);
        EXPECT_EQ(out.closestDistance, c.distance); // reported even when nothing is found
        EXPECT_EQ(out.threshold, 0.125);
        EXPECT_EQ(out.name, c.found ? QStringLiteral("P") : QString());
    }
}

TEST(ProximityMeasure, NothingInRange)
{
    KVIPAutoMeasProximity search;
    Outputs out;
    EXPECT_FALSE(search.CheckPoint(Vector(0, 0, 0), 0.0, false, true, false, out));
    EXPECT_EQ(out.closestDistance, 1000000.0);
    EXPECT_EQ(out.threshold, 0.1);
    EXPECT_TRUE(search.IsMeasurementDone());

    // Every nominal measured and skipped: no hit, and the measuring is done.
    search.AddPoint(QStringLiteral("P"), Vector(0, 0, 0));
    search.AddVector(QStringLiteral("V"), Vector(1, 0, 0), Vector(0, 0, 1));
    EXPECT_FALSE(search.IsMeasurementDone());
    EXPECT_TRUE(search.MarkPointAsMeasured(QStringLiteral("p")));
    EXPECT_TRUE(search.MarkPointAsMeasured(QStringLiteral(" v ")));
    EXPECT_FALSE(search.CheckPoint(Vector(0, 0, 0), 0.0, false, true, false, out));
    EXPECT_TRUE(search.IsMeasurementDone());
    search.m_skipMeasured = false;
    EXPECT_FALSE(search.IsMeasurementDone());

    // A point that is not a number never wins over a nominal that is, nor in its place.
    search.AddPoint(QStringLiteral("bad"), Vector(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    ASSERT_TRUE(search.CheckPoint(Vector(0.5, 0, 0), 0.0, false, false, false, out));
    EXPECT_EQ(out.name, QStringLiteral("P"));
    EXPECT_FALSE(
        search.CheckPoint(Vector(std::numeric_limits<double>::quiet_NaN(), 0, 0), 0.0, false, false, false, out));
}

TEST(ProximityMeasure, NominalVectorsAreHitWithinTheAxisAndAlongTheDirection)
{
    // A nominal vector at the origin pointing up, thresholds 0.1 along the axis and 0.25 away from it; a second
    // one at (0, 0, 1) is examined after it but lies too far along its own axis.
    const auto makeSearch = [] {
        auto search = std::make_unique<KVIPAutoMeasProximity>();
        search->AddVector(QStringLiteral("V"), Vector(0, 0, 0), Vector(0, 0, 1));
        search->AddVector(QStringLiteral("W"), Vector(0, 0, 1), Vector(0, 0, 1));
        return search;
    };

    struct Case
    {
        const char* what;
        Vector measured;
        double offset;
        bool found;
    };
    for (const Case& c : { Case{ "within both thresholds", Vector(0.2, 0, 0.05), 0.0, true },
                           Case{ "too far from the axis", Vector(0.3, 0, 0.05), 0.0, false },
                           Case{ "too far along the axis", Vector(0.2, 0, -0.15), 0.0, false },
                           Case{ "within once the offset is taken off", Vector(0.2, 0, 0.5), 0.45, true } }) {
        SCOPED_TRACE(c.what);
        Outputs out;
        EXPECT_EQ(makeSearch()->CheckPoint(c.measured, c.offset, true, true, false, out), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(out.name, QStringLiteral("V"));
        EXPECT_EQ(out.threshold, 0.25);
        ExpectNear(out.resultPoint, Vector(0.2, 0, 0.05));
        ExpectNear(out.lateralPoint, Vector(0.2, 0, 0));
        ExpectNear(out.nominalPoint, Vector(0, 0, 0));
        EXPECT_TRUE(out.positiveSide);
        // These two come from the last nominal examined, not from the one found.
        ExpectNear(out.axisPoint, Vector(0, 0, 1));
        ExpectNear(out.offsetPoint, c.measured - Vector(0, 0, c.offset));
    }

    Outputs below;
    ASSERT_TRUE(makeSearch()->CheckPoint(Vector(0.1, 0, -0.05), 0.0, true, true, false, below));
    EXPECT_FALSE(below.positiveSide);

    // Projected to the nominal, the result lies on the axis.
    const auto projecting = makeSearch();
    projecting->m_projectToNominal = true;
    Outputs projected;
    ASSERT_TRUE(projecting->CheckPoint(Vector(0.2, 0.1, 0.05), 0.0, true, true, false, projected));
    ExpectNear(projected.resultPoint, Vector(0, 0, 0.05));
    ExpectNear(projected.lateralPoint, Vector(0, 0, 0));
}

TEST(ProximityMeasure, InstrumentsCountOnlyCloserHitsButAlwaysRecordTheLatestDistance)
{
    KVIPAutoMeasProximity search;
    search.m_skipMeasured = false;
    search.AddVector(QStringLiteral("V"), Vector(0, 0, 0), Vector(0, 0, 1));
    QString name = QStringLiteral("stale");
    double closest = -1, threshold = -1;

    ASSERT_TRUE(search.CheckPointForInstruments(Vector(0.1, 0, 0.05), 0.0, name, closest, threshold));
    EXPECT_EQ(name, QStringLiteral("V"));
    EXPECT_EQ(threshold, 0.25);
    EXPECT_TRUE(StateOf(search, 0).measured);
    EXPECT_NEAR(StateOf(search, 0).lastSignedDistance, 0.05, 1e-12);

    // Farther along the axis than the first hit: not counted, yet the signed distance is the new one.
    EXPECT_FALSE(search.CheckPointForInstruments(Vector(0.1, 0, -0.08), 0.0, name, closest, threshold));
    EXPECT_EQ(name, QStringLiteral("V"));
    EXPECT_NEAR(StateOf(search, 0).lastSignedDistance, -0.08, 1e-12);

    // Nothing near: the outputs are cleared rather than left from the last call.
    EXPECT_FALSE(search.CheckPointForInstruments(Vector(5, 5, 5), 0.0, name, closest, threshold));
    EXPECT_TRUE(name.isEmpty());
}

TEST(ProximityMeasure, ListOperations)
{
    KVIPAutoMeasProximity search;
    search.AddPoint(QStringLiteral("Twin"), Vector(0, 0, 0));
    search.AddPoint(QStringLiteral("Twin"), Vector(1, 0, 0));
    EXPECT_TRUE(search.MarkPointAsMeasured(QStringLiteral("twin")));
    EXPECT_TRUE(StateOf(search, 0).measured);
    EXPECT_FALSE(StateOf(search, 1).measured);
    EXPECT_TRUE(search.MarkPointAsMeasured(QStringLiteral("twin")));
    EXPECT_TRUE(StateOf(search, 1).measured);
    EXPECT_FALSE(search.MarkPointAsMeasured(QStringLiteral("twin")));

    QString name;
    Vector point;
    bool measured = false;
    double signedDistance = 0;
    EXPECT_FALSE(search.GetElement(2, name, point, measured, signedDistance));
    EXPECT_FALSE(search.GetElement(-1, name, point, measured, signedDistance));

    // A copy owns clones of the nominals.
    auto source = std::make_unique<KVIPAutoMeasProximity>(search);
    KVIPAutoMeasProximity copy(*source);
    source.reset();
    ASSERT_TRUE(copy.GetElement(1, name, point, measured, signedDistance));
    ExpectNear(point, Vector(1, 0, 0));
    EXPECT_TRUE(measured);

    search.SetTolerances(0.5, 1.5, 3.0);
    search.m_projectToNominal = true;
    QStringList lines;
    search.GetLogInfo(lines);
    EXPECT_EQ(lines, QStringList({ QStringLiteral("Trigger:  Point distance threshold = 0.500000"),
                                   QStringLiteral("Trigger:  Vector axis distance threshold = 1.500000"),
                                   QStringLiteral("Projection:  Project results to nominal vector = ON") }));

    search.m_text1 = QStringLiteral("kept");
    search.Clear();
    double point0 = 0, axis = 0, third = 0;
    search.GetTolerances(point0, axis, third);
    EXPECT_EQ(point0, 0.1);
    EXPECT_EQ(axis, 0.25);
    EXPECT_EQ(third, 12.0);
    EXPECT_FALSE(search.m_projectToNominal);
    EXPECT_EQ(search.GetElementCount(), 0);
    EXPECT_EQ(search.m_text1, QStringLiteral("kept"));
}
