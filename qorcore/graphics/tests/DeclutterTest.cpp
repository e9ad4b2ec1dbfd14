#include "qorcore/graphics/Declutter.h"

#include "ArchiveBytes.h"
#include "StoredFormTable.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/VectorArray.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

// An axis-aligned label: A top left, B bottom left, C bottom right.
DeclutterRect* Label(double x, double y, double width, double height)
{
    return new DeclutterRect(Vector(x, y + height, 0), Vector(x, y, 0), Vector(x + width, y, 0));
}

double TotalOverlap(const QorObArray<DeclutterShape>& shapes)
{
    double total = 0.0;
    for (quint64 i = 0; i < shapes.GetSize(); ++i)
        for (quint64 j = i + 1; j < shapes.GetSize(); ++j)
            total += shapes.Get(i).GetIntersectingArea(shapes.Get(j));
    return total;
}

TEST(Declutter, OverlapOfRectangles)
{
    struct Case
    {
        const char* name;
        DeclutterRect s;
        double area;
    };
    const DeclutterRect r(Vector(0, 2, 0), Vector(0, 0, 0), Vector(4, 0, 0)); // 4 x 2
    const Case cases[] = {
        {"partial", DeclutterRect(Vector(3, 3, 0), Vector(3, 1, 0), Vector(5, 1, 0)), 1.0},
        {"touching along an edge", DeclutterRect(Vector(4, 2, 0), Vector(4, 0, 0), Vector(6, 0, 0)), 0.0},
        {"apart", DeclutterRect(Vector(9, 2, 0), Vector(9, 0, 0), Vector(10, 0, 0)), 0.0},
        {"inside", DeclutterRect(Vector(1, 1.5, 0), Vector(1, 0.5, 0), Vector(2, 0.5, 0)), 1.0},
        // The same square as "partial" with its corners running the other way round.
        {"corners in the other order", DeclutterRect(Vector(5, 1, 0), Vector(3, 1, 0), Vector(3, 3, 0)), 1.0},
        // A unit square turned by 45 degrees with its centre on R's corner (4, 2): a quarter lies inside.
        {"turned", DeclutterRect(Vector(4, 2 + std::sqrt(0.5), 0), Vector(4 - std::sqrt(0.5), 2, 0),
                                 Vector(4, 2 - std::sqrt(0.5), 0)), 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(r.GetIntersectingArea(c.s), c.area, 1e-12);
        EXPECT_NEAR(c.s.GetIntersectingArea(r), c.area, 1e-12);
    }
    DeclutterRect moved(r);
    moved.SetOffset(Vector(3, 1, 0));
    EXPECT_NEAR(r.GetIntersectingArea(moved), 1.0, 1e-12);
    EXPECT_EQ(r.GetIntersectingArea(DeclutterShape()), 0.0);
}

TEST(Declutter, SearchOnWorkedCases)
{
    DeclutterWrapper wrapper;
    QorObArray<DeclutterShape> shapes;
    wrapper.ComputeOffsetsToRemoveOverlap(shapes); // nothing to do

    shapes.Add(*Label(0, 0, 1, 1));
    shapes.Get(0).SetOffset(Vector(5, 5, 5));
    wrapper.ComputeOffsetsToRemoveOverlap(shapes);
    EXPECT_EQ(shapes.Get(0).GetOffset(), Vector());

    // Two unit squares on each other: every move of the first clears the overlap; it takes the first move.
    shapes.Add(*Label(0, 0, 1, 1));
    wrapper.ComputeOffsetsToRemoveOverlap(shapes);
    EXPECT_EQ(shapes.Get(0).GetOffset(), Vector(1, 0, 0));
    EXPECT_EQ(shapes.Get(1).GetOffset(), Vector());

    // Fixed shapes never move; the plain base shape has no area and no moves.
    shapes.Get(0).SetFixed(true);
    shapes.Get(1).SetFixed(true);
    shapes.Add(*new DeclutterShape);
    wrapper.ComputeOffsetsToRemoveOverlap(shapes);
    for (quint64 i = 0; i < shapes.GetSize(); ++i)
        EXPECT_EQ(shapes.Get(i).GetOffset(), Vector());
    EXPECT_DOUBLE_EQ(TotalOverlap(shapes), 1.0);
}

// A progress window cancels from its own thread while the search runs: the pass under way ends, no further pass
// starts, and the offsets reached stay.
TEST(Declutter, CancelFromAnotherThreadEndsTheSearch)
{
    class CancellingRect : public DeclutterRect
    {
    public:
        using DeclutterRect::DeclutterRect;
        mutable int asked = 0;
        void GetMovementVectors(VectorArray& moves) const override
        {
            if (++asked == 1)
                std::thread([] { StopNow = 1; }).join();
            DeclutterRect::GetMovementVectors(moves);
        }
    };
    QorObArray<DeclutterShape> shapes;
    // Three steps down would clear the overlap; the cancel comes during the first.
    auto* first = new CancellingRect(Vector(0, 3, 0), Vector(0, 0, 0), Vector(10, 0, 0));
    shapes.Add(*first);
    shapes.Add(*Label(0, 0, 10, 3));
    shapes.Get(1).SetFixed(true);
    StopNow = 1; // a cancel left over from before is cleared when the search starts
    DeclutterWrapper().ComputeOffsetsToRemoveOverlap(shapes);
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(shapes.Get(0).GetOffset(), Vector(0, -1, 0));
    EXPECT_EQ(StopNow.load(), 1);
    StopNow = 0;
}

TEST(Declutter, RandomLabelSetsEndWithoutOverlap)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(0.0, 30.0);
        QorObArray<DeclutterShape> shapes;
        for (int i = 0; i < 14; ++i)
            shapes.Add(*Label(place(random), place(random), 3.0 + i % 3, 1.5));
        ASSERT_GT(TotalOverlap(shapes), 0.0);
        DeclutterWrapper().ComputeOffsetsToRemoveOverlap(shapes);
        EXPECT_EQ(TotalOverlap(shapes), 0.0);
    }
}

using TestBytes::Hex;

TEST(Declutter, StoredForms)
{
    TestBytes::ExpectStoredForms({
        {"shape",
         [] {
             auto shape = std::make_unique<DeclutterShape>();
             shape->SetOffset(Vector(1, 0, -2));
             return shape;
         },
         Hex("00 000000000000f03f 0000000000000000 00000000000000c0")},
        {"rectangle",
         [] {
             auto rect = std::make_unique<DeclutterRect>(Vector(0, 1, 0), Vector(0, 0, 0), Vector(2, 0, 0));
             rect->SetFixed(true); // not stored
             return rect;
         },
         Hex("00 0000000000000000 0000000000000000 0000000000000000 00"
             " 0000000000000000 000000000000f03f 0000000000000000"
             " 0000000000000000 0000000000000000 0000000000000000"
             " 0000000000000040 0000000000000000 0000000000000000")},
        {"wrapper", [] { return std::make_unique<DeclutterWrapper>(); }, Hex("00")},
    });
}

} // namespace
