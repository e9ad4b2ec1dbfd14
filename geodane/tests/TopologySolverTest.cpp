/*
 * Runs the point solver on a body of two separate squares while the shape holds only the first, so
 * a hit on the second reveals a search that left the shape. Each fixture test builds its own body
 * and reads the results from one solutions array, which holds just the latest solve's results. The
 * tolerance decides which kinds of element are within reach of the test point. Two plain tests
 * cover copying a solver and the library's settings.
 */
#include "geodane/QorGeodane.h"
#include "geodane/QorTopologySolver.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A body of two unit squares in z = 0, at x 0..1 and x 3..4; the shape is the first square.
class TwoSquares : public testing::Test
{
protected:
    TwoSquares() : shape(brep)
    {
        first = AddSquare(0);
        AddSquare(3);
        // Only edges are added; the solver gets to the shape's vertices and faces through them.
        for (IwEdge* e : first)
            shape.AddEdge(e);
    }

    std::vector<IwEdge*> AddSquare(double x0)
    {
        IwVertex* v[4] = {brep.AddVertex({x0, 0, 0}), brep.AddVertex({x0 + 1, 0, 0}), brep.AddVertex({x0 + 1, 1, 0}),
                          brep.AddVertex({x0, 1, 0})};
        std::vector<IwEdge*> edges;
        // The remainder closes the loop: the fourth edge runs from corner 3 back to corner 0.
        for (int i = 0; i < 4; ++i)
            edges.push_back(brep.AddEdge(v[i], v[(i + 1) % 4]));
        EXPECT_NE(brep.AddFace(edges), nullptr);
        return edges;
    }

    // Solution kinds found, and whether any lies outside the first square.
    static std::multiset<int> Kinds(const IwSolutionArray& s)
    {
        // A multiset keeps repeats, so four corners show as four zeros and a missing or doubled
        // solution changes the result.
        std::multiset<int> kinds;
        for (std::size_t i = 0; i < s.GetSize(); ++i)
            kinds.insert(s[i].m_nIntField2);
        return kinds;
    }
    // Looking at x is enough, as the second square starts at x = 3. The small slack allows for
    // rounding at x = 1.
    static bool AllInFirstSquare(const IwSolutionArray& s)
    {
        for (std::size_t i = 0; i < s.GetSize(); ++i)
            if (s[i].point.x() > 1.0 + 1e-12)
                return false;
        return true;
    }

    // Declared before the shape, which is constructed from it: members are built in this order and
    // destroyed in reverse.
    IwBrep brep;
    IwShape shape;
    std::vector<IwEdge*> first;
    IwSolutionArray solutions;
    // Over the middle of the first square: sqrt(0.25 + 0.25 + 0.01) = 0.71 from each corner,
    // sqrt(0.25 + 0.01) = 0.51 from each edge and 0.1 from the face.
    const IwVector3d above{0.5, 0.5, 0.1};
    const IwVector3d none;
};

} // namespace

TEST_F(TwoSquares, SkippingFacesFindsOnlyEdgesAndVerticesOfTheShape)
{
    // A tolerance reaching every element of the first square and none of the second.
    ASSERT_EQ(QorTopologySolver::ShapePointSolve(shape, above, IW_SO_MINIMIZE, IW_SR_ALL, 1.0, 0, none, solutions,
                                                 true),
              IW_SUCCESS);
    // Four vertices of kind 0 and four edges of kind 1. The face is nearest of all, yet absent
    // because faces are skipped.
    EXPECT_EQ(Kinds(solutions), (std::multiset<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(AllInFirstSquare(solutions));

    ASSERT_EQ(QorTopologySolver::ShapePointSolve(shape, above, IW_SO_MINIMIZE, IW_SR_ALL, 1.0, 0, none, solutions,
                                                 false),
              IW_SUCCESS);
    EXPECT_EQ(Kinds(solutions).count(IW_TOPO_FACE), 1u);
    EXPECT_TRUE(AllInFirstSquare(solutions));

    // A far-reaching tolerance still never leaves the shape's edges, their vertices and faces.
    ASSERT_EQ(QorTopologySolver::ShapePointSolve(shape, above, IW_SO_MINIMIZE, IW_SR_ALL, 10.0, 0, none, solutions,
                                                 false),
              IW_SUCCESS);
    // Four vertices, four edges and one face. The second square is about 2.5 away, well within
    // this tolerance, so only the limit to the shape keeps it out.
    EXPECT_EQ(solutions.GetSize(), 9u);
    EXPECT_TRUE(AllInFirstSquare(solutions));
}

// Kind comes before distance: with tolerance 1.0 a vertex 0.71 away is chosen although the face is
// only 0.1 away.
TEST_F(TwoSquares, SingleSolutionIsTheOneOfTheLowestKind)
{
    struct Case
    {
        double tolerance;
        bool skipFaces;
        int kind; // -1: no solution
    };
    // Vertices lie 0.71 away, edges 0.51, the face 0.1.
    const Case cases[] = {{1.0, false, IW_TOPO_VERTEX}, {0.6, false, IW_TOPO_EDGE}, {0.3, false, IW_TOPO_FACE},
                          {0.3, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tolerance " << c.tolerance << (c.skipFaces ? ", faces skipped" : ""));
        ASSERT_EQ(QorTopologySolver::ShapePointSolve(shape, above, IW_SO_MINIMIZE, IW_SR_SINGLE, c.tolerance, 0, none,
                                                     solutions, c.skipFaces),
                  IW_SUCCESS);
        // Finding nothing is a success with an empty array, not an error.
        if (c.kind < 0) {
            EXPECT_EQ(solutions.GetSize(), 0u);
            continue;
        }
        ASSERT_EQ(solutions.GetSize(), 1u);
        EXPECT_EQ(solutions[0].m_nIntField2, c.kind);
    }
    // Of several vertices the first one found.
    QorTopologySolver::ShapePointSolve(shape, above, IW_SO_MINIMIZE, IW_SR_SINGLE, 1.0, 0, none, solutions, false);
    EXPECT_EQ(solutions[0].object, brep.VertexTree().elements[0]);
}

TEST_F(TwoSquares, SolvingAlongAVectorMeetsFacesOnly)
{
    // The hit lies 3 away although the tolerance is 0.01, so the tolerance does not limit the
    // distance along the vector.
    ASSERT_EQ(QorTopologySolver::ShapePointSolve(shape, {0.5, 0.5, 3}, IW_SO_ALONG_VECTOR, IW_SR_ALL, 0.01, 0,
                                                 {0, 0, -1}, solutions, false),
              IW_SUCCESS);
    ASSERT_EQ(solutions.GetSize(), 1u);
    EXPECT_EQ(solutions[0].m_nIntField2, IW_TOPO_FACE);
    EXPECT_NEAR(solutions[0].distance, 3.0, 1e-12);
    // Above the second square: not this shape's face.
    ASSERT_EQ(QorTopologySolver::ShapePointSolve(shape, {3.5, 0.5, 3}, IW_SO_ALONG_VECTOR, IW_SR_ALL, 0.01, 0,
                                                 {0, 0, -1}, solutions, false),
              IW_SUCCESS);
    EXPECT_EQ(solutions.GetSize(), 0u);
}

TEST_F(TwoSquares, UnsupportedTypesAndEmptyShapesFail)
{
    // These types all get a direction, for those that need one. Only the status is checked, not
    // what was found.
    for (int type : {0, 3, 4, 5, 8, 14})
        EXPECT_EQ(QorTopologySolver::ShapePointSolve(shape, above, type, IW_SR_ALL, 1.0, 0, {0, 0, -1}, solutions,
                                                     false),
                  IW_SUCCESS)
            << type;
    for (int type : {-1, 1, 2, 6, 7, 15})
        EXPECT_EQ(QorTopologySolver::ShapePointSolve(shape, above, type, IW_SR_ALL, 1.0, 0, none, solutions, false),
                  IW_ERR_UNSUPPORTED)
            << type;
    // The body has faces, but a shape without edges is an error, unlike a search that finds
    // nothing.
    const IwShape empty(brep);
    EXPECT_EQ(QorTopologySolver::ShapePointSolve(empty, above, IW_SO_MINIMIZE, IW_SR_ALL, 1.0, 0, none, solutions,
                                                 false),
              IW_ERR_FAILURE);
}

TEST(TopologySolverTest, CopiesDoNotShareTheEdgeMap)
{
    IwSolutionArray solutions;
    QorTopologySolver solver(IW_SO_MINIMIZE, IW_SR_ALL, 0.1, 0, {}, solutions);
    // The map is handed over as a raw pointer and not deleted here. A copy sharing it would leave
    // two solvers answering for one map.
    solver.SetEdgeMap(new IwEdgeMap(1000));
    const QorTopologySolver copy(solver);
    EXPECT_EQ(copy.EdgeMap(), nullptr);
    QorTopologySolver assigned(IW_SO_MINIMIZE, IW_SR_ALL, 0.1, 0, {}, solutions);
    // The target has a map of its own beforehand, which shows that assignment drops it and does
    // not merely skip the member.
    assigned.SetEdgeMap(new IwEdgeMap(1000));
    assigned = solver;
    EXPECT_EQ(assigned.EdgeMap(), nullptr);
    EXPECT_NE(solver.EdgeMap(), nullptr);
}

// The settings are static, so the defaults must be read before anything sets them, and the new
// values stay for the rest of the process.
TEST(GeodaneSettingsTest, DefaultsUntilSet)
{
    EXPECT_FALSE(QorGeodane::GetMatrixMultiThread());
    EXPECT_EQ(QorGeodane::GetCriticalMatrixSize(), 30);
    QorGeodane::SetMatrixMultiThread(true);
    QorGeodane::SetCriticalMatrixSize(120);
    EXPECT_TRUE(QorGeodane::GetMatrixMultiThread());
    EXPECT_EQ(QorGeodane::GetCriticalMatrixSize(), 120);
}
