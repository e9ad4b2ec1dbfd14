/*
 * Feeds small IGES texts held in memory through parsing and translation, and checks the plane or
 * trimmed surface that comes out, or the error status. Most texts come from IgesWriter, which one
 * test first holds against a text typed by hand, so that the other tests can lean on its columns.
 * Translate runs Parse and then ProcessEntity and gathers what both leave behind. Entities refer
 * to each other by directory line, and each takes two: the first one added is 1, the second 3, the
 * third 5. The order of the Add calls therefore decides what a pointer in the field lists means.
 */
#include "geodane/IgesFile.h"
#include "geodane/IgesTranslator.h"
#include "geodane/IgesWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An unbounded plane z = 5 with its display symbol at (1, 2, 5), size 10, typed column by column.
const char* const kHandWrittenPlane =
    "Plane test                                                              S      1\n"
    "1H,,1H;;                                                                G      1\n"
    "     108       1       0       0       0       0       0       000000000D      1\n"
    "     108       0       0       1       0                               0D      2\n"
    "108,0.,0.,1.,5.,0,1.,2.,5.,10.;                                        1P      1\n"
    "S      1G      1D      2P      1                                        T      1\n";

// What one run leaves behind. The processor is local to Translate, so its messages are kept here,
// next to the file it read from.
struct Translation
{
    IgesFile file;
    int parseStatus = 0;
    int status = 0;
    HwNlibObjectHolder holder;
    std::vector<std::string> messages;
};

// Reads the text and translates the entity the pointer refers to.
Translation Translate(const std::string& text, int pointer = 1)
{
    Translation t;
    t.parseStatus = t.file.Parse(text);
    // The processor is built even when parsing failed, so that its messages can be fetched either
    // way; only ProcessEntity is skipped then. The parse status takes the place of the translation
    // status, and a test needs to look at status alone.
    HwNlibIgesProcessor processor(t.file);
    t.status = t.parseStatus == IW_SUCCESS ? processor.ProcessEntity(pointer, t.holder) : t.parseStatus;
    t.messages = processor.Messages();
    return t;
}

std::string PlaneFile(int form, std::vector<std::string> fields, const std::vector<IgesWriter::Entity>& others = {})
{
    IgesWriter writer;
    // The third value is the directory line of a transformation matrix; 0 means none.
    writer.Add({ 108, form, 0, std::move(fields) });
    for (const IgesWriter::Entity& e : others)
        writer.Add(e);
    return writer.Text();
}

void ExpectVectorNear(const IwVector3d& actual, const IwVector3d& expected, double tolerance = 1e-12)
{
    // EXPECT rather than ASSERT, so that a wrong vector shows all its differing components at
    // once.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

} // namespace

TEST(IgesPlaneTest, WriterProducesTheFixedColumnsOfAHandWrittenFile)
{
    IgesWriter writer;
    // Fields are given as text, so that "0." and "10." reach the file exactly as in the typed one.
    // A number formatted by the writer could differ in its digits and break the comparison.
    writer.Add({ 108, 0, 0, { "0.", "0.", "1.", "5.", "0", "1.", "2.", "5.", "10." } });
    EXPECT_EQ(writer.Text("Plane test"), kHandWrittenPlane);
}

TEST(IgesPlaneTest, HandWrittenUnboundedPlaneLiesThroughItsDisplayPoint)
{
    Translation t = Translate(kHandWrittenPlane);
    ASSERT_EQ(t.status, IW_SUCCESS);
    // The cast gives null for an empty holder as well as for an object of another type, so the one
    // assertion below covers both before the pointer is used.
    const auto* plane = dynamic_cast<const NPlane*>(t.holder.Get());
    ASSERT_NE(plane, nullptr);
    ExpectVectorNear(plane->Normal(), { 0, 0, 1 });
    ExpectVectorNear(plane->Origin(), { 1, 2, 5 });
    const auto* size = plane->FindAttribute<NPlaneDisplaySize>();
    ASSERT_NE(size, nullptr);
    // Exact comparison is fine here: 10 has an exact binary form and is only read, not computed.
    EXPECT_EQ(size->PlaneDisplaySize(), 10.0);
}

TEST(IgesPlaneTest, UnboundedPlanesFromTheirCoefficientsAndDisplayPoint)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> fields; // A, B, C, D, PTR, X, Y, Z, SIZE
        IwVector3d normal, origin;
    };
    // The origin is the display point if that lies on the plane or close to it. In the second case
    // x + y is 2.0005 instead of 2, and taking half of the excess, 0.00025, off both x and y gives
    // (1.00025, 0.99975, 0). In the third case the point has z = 5 while D says -5; the point wins
    // and the normal keeps its direction. In the last one the point is 95 away from z = 5 and is
    // ignored.
    const Case cases[] = {
        { "point on the plane, normal not of unit length",
          { "0.", "0.", "2.", "10.", "0", "1.", "2.", "5.", "1." },
          { 0, 0, 1 },
          { 1, 2, 5 } },
        { "point just off the plane is moved onto it",
          { "1.", "1.", "0.", "2.", "0", "1.0005", "1.", "0.", "1." },
          { 0.5 * std::sqrt(2.0), 0.5 * std::sqrt(2.0), 0 },
          { 1.00025, 0.99975, 0 } },
        { "D written with the opposite sign",
          { "0.", "0.", "1.", "-5.", "0", "1.", "2.", "5.", "1." },
          { 0, 0, 1 },
          { 1, 2, 5 } },
        { "Fortran exponents", { "0.", "0.", "1.0D0", "5.D0", "0", "1.", "2.", "5.", "1." }, { 0, 0, 1 }, { 1, 2, 5 } },
        // Far from the plane the point says nothing: the plane's point nearest the world origin.
        { "display point far away",
          { "0.", "0.", "1.", "5.", "0", "100.", "100.", "100.", "1." },
          { 0, 0, 1 },
          { 0, 0, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Translation t = Translate(PlaneFile(0, c.fields));
        // ASSERT leaves the whole test, so cases after a failing one do not run; the trace above
        // tells which one it was.
        ASSERT_EQ(t.status, IW_SUCCESS);
        const auto* plane = dynamic_cast<const NPlane*>(t.holder.Get());
        ASSERT_NE(plane, nullptr);
        ExpectVectorNear(plane->Normal(), c.normal);
        ExpectVectorNear(plane->Origin(), c.origin);
    }
}

TEST(IgesPlaneTest, TransformationMatrixMovesThePlane)
{
    IgesWriter writer;
    // The matrix pointer 3 looks ahead to the entity added next. Adding anything between the two
    // would make it refer to the wrong one.
    IgesWriter::Entity plane{ 108, 0, 3, { "0.", "0.", "1.", "5.", "0", "1.", "2.", "5.", "1." } };
    writer.Add(plane);
    // A quarter turn about x, then up by 3: the normal (0, 0, 1) becomes (0, -1, 0).
    writer.Add({ 124, 0, 0, { "1.", "0.", "0.", "0.", "0.", "0.", "-1.", "0.", "0.", "1.", "0.", "3." } });
    Translation t = Translate(writer.Text());
    ASSERT_EQ(t.status, IW_SUCCESS);
    const auto* moved = dynamic_cast<const NPlane*>(t.holder.Get());
    ASSERT_NE(moved, nullptr);
    ExpectVectorNear(moved->Normal(), { 0, -1, 0 });
    // The rows of the matrix are (1, 0, 0 | 0), (0, 0, -1 | 0) and (0, 1, 0 | 3), so (1, 2, 5)
    // goes to x = 1, y = -5, z = 2 + 3 = 5. The shift by 3 applies to the origin but must not
    // reach the normal.
    ExpectVectorNear(moved->Origin(), { 1, -5, 5 });
}

TEST(IgesPlaneTest, BoundedPlaneIsAPatchOverTheBoundaryTrimmedByIt)
{
    // z = 2 bounded by a closed 4 x 3 rectangle (copious data, pairs at a common z).
    const IgesWriter::Entity rectangle{
        106, 63, 0, { "1", "5", "2.", "0.", "0.", "4.", "0.", "4.", "3.", "0.", "3.", "0.", "0." }
    };
    // Form 1 makes the plane bounded, and PTR 3 is the rectangle. The display point and size are
    // all zero and play no part in the expected result.
    Translation t = Translate(PlaneFile(1, { "0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0." }, { rectangle }));
    ASSERT_EQ(t.status, IW_SUCCESS);
    const auto* trimmed = dynamic_cast<const NTrimmedSurface*>(t.holder.Get());
    ASSERT_NE(trimmed, nullptr);
    ASSERT_NE(trimmed->OuterLoop(), nullptr);
    // Five points for four corners: the closing point repeats the first one.
    EXPECT_EQ(trimmed->OuterLoop()->points.size(), 5u);
    // The patch runs from 0 to 1 in both parameters, so these two evaluations give opposite
    // corners of the rectangle, lifted to the common z = 2.
    ExpectVectorNear(trimmed->Surface().Evaluate(0, 0), { 0, 0, 2 });
    ExpectVectorNear(trimmed->Surface().Evaluate(1, 1), { 4, 3, 2 });

    // A tilted plane x + z = 4, bounded by a composite of four lines lying in it.
    IgesWriter writer;
    // PTR 3 is the composite, added second.
    writer.Add({ 108, 1, 0, { "1.", "0.", "1.", "4.", "3", "0.", "0.", "0.", "0." } });
    // A count of 4 and then the directory lines of the members. They are 5, 7, 9 and 11 because
    // the lines are added right after the composite, in boundary order.
    writer.Add({ 102, 0, 0, { "4", "5", "7", "9", "11" } });
    const std::vector<std::vector<std::string>> lines{ { "4.", "0.", "0.", "4.", "2.", "0." },
                                                       { "4.", "2.", "0.", "3.", "2.", "1." },
                                                       { "3.", "2.", "1.", "3.", "0.", "1." },
                                                       { "3.", "0.", "1.", "4.", "0.", "0." } };
    for (const auto& line : lines)
        writer.Add({ 110, 0, 0, line });
    Translation tilted = Translate(writer.Text());
    ASSERT_EQ(tilted.status, IW_SUCCESS);
    const auto* patch = dynamic_cast<const NTrimmedSurface*>(tilted.holder.Get());
    ASSERT_NE(patch, nullptr);
    // Four lines have eight end points; the three inner joints count once each, which leaves five,
    // with the last back at (4, 0, 0).
    EXPECT_EQ(patch->OuterLoop()->points.size(), 5u) << "joining points are shared";
    // The patch has to lie in the tilted plane itself, not in a projection of it, so all its
    // corners must satisfy x + z = 4.
    for (const IwVector3d& corner : patch->Surface().corners)
        EXPECT_NEAR(corner.x() + corner.z(), 4.0, 1e-12);
    ExpectVectorNear(patch->Surface().Evaluate(0, 0), { 4, 0, 0 });
    ExpectVectorNear(patch->Surface().Evaluate(1, 1), { 3, 2, 1 });
}

// Outside input that must end in an error status, never in a crash or a plane reported as success.
TEST(IgesPlaneTest, BadPlanesAreRefused)
{
    const IgesWriter::Entity openLine{ 110, 0, 0, { "0.", "0.", "0.", "1.", "1.", "0." } };
    // A closed unit square standing in the plane y = 0. Seen along the normal of z = 0 it shrinks
    // to the segment from x = 0 to x = 1, so no patch can be laid over it.
    const IgesWriter::Entity verticalSquare{ 106,
                                             12,
                                             0,
                                             { "2", "5", "0.", "0.", "0.", "1.", "0.", "0.", "1.", "0.", "1.", "0.",
                                               "0.", "1.", "0.", "0.", "0." } };
    const IgesWriter::Entity selfComposite{ 102, 0, 0, { "1", "3" } };
    // Announces 500 pairs but holds only two, so the count must not be relied on for reading.
    const IgesWriter::Entity shortCopious{ 106, 63, 0, { "1", "500", "0.", "0.", "0.", "1.", "1." } };
    const IgesWriter::Entity spline{ 126, 0, 0, { "1", "1" } };
    struct Case
    {
        const char* what;
        std::string text;
        int status;
    };
    const Case cases[] = {
        { "all coefficients zero, point on the plane",
          PlaneFile(0, { "0.", "0.", "0.", "0.", "0", "0.", "0.", "0.", "1." }), IW_ERR_FAILURE },
        { "all coefficients zero, point anywhere",
          PlaneFile(0, { "0.", "0.", "0.", "1.", "0", "5.", "5.", "5.", "1." }), IW_ERR_FAILURE },
        // A normal too small to be one, with the display point off the plane.
        { "vanishing coefficients", PlaneFile(0, { "1.E-6", "0.", "0.", "0.", "0", "5.", "5.", "5.", "1." }),
          IW_ERR_FAILURE },
        { "all coefficients zero, bounded",
          PlaneFile(1, { "0.", "0.", "0.", "0.", "3", "0.", "0.", "0.", "0." }, { verticalSquare }), IW_ERR_FAILURE },
        { "display point and size missing", PlaneFile(0, { "0.", "0.", "1.", "5.", "0", "1.", "2." }), IW_ERR_FAILURE },
        { "coefficient not a number", PlaneFile(0, { "0.", "x", "1.", "5.", "0", "1.", "2.", "5.", "1." }),
          IW_ERR_FAILURE },
        { "coefficient overflows", PlaneFile(0, { "0.", "0.", "1.D999", "5.", "0", "1.", "2.", "5.", "1." }),
          IW_ERR_FAILURE },
        { "bounded plane with PTR 0", PlaneFile(1, { "0.", "0.", "1.", "2.", "0", "0.", "0.", "0.", "0." }),
          IW_ERR_FAILURE },
        { "PTR to no entity", PlaneFile(1, { "0.", "0.", "1.", "2.", "99", "0.", "0.", "0.", "0." }), IW_ERR_FAILURE },
        { "PTR to an even (second) directory line",
          PlaneFile(1, { "0.", "0.", "1.", "2.", "2", "0.", "0.", "0.", "0." }), IW_ERR_FAILURE },
        { "PTR to the plane itself", PlaneFile(1, { "0.", "0.", "1.", "2.", "1", "0.", "0.", "0.", "0." }),
          IW_ERR_FAILURE },
        { "PTR to an entity that is no curve",
          PlaneFile(1, { "0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0." },
                    { { 124, 0, 0, { "1.", "0.", "0.", "0.", "0.", "1.", "0.", "0.", "0.", "0.", "1.", "0." } } }),
          IW_ERR_FAILURE },
        { "boundary of an unknown curve type",
          PlaneFile(1, { "0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0." }, { spline }), IW_ERR_FAILURE },
        { "boundary that refers to itself",
          PlaneFile(1, { "0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0." }, { selfComposite }), IW_ERR_FAILURE },
        { "boundary with fewer points than its count",
          PlaneFile(1, { "0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0." }, { shortCopious }), IW_ERR_FAILURE },
        { "boundary that does not close",
          PlaneFile(1, { "0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0." }, { openLine }), IW_ERR_CHECK_FAILED },
        { "boundary without extent across the plane",
          PlaneFile(1, { "0.", "0.", "1.", "0.", "3", "0.", "0.", "0.", "0." }, { verticalSquare }), IW_ERR_FAILURE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trace is shared by all cases. Without clearing it, entries from an earlier case
        // would satisfy the last check of this one.
        IwErrorTrace::Clear();
        Translation t = Translate(c.text);
        EXPECT_EQ(t.status, c.status);
        // A failure must leave the holder empty, so that a caller who overlooks the status finds
        // no half-built object.
        EXPECT_EQ(t.holder.Get(), nullptr);
        EXPECT_FALSE(IwErrorTrace::Entries().empty()) << "the failure is traced";
    }
}

TEST(IgesPlaneTest, UnknownFormGoesToTheMessageSink)
{
    const std::string text = PlaneFile(-1, { "0.", "0.", "1.", "5.", "0", "1.", "2.", "5.", "1." });
    Translation t = Translate(text);
    EXPECT_EQ(t.status, IW_ERR_FAILURE);
    // Asserted, since the next line reads the first message.
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0], "Don't know how to handle plane form -1");

    // A sink that fails itself: its status is the handler's.
    IgesFile file;
    // Translate builds its processor internally and offers no place to set a sink, so the steps
    // are repeated here.
    ASSERT_EQ(file.Parse(text), IW_SUCCESS);
    HwNlibIgesProcessor processor(file);
    int kind = 0;
    processor.SetMessageSink([&](int k, const std::string&) {
        kind = k;
        // A status other than the IW_ERR_FAILURE seen above, so that the check can tell the sink's
        // own result from the usual one.
        return int(IW_ERR_OUT_OF_MEMORY);
    });
    HwNlibObjectHolder holder;
    EXPECT_EQ(processor.ProcessEntity(1, holder), IW_ERR_OUT_OF_MEMORY);
    // Starting from 0, the value also proves that the sink was called.
    EXPECT_EQ(kind, 5);
}

// Files that are not in the fixed-column form, or whose parameter data cannot be had.
TEST(IgesPlaneTest, MalformedFilesAreRefused)
{
    const std::string good = kHandWrittenPlane;
    const std::string parameterLine =
        "108,0.,0.,1.,5.,0,1.,2.,5.,10.;                                        1P      1\n";
    // Changes the first match only, in a fresh copy of the good text. The searched text must occur
    // in it: otherwise find gives npos and replace throws, so an edit to the typed file that loses
    // a match shows up instead of quietly testing the good file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Swapping "1P" for "3P" makes the parameter line name another owner than the directory entry
    // that points at it. Raising the line count from 1 to 2 asks for more lines than the section
    // has. In the last row both delimiters are a comma, so the end of a field and the end of a
    // record could not be told apart.
    const Case cases[] = {
        { "short line", replaced("Plane test                                                              S      1",
                                 "Plane test S      1") },
        { "line longer than 80 columns", replaced("S      1\n1H", "S      1   \n1H") },
        { "sections out of order", replaced(parameterLine, "") + parameterLine },
        { "directory entry without its second line",
          replaced("     108       0       0       1       0                               0D      2\n", "") },
        { "letters in a directory number", replaced("     108       1", "     108     abc") },
        { "parameter data past the section",
          replaced("     108       0       0       1", "     108       0       0       2") },
        { "parameter line of another entity", replaced("       1P      1", "       3P      1") },
        { "record delimiter missing", replaced("5.,10.;", "5.,10.,") },
        { "string running past the data", replaced("108,0.,0.,1.,5.,0,1.,2.,5.,10.;", "108,0.,0.,1.,5.,0,90Habc;  ") },
        { "unusable delimiters", replaced("1H,,1H;;", "1H,,1H,,") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Translation t = Translate(c.text);
        // The status covers both stages, so it does not matter whether Parse or ProcessEntity
        // turns the file down.
        EXPECT_EQ(t.status, IW_ERR_FAILURE);
        EXPECT_EQ(t.holder.Get(), nullptr);
    }
}
