/*
 * Hands the polygon output functions a sink that records every primitive instead of drawing it,
 * then inspects the recording. Simple primitives are judged by their mode and vertex count.
 * Tessellated contours are judged by the area their triangles cover, so the tests do not depend on
 * how a shape happens to be split. Refused input is recognised by an empty recording and one entry
 * in IwErrorTrace, which is reached through static calls and therefore cleared before a call whose
 * entries are counted.
 */
#include "geodane/KitStatus.h"
#include "geodane/PolygonOutput.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Collects what would be drawn, primitive by primitive.
class RecordingSink final : public QorPrimitiveSink
{
public:
    struct Primitive
    {
        unsigned mode = 0;
        std::vector<IwVector3d> vertices;
        // The pointers as they were passed, beside the copied coordinates, so that a test can tell
        // a caller's vertex from one made during tessellation. They may be read only while the
        // array they point into lives.
        std::vector<const double*> vertexAddresses;
        // One entry per Normal call, not per vertex. The sizes of normals and vertices agree only
        // when every vertex was sent with a normal of its own, and the same goes for materials.
        std::vector<IwVector3d> normals;
        std::vector<std::vector<float>> materials;
    };
    std::vector<Primitive> primitives;
    int unbalanced = 0; // calls outside Begin/End

    void Begin(unsigned mode) override { primitives.push_back({mode, {}, {}, {}, {}}); open = true; }
    void End() override
    {
        unbalanced += open ? 0 : 1;
        open = false;
    }
    // Left out of the recording and of the unbalanced count.
    void EdgeFlag(bool) override {}
    void AmbientMaterial(const float rgba[4]) override
    {
        // The check must come first: before any Begin the list is empty and back() would be
        // undefined. A stray call is counted and its data dropped.
        if (Check())
            primitives.back().materials.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
    }
    void Normal(const double n[3]) override
    {
        if (Check())
            primitives.back().normals.emplace_back(n[0], n[1], n[2]);
    }
    void Vertex(const double v[3]) override
    {
        if (Check()) {
            primitives.back().vertices.emplace_back(v[0], v[1], v[2]);
            primitives.back().vertexAddresses.push_back(v);
        }
    }

    // The area covered by the recorded triangles (the tessellator sends triangles only, as it is given an edge
    // flag callback; a polygon primitive counts as the fan from its first vertex).
    double TriangleArea() const
    {
        double area = 0;
        for (const Primitive& p : primitives) {
            auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
                // Half the length of the cross product is the triangle's area whichever way it
                // turns, so areas add up and never cancel. Triangles that overlapped would count
                // twice and show as too large a sum.
                area += 0.5 * (p.vertices[b] - p.vertices[a]).Cross(p.vertices[c] - p.vertices[a]).Length();
            };
            const std::size_t n = p.vertices.size();
            // The loops compare i + 2 or i + 1 with n because n is unsigned: n - 2 would wrap
            // round for an empty primitive. One or two vertices left over at the end of a triangle
            // list add nothing.
            if (p.mode == GL_TRIANGLES)
                for (std::size_t i = 0; i + 2 < n; i += 3)
                    triangle(i, i + 1, i + 2);
            else if (p.mode == GL_POLYGON || p.mode == GL_TRIANGLE_FAN)
                for (std::size_t i = 1; i + 1 < n; ++i)
                    triangle(0, i, i + 1);
            else if (p.mode == GL_TRIANGLE_STRIP)
                for (std::size_t i = 0; i + 2 < n; ++i)
                    triangle(i, i + 1, i + 2);
        }
        return area;
    }

private:
    // Counts a call made outside a primitive and tells the caller whether its data may be stored.
    bool Check()
    {
        unbalanced += open ? 0 : 1;
        return open;
    }
    bool open = false;
};

// A regular n-gon of the radius about the centre in z = 0; counter-clockwise.
std::vector<IwVector3d> Ring(int n, double radius, double cx = 0, double cy = 0)
{
    std::vector<IwVector3d> v;
    for (int i = 0; i < n; ++i) {
        // The first vertex lies at angle 0, and the last stops one step short of the full turn, so
        // the start is not repeated.
        const double a = 2 * std::numbers::pi * i / n;
        v.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a), 0);
    }
    return v;
}

// Corners run counter-clockwise for a positive side, starting at (x0, y0), without repeating the
// first.
std::vector<IwVector3d> Square(double x0, double y0, double side)
{
    return {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
}

// The polygon is n triangles with their apex at the centre, each of area r * r * sin(2 pi / n) /
// 2. For n = 4 and radius 1 this gives 2, the square whose diagonal is 2.
double NGonArea(int n, double radius) { return 0.5 * n * radius * radius * std::sin(2 * std::numbers::pi / n); }

} // namespace

// A triangle and a quadrilateral are tried with a count that is off by one, the other types with
// two vertices, which is too few for any area.
TEST(PolygonOutputTest, PrimitiveTypesTakeOnlyTheirVertexCounts)
{
    const std::vector<IwVector3d> v = Ring(5, 1.0);
    struct Case
    {
        unsigned type, count;
        // 0 is also the value of GL_POINTS, but no case expects points, so it is free to mark a
        // refusal.
        int mode; // 0: nothing drawn
    };
    const Case cases[] = {
        {QOR_PRIMITIVE_TRIANGLE, 3, GL_POLYGON},       {QOR_PRIMITIVE_TRIANGLE, 4, 0},
        {QOR_PRIMITIVE_QUADRILATERAL, 4, GL_POLYGON},  {QOR_PRIMITIVE_QUADRILATERAL, 3, 0},
        {QOR_PRIMITIVE_POLYGON, 5, GL_POLYGON},        {QOR_PRIMITIVE_POLYGON, 2, 0},
        {QOR_PRIMITIVE_FAN, 4, GL_TRIANGLE_FAN},       {QOR_PRIMITIVE_FAN, 2, 0},
        {QOR_PRIMITIVE_STRIP, 4, GL_TRIANGLE_STRIP},   {QOR_PRIMITIVE_STRIP, 2, 0},
        {7, 3, 0}, // unknown type: no vertex outside a primitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", count " << c.count);
        // Entries pile up across calls; without this the count of one below would include those of
        // earlier cases.
        IwErrorTrace::Clear();
        RecordingSink sink;
        Qorgfx_OutputPolygons(c.type, c.count, v.data(), nullptr, nullptr, sink);
        EXPECT_EQ(sink.unbalanced, 0);
        if (c.mode == 0) {
            EXPECT_TRUE(sink.primitives.empty());
            // Asserted rather than expected, because the next line reads the first entry.
            ASSERT_EQ(IwErrorTrace::Entries().size(), 1u);
            EXPECT_EQ(IwErrorTrace::Entries()[0].status, IW_ERR_FAILURE);
        } else {
            ASSERT_EQ(sink.primitives.size(), 1u);
            EXPECT_EQ(sink.primitives[0].mode, unsigned(c.mode));
            EXPECT_EQ(sink.primitives[0].vertices.size(), c.count);
            EXPECT_TRUE(IwErrorTrace::Entries().empty());
        }
    }
}

// Colours go in with three components and come out with four, the last being 1.
TEST(PolygonOutputTest, EachVertexCarriesItsColourAndNormal)
{
    const std::vector<IwVector3d> v = Square(0, 0, 1);
    const std::vector<IwVector3d> normals(4, IwVector3d(0, 0, 1));
    const std::vector<IwVector3f> colors{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}};
    RecordingSink sink;
    Qorgfx_OutputPolygons(QOR_PRIMITIVE_QUADRILATERAL, 4, v.data(), normals.data(), colors.data(), sink);
    ASSERT_EQ(sink.primitives.size(), 1u);
    const auto& p = sink.primitives[0];
    ASSERT_EQ(p.materials.size(), 4u);
    // Exact comparison works here because 0, 0.5 and 1 have exact float values and should arrive
    // unchanged.
    EXPECT_EQ(p.materials[1], (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(p.materials[3], (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(p.normals.size(), 4u);
}

TEST(PolygonOutputTest, HolyPolygonOfOneTriangleOrTooFewVertices)
{
    const std::vector<IwVector3d> v = Ring(3, 1.0);
    RecordingSink sink;
    const unsigned three = 3;
    Qorgfx_OutputHolyPolygon(1, &three, v.data(), nullptr, nullptr, sink);
    // Drawn directly as one polygon primitive; the tessellator would have sent GL_TRIANGLES.
    ASSERT_EQ(sink.primitives.size(), 1u);
    EXPECT_EQ(sink.primitives[0].mode, unsigned(GL_POLYGON));

    IwErrorTrace::Clear();
    RecordingSink none;
    // The array still holds three points; the count alone makes the contour too short.
    const unsigned two = 2;
    Qorgfx_OutputHolyPolygon(1, &two, v.data(), nullptr, nullptr, none);
    EXPECT_TRUE(none.primitives.empty());
    ASSERT_EQ(IwErrorTrace::Entries().size(), 1u);
    EXPECT_EQ(IwErrorTrace::Entries()[0].status, IW_ERR_FAILURE);
}

// Outer contours and holes all run counter-clockwise, so a hole is not marked by its direction. A
// point in the hole is enclosed twice, an even number, and is left out; a point around it is
// enclosed once and is filled.
TEST(PolygonOutputTest, HolesAreLeftOutOfTheTessellation)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<IwVector3d>> contours;
        double area;
    };
    // For the crossing squares the overlap runs from (1, 1) to (2, 2) and has area 1. It is taken
    // from both squares, hence 4 + 4 - 2 = 6.
    const Case cases[] = {
        {"square with a square hole", {Square(0, 0, 10), Square(3, 3, 4)}, 100 - 16},
        {"square with two holes", {Square(0, 0, 10), Square(1, 1, 2), Square(6, 6, 3)}, 100 - 4 - 9},
        // More vertices than the records kept inside the array: it grows before the first one is handed out.
        {"300-gon with a hole", {Ring(300, 10), Square(-2, -2, 4)}, NGonArea(300, 10) - 16},
        // Contours that cross: split where they meet, the overlap counted out (odd winding).
        {"crossing squares", {Square(0, 0, 2), Square(1, 1, 2)}, 4 + 4 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The contours lie end to end in one array and only the counts tell where each stops: a
        // square with a square hole gives eight vertices and the counts 4 and 4.
        std::vector<IwVector3d> all;
        std::vector<unsigned> counts;
        for (const auto& contour : c.contours) {
            all.insert(all.end(), contour.begin(), contour.end());
            counts.push_back(unsigned(contour.size()));
        }
        IwErrorTrace::Clear();
        RecordingSink sink;
        Qorgfx_OutputHolyPolygon(unsigned(counts.size()), counts.data(), all.data(), nullptr, nullptr, sink);
        EXPECT_TRUE(IwErrorTrace::Entries().empty());
        EXPECT_EQ(sink.unbalanced, 0);
        ASSERT_FALSE(sink.primitives.empty());
        for (const auto& p : sink.primitives)
            EXPECT_EQ(p.mode, unsigned(GL_TRIANGLES));
        // The tolerance scales with the area: 84 may be off by 8.4e-8.
        EXPECT_NEAR(sink.TriangleArea(), c.area, 1e-9 * c.area);
        // Every vertex passed on is one of the caller's, at its own address, or one made where contours cross.
        for (const auto& p : sink.primitives)
            for (std::size_t i = 0; i < p.vertices.size(); ++i) {
                const double* at = p.vertexAddresses[i];
                // A vertex is passed by the address of its first coordinate, so one of the
                // caller's lies between the first and the last element of the array.
                const bool callers = at >= all.front().Data() && at <= all.back().Data();
                if (callers) {
                    // A distance of exactly zero means the recorded coordinates are those still
                    // stored at that address.
                    EXPECT_EQ(p.vertices[i].DistanceBetween(*reinterpret_cast<const IwVector3d*>(at)), 0.0);
                }
            }
    }
}

TEST(PolygonOutputTest, VerticesMadeWhereContoursCrossBlendColoursAndNormals)
{
    std::vector<IwVector3d> all = Square(0, 0, 2);
    const std::vector<IwVector3d> second = Square(1, 1, 2);
    all.insert(all.end(), second.begin(), second.end());
    const std::vector<IwVector3d> normals(8, IwVector3d(0, 0, 1));
    // The first square is red and the second blue, so a vertex with both components can only come
    // from blending.
    std::vector<IwVector3f> colors(4, IwVector3f(1, 0, 0));
    colors.resize(8, IwVector3f(0, 0, 1));
    const unsigned counts[] = {4, 4};
    RecordingSink sink;
    Qorgfx_OutputHolyPolygon(2, counts, all.data(), normals.data(), colors.data(), sink);
    std::size_t blended = 0;
    for (const auto& p : sink.primitives) {
        ASSERT_EQ(p.materials.size(), p.vertices.size());
        ASSERT_EQ(p.normals.size(), p.vertices.size());
        for (std::size_t i = 0; i < p.vertices.size(); ++i) {
            // All input normals are equal, so any blend whose weights sum to one gives the same
            // normal again, up to rounding.
            EXPECT_NEAR(p.normals[i].z(), 1.0, 1e-6);
            const auto& m = p.materials[i];
            if (m[0] > 0 && m[2] > 0) {
                ++blended;
                // With weights summing to one, red and blue share that one between them: 0.5 and
                // 0.5 for an even blend.
                EXPECT_NEAR(m[0] + m[2], 1.0f, 1e-5f);
            }
        }
    }
    EXPECT_GT(blended, 0u) << "the crossing points (1, 2) and (2, 1) are used";
}

TEST(PolygonOutputTest, VertexRecordArrayGrowsByDoublingFromSixteen)
{
    QorVertGLDataArray records;
    records.SetTypeNumber(IW_VERT_GL_DATA_ARRAY);
    EXPECT_TRUE(records.IsKindOf(IW_VERT_GL_DATA_ARRAY));
    EXPECT_TRUE(records.IsKindOf(IW_GENERIC_ARRAY));
    ASSERT_TRUE(records.ReSize(256));
    EXPECT_EQ(records.Capacity(), 256u);
    // 256 records still fit the storage the array starts with. The address is kept to show that
    // record 257 moves them elsewhere.
    const QorVertGLData* inlineData = records.Data();
    ASSERT_TRUE(records.ReSize(257));
    EXPECT_EQ(records.Capacity(), 512u);
    EXPECT_NE(records.Data(), inlineData);
    // Doubling from 512 passes 1024, which is too small for 1500, and stops at 2048.
    ASSERT_TRUE(records.ReSize(1500));
    EXPECT_EQ(records.Capacity(), 2048u);
}
