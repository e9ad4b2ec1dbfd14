/*
 * Solves a point against one shape by running the body-wide searches with a map of the shape's
 * edges as filter. The map is a heap object held through the base class's plain pointer, and this
 * class adds the ownership: copying, assignment and destruction are written so that one solver at
 * most deletes a given map. Results are gathered in the caller's array and, for a single solution,
 * cut down to one at the end.
 */
#include "geodane/QorTopologySolver.h"

#include <memory>

QorTopologySolver::QorTopologySolver(const QorTopologySolver& other) : IwTopologySolver(other)
{
    // The base copy has just taken over the other solver's pointer; left there, both destructors
    // would delete the same map. The copy therefore starts without an edge limit.
    SetEdgeMap(nullptr);
}

QorTopologySolver& QorTopologySolver::operator=(const QorTopologySolver& other)
{
    // Assigning a solver to itself must not reach the deletion, which would cost it its own map.
    if (this != &other) {
        DeleteEdgeMap();
        IwTopologySolver::operator=(other);
        SetEdgeMap(nullptr);
    }
    return *this;
}

QorTopologySolver::~QorTopologySolver() { DeleteEdgeMap(); }

// Clearing the pointer lets this run twice, as it does when the destructor follows an explicit
// call. With no map set, deleting null does nothing.
void QorTopologySolver::DeleteEdgeMap()
{
    delete EdgeMap();
    SetEdgeMap(nullptr);
}

int QorTopologySolver::ShapePointSolve(const IwShape& shape, const IwVector3d& point, int operationType,
                                       int solutionKind, double tolerance, double angleTolerance,
                                       const IwVector3d& vector, IwSolutionArray& solutions, bool skipFaces)
{
    const bool accepted = operationType == 0 || operationType == 3 || operationType == 4 || operationType == 5 ||
                          (operationType >= 8 && operationType <= 14);
    if (!accepted)
        return IwErrorTrace::Report(IW_ERR_UNSUPPORTED, "QorTopologySolver::ShapePointSolve: operation type");

    std::vector<const IwEdge*> edges;
    shape.GetEdges(edges);
    if (edges.empty())
        return IwErrorTrace::Report(IW_ERR_FAILURE, "QorTopologySolver::ShapePointSolve: the shape has no edges");
    // The body's trees hold the elements of every shape: the map keeps the solve to this shape's.
    auto edgeMap = std::make_unique<IwEdgeMap>(1000);
    edgeMap->insert(edges.begin(), edges.end());

    // Emptied only after the checks above, so a refused call leaves earlier solutions in the
    // array.
    solutions.RemoveAll();
    // A single solution is chosen below by topology kind, so the solver is asked for all of them.
    QorTopologySolver solver(operationType, solutionKind == IW_SR_SINGLE ? IW_SR_ALL : solutionKind, tolerance,
                             angleTolerance, vector, solutions);
    // From here the solver owns the map, and its destructor frees it on the early returns below.
    solver.SetEdgeMap(edgeMap.release());
    const IwPointTree pointTree(point, tolerance);
    const IwBrep& brep = shape.Brep();

    // Casting along a vector meets faces only; combined with skipFaces, no search runs and the
    // result is success with an empty array.
    if (operationType != IW_SO_ALONG_VECTOR) {
        if (const int status = solver.SolvePoint(pointTree, brep.VertexTree()); status != IW_SUCCESS)
            return status;
        if (const int status = solver.SolvePoint(pointTree, brep.EdgeTree()); status != IW_SUCCESS)
            return status;
    }
    if (!skipFaces)
        if (const int status = solver.SolvePoint(pointTree, brep.FaceTree()); status != IW_SUCCESS)
            return status;
    solver.DeleteEdgeMap();

    // Kind decides here, not distance: at a corner, a vertex at distance 0.01 wins over an edge at
    // distance 0. Vertex is the lowest kind, so the loop can stop at the first one.
    if (solutionKind == IW_SR_SINGLE && solutions.GetSize() > 0) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < solutions.GetSize(); ++i) {
            if (solutions[i].m_nIntField2 == IW_TOPO_VERTEX) {
                best = i;
                break;
            }
            if (solutions[i].m_nIntField2 < solutions[best].m_nIntField2)
                best = i;
        }
        // A copy, because emptying the array destroys the element it came from.
        const IwSolution kept = solutions[best];
        solutions.RemoveAll();
        solutions.Add(kept);
    }
    return IW_SUCCESS;
}
