#pragma once
// Finds where a point meets one shape of a body, with the choice of leaving the faces out of the search (a caller
// picking edges and vertices near a face does not want the face itself).
#include "geodane/Topology.h"

class QorTopologySolver : public IwTopologySolver
{
public:
    using IwTopologySolver::IwTopologySolver;
    // A copy does not share the original's edge map: each solver deletes the map it holds.
    QorTopologySolver(const QorTopologySolver& other);
    QorTopologySolver& operator=(const QorTopologySolver& other);
    ~QorTopologySolver() override;

    // Solves the point against the shape's vertices and edges (not for IW_SO_ALONG_VECTOR) and, unless
    // skipFaces, its faces. Operation types 0, 3, 4, 5 and 8 to 14 are accepted (IW_ERR_UNSUPPORTED otherwise);
    // a shape without edges gives IW_ERR_FAILURE. With solutionKind IW_SR_SINGLE the array ends with the one
    // solution of the lowest topology kind (vertex before edge before face), the first of its kind.
    static int ShapePointSolve(const IwShape& shape, const IwVector3d& point, int operationType, int solutionKind,
                               double tolerance, double angleTolerance, const IwVector3d& vector,
                               IwSolutionArray& solutions, bool skipFaces);

private:
    void DeleteEdgeMap();
};
