/*
 * Checks how LeicaGSIProcessor turns lines of survey text into points, first line by line and then
 * for whole files. Parse serves the single-line tests: it uses a new processor and point each
 * time, checks the return value and hands the point back. The expected values show that angles
 * come out in decimal degrees and lengths in inches, whatever unit the word names. A damaged line
 * returns 0 and clears the point, while a failed import leaves the caller's array as it was.
 */
#include "qorcore/foundation/LeicaGSIProcessor.h"

#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// One inch is exactly 0.0254 m, so a metre is about 39.37 inches.
constexpr double kInchesPerMetre = 1.0 / 0.0254;

using Point = LeicaGSIProcessor::GSINameVector;

// A wrong return value is reported but does not end the test, so the caller's checks on the point
// still run.
Point Parse(const char* line, int expected = 1)
{
    LeicaGSIProcessor gsi;
    Point point;
    EXPECT_EQ(expected, gsi.ProcessGSI(QString::fromLatin1(line), point)) << line;
    return point;
}

TEST(LeicaGSIProcessorTest, PointNamesLoseLeadingZerosOnly)
{
    // Zeros are stripped from the front only, and a name made of nothing but zeros keeps one. A
    // leading asterisk marks a line whose data fields hold 16 characters instead of 8.
    EXPECT_EQ("123", Parse("110001+00000123").m_name);
    EXPECT_EQ("0", Parse("110001+00000000").m_name);
    EXPECT_EQ("A2345678", Parse("110001+A2345678").m_name);
    EXPECT_EQ("PILLAR07", Parse("*110001+00000000PILLAR07").m_name);

    // A line with just a name is valid: the flags stay false and the values 0.
    const Point bare = Parse("110001+00000123");
    EXPECT_FALSE(bare.m_hasAngles);
    EXPECT_FALSE(bare.m_hasCoordinates);
    EXPECT_EQ(0.0, bare.m_horizontalAngle);
    EXPECT_EQ(0.0, bare.m_slopeDistance);
}

TEST(LeicaGSIProcessorTest, AngleUnits)
{
    struct Case { const char* line; double horizontal; };
    // The last digit before the sign selects the unit. Gon and decimal degrees carry five
    // decimals, so 10000000 is 100 gon, or 100 * 0.9 = 90 degrees. Mils carry four: 16000000 is
    // 1600, and 1600 * 360 / 6400 = 90. With unit 4 the digits are three for degrees, two for
    // minutes and three for tenths of a second, and the sign applies to the whole angle.
    const Case cases[] = {
        { "110001+00000001 21.022+10000000", 90.0 },                       // 100 gon
        { "110001+00000001 21.032+10000000", 90.0 },
        { "110001+00000001 21.322+10000000", 90.0 },
        { "110001+00000001 21.323+04500000", 45.0 },                       // decimal degrees
        { "110001+00000001 21.324+04530300", 45.0 + 30.0 / 60 + 30.0 / 3600 }, // 045 deg 30' 30.0"
        { "110001+00000001 21.324-00100005", -(1.0 + 0.5 / 3600) },        // 001 deg 00' 00.5"
        { "*110001+0000000000000001 21.324+0000000018000000", 180.0 },
        { "110001+00000001 21.325+16000000", 90.0 },                       // 1600 mil
    };
    for (const Case& c : cases) {
        const Point point = Parse(c.line);
        EXPECT_NEAR(c.horizontal, point.m_horizontalAngle, 1e-9) << c.line;
        EXPECT_TRUE(point.m_hasAngles) << c.line;
    }
    // Word 22 fills the vertical angle and must leave the horizontal one alone.
    const Point vertical = Parse("110001+00000001 22.323+09000000");
    EXPECT_NEAR(90.0, vertical.m_verticalAngle, 1e-12);
    EXPECT_EQ(0.0, vertical.m_horizontalAngle);
}

TEST(LeicaGSIProcessorTest, LengthUnitsBecomeInches)
{
    // The pointer to member lets one table check a different field in each row.
    struct Case { const char* line; double Point::*field; double inches; };
    // The unit digit sets both scale and unit: 00010000 with unit 6 is 10000 / 10000 = 1 m, while
    // the same digits with unit 7 are 1 ft, or 12 inches.
    const Case cases[] = {
        { "110001+00000001 31..00+00001000", &Point::m_slopeDistance, 39.37007874015748 }, // 1 m in mm
        { "110001+00000001 81..01+00001000", &Point::m_easting, 12.0 },                    // 1 ft in 1/1000 ft
        { "110001+00000001 82..06+00010000", &Point::m_northing, kInchesPerMetre },        // 1 m in 1/10 mm
        { "110001+00000001 83..07+00010000", &Point::m_height, 12.0 },                     // 1 ft in 1/10000 ft
        { "110001+00000001 81..08-00100000", &Point::m_easting, -kInchesPerMetre },        // -1 m in 1/100 mm
        { "*110001+0000000000000001 81..00+0000005000000000", &Point::m_easting, 5e6 * kInchesPerMetre },
    };
    for (const Case& c : cases) {
        const Point point = Parse(c.line);
        // The tolerance is relative above one inch. For 5e6 m, about 1.97e8 inches, it is about
        // 0.2 inch, since a fixed 1e-9 would be finer than a double can hold there.
        EXPECT_NEAR(c.inches, point.*c.field, 1e-9 * std::max(1.0, std::abs(c.inches))) << c.line;
    }
    // A slope distance is no coordinate, but a single coordinate word, here the height, is enough
    // to set the flag.
    EXPECT_FALSE(Parse("110001+00000001 31..00+00001000").m_hasCoordinates);
    EXPECT_TRUE(Parse("110001+00000001 83..00+00001000").m_hasCoordinates);
}

TEST(LeicaGSIProcessorTest, LaterWordWinsAndOtherIndexesArePassedOver)
{
    // The 41 word is skipped without its data being read as a number, and repeated or trailing
    // blanks do no harm. The second angle replaces the first, 10 degrees giving way to 20.
    const Point point = Parse("110001+00000009  21.323+01000000 41..00+ANYTHING 21.323+02000000   ");
    EXPECT_EQ("9", point.m_name);
    EXPECT_NEAR(20.0, point.m_horizontalAngle, 1e-12);
}

TEST(LeicaGSIProcessorTest, HandInputFlagComesFromTheLastWordOnly)
{
    // The 1 in front of the unit digit marks a value as entered by hand. A later word without it
    // clears the flag again, so the order of words decides.
    EXPECT_TRUE(Parse("110001+00000001 21.323+01000000 83..10+00001000").m_enteredByHand);
    EXPECT_FALSE(Parse("110001+00000001 83..10+00001000 21.323+01000000").m_enteredByHand);
    EXPECT_FALSE(Parse("110001+00000001 83..00+00001000").m_enteredByHand);
}

TEST(LeicaGSIProcessorTest, BadLinesFailAndClearThePoint)
{
    const char* bad[] = {
        "410001+00000123",                          // not a point-name word
        "11+0123",                                  // name word shorter than its data field
        "110001+00000001 21.321+10000000",          // unknown angle unit
        "110001+00000001 31..02+00001000",          // unknown length unit
        "110001+00000001 31..00+0000X000",          // damaged digits
        "110001+00000001 31..00 00001000",          // no sign
        "110001+00000001 21.3",                     // word too short for its data
    };
    for (const char* line : bad) {
        LeicaGSIProcessor gsi;
        Point point;
        // Filled beforehand, so that the checks below prove the failed line emptied the point.
        point.m_name = "kept";
        point.m_easting = 5.0;
        EXPECT_EQ(0, gsi.ProcessGSI(QString::fromLatin1(line), point)) << line;
        EXPECT_TRUE(point.m_name.isEmpty()) << line;
        EXPECT_EQ(0.0, point.m_easting) << line;
    }
    LeicaGSIProcessor gsi;
    Point point;
    point.m_name = "kept";
    // An empty line also returns 0, but unlike a damaged one it leaves the point untouched.
    EXPECT_EQ(0, gsi.ProcessGSI(QString(), point));
    EXPECT_EQ("kept", point.m_name);
}

TEST(LeicaGSIProcessorTest, ImportKeepsPointLinesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.gsi");
    ASSERT_TRUE(TestFiles::WriteAll(path, "110001+000000P1 21.322+10000000 31..00+00001000\r\n"
                                          "\r\n"
                                          "410002+00000005 42....+00000001\r\n"
                                          "110003+000000P2 81..00+00002000 82..00+00003000 83..00+00000500\r\n"));
    LeicaGSIProcessor gsi;
    LeicaGSIProcessor::GSINamedVectorArray points;
    // The result is 1 for success, not the number of points. The blank line and the 41 line are
    // passed over without failing the import.
    ASSERT_EQ(1, gsi.Import(path, points));
    ASSERT_EQ(2u, points.GetSize());
    EXPECT_EQ("P1", points[0].m_name);
    EXPECT_NEAR(90.0, points[0].m_horizontalAngle, 1e-12);
    EXPECT_EQ("P2", points[1].m_name);
    // The height 00000500 is 500 mm, which is 0.5 m.
    EXPECT_NEAR(0.5 * kInchesPerMetre, points[1].m_height, 1e-9);
}

TEST(LeicaGSIProcessorTest, FailedImportLeavesPointsInUse)
{
    QTemporaryDir dir;
    const QString noPoints = dir.filePath("damaged.gsi");
    // Neither line gives a point: the first is no point line and the second names an unknown angle
    // unit.
    ASSERT_TRUE(TestFiles::WriteAll(noPoints, "410002+00000005\r\n110001+00000001 21.399+1\r\n"));
    LeicaGSIProcessor gsi;
    LeicaGSIProcessor::GSINamedVectorArray points;
    auto kept = std::make_unique<Point>();
    kept->m_name = "in use";
    // The array takes over ownership, so kept is null from here on.
    points.Add(std::move(kept));

    QString error;
    EXPECT_EQ(0, gsi.Import(noPoints, points, error));
    EXPECT_TRUE(error.contains("damaged.gsi"));
    EXPECT_EQ(0, gsi.Import(dir.filePath("missing.gsi"), points, error));
    EXPECT_TRUE(error.contains("missing.gsi"));
    ASSERT_EQ(1u, points.GetSize());
    EXPECT_EQ("in use", points[0].m_name);
}

} // namespace
