/*
 * Builds a body of vertices, polyline edges and planar faces, and finds where a point or a ray
 * meets them. Adding an element stores it in the body and lists its address in the matching search
 * tree. The solver goes through such a list, drops elements outside its edge map, asks the
 * element's geometry for the nearest point or the hit, and adds a solution to the caller's array.
 * Vertices come before edges and edges before faces, as each is built from the one before.
 */
#include "geodane/Topology.h"

#include <algorithm>
#include <cmath>

namespace {

// Projects p on the line and clamps to the ends. From (0,0,0) to (4,0,0), p = (1,3,0) gives t =
// 4/16 = 0.25 and the point (1,0,0); p = (5,3,0) gives 1.25, clamped to 1, the end point. A
// segment of zero length yields a, avoiding a division by zero.
IwVector3d ClosestOnSegment(const IwVector3d& a, const IwVector3d& b, const IwVector3d& p)
{
    const IwVector3d ab = b - a;
    const double len2 = ab.Dot(ab);
    const double t = len2 > 0 ? std::clamp((p - a).Dot(ab) / len2, 0.0, 1.0) : 0.0;
    return a + ab * t;
}

// Even-odd test of the point against the outline, in the plane across the normal's dominant axis.
bool InsideOutline(const std::vector<IwVector3d>& outline, const IwVector3d& normal, const IwVector3d& p)
{
    std::size_t k = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (std::abs(normal[i]) > std::abs(normal[k]))
            k = i;
    // Dropping the normal's largest axis keeps the projected outline from collapsing to a line. A
    // normal of (0,0,1) gives k = 2, so x and y are compared.
    const std::size_t u = (k + 1) % 3, v = (k + 2) % 3;
    bool inside = false;
    // Starting j at the last point includes the closing side, which the outline does not repeat.
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const IwVector3d& a = outline[i];
        const IwVector3d& b = outline[j];
        // Counts sides crossed by a line from p towards larger u. Comparing with > at both ends
        // counts a corner shared by two sides consistently, and skips sides level in v, so the
        // division never sees zero. In the unit square, (0.5, 0.5) crosses only the side at u = 1
        // and is inside.
        if ((a[v] > p[v]) != (b[v] > p[v]) && p[u] < (b[u] - a[u]) * (p[v] - a[v]) / (b[v] - a[v]) + a[u])
            inside = !inside;
    }
    return inside;
}

} // namespace

IwExtent3d IwEdge::Box() const
{
    IwExtent3d box;
    for (const IwVector3d& p : points)
        box.Add(p);
    return box;
}

IwVector3d IwEdge::ClosestPoint(const IwVector3d& p) const
{
    // Needs at least one point; AddEdge always stores two or more. On equal distances the earlier
    // segment's point stays.
    IwVector3d best = points.front();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const IwVector3d c = ClosestOnSegment(points[i - 1], points[i], p);
        if (c.DistanceBetween(p) < best.DistanceBetween(p))
            best = c;
    }
    return best;
}

IwExtent3d IwFace::Box() const
{
    IwExtent3d box;
    for (const IwVector3d& p : outline)
        box.Add(p);
    return box;
}

bool IwFace::Project(const IwVector3d& p, IwVector3d& foot) const
{
    // Relies on the unit normal set by AddFace: the dot product is then the signed distance from
    // the plane. For a face at z = 2 and p at z = 5 it is 3, which puts the foot at z = 2.
    const IwVector3d f = p - normal * (p - outline.front()).Dot(normal);
    // foot is written only on success, so the caller's value survives a miss.
    if (!InsideOutline(outline, normal, f))
        return false;
    foot = f;
    return true;
}

bool IwFace::RayHit(const IwVector3d& p, const IwVector3d& dir, IwVector3d& hit) const
{
    const double along = dir.Dot(normal);
    // The ray runs practically parallel to the plane, and dividing by this value would be
    // meaningless.
    if (std::abs(along) < 1e-15)
        return false;
    // Ray parameter of the plane: from z = 5 down along (0,0,-1) to a face at z = 2 it is (2 - 5)
    // / -1 = 3. Negative means the plane lies behind p; 0, with p on the plane, still counts.
    const double t = (outline.front() - p).Dot(normal) / along;
    if (t < 0)
        return false;
    const IwVector3d h = p + dir * t;
    if (!InsideOutline(outline, normal, h))
        return false;
    hit = h;
    return true;
}

IwVertex* IwBrep::AddVertex(const IwVector3d& p)
{
    IwVertex& v = m_vertices.emplace_back();
    v.point = p;
    // The index is the position in the body's deque, starting at 0.
    v.index = int(m_vertices.size() - 1);
    m_vertexTree.elements.push_back(&v);
    return &v;
}

IwEdge* IwBrep::AddEdge(IwVertex* start, IwVertex* end, const std::vector<IwVector3d>& inner)
{
    IwEdge& e = m_edges.emplace_back();
    e.start = start;
    e.end = end;
    // The end points are copied, so changing a vertex's point later does not move its edges.
    e.points.push_back(start->point);
    e.points.insert(e.points.end(), inner.begin(), inner.end());
    e.points.push_back(end->point);
    e.index = int(m_edges.size() - 1);
    m_edgeTree.elements.push_back(&e);
    return &e;
}

IwFace* IwBrep::AddFace(const std::vector<IwEdge*>& edges)
{
    std::vector<IwVector3d> outline;
    // The modulo also compares the last edge with the first, so the loop has to close.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (edges[i]->end != edges[(i + 1) % edges.size()]->start)
            return nullptr;
        // Each edge leaves out its last point, which the next edge brings as its first: four
        // straight edges give 4 outline points, not 8.
        outline.insert(outline.end(), edges[i]->points.begin(), edges[i]->points.end() - 1);
    }
    // Newell's normal: robust for any simple planar outline.
    IwVector3d normal;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const IwVector3d& a = outline[i];
        const IwVector3d& b = outline[(i + 1) % outline.size()];
        // Each side adds a term, and the sum is twice the area along the normal. The unit square
        // in the xy plane, run counter-clockwise, gives (0, 0, 2), made (0, 0, 1) below. Running
        // the edges the other way flips the normal.
        normal = normal + IwVector3d((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                                     (a.x() - b.x()) * (a.y() + b.y()));
    }
    if (outline.size() < 3 || !normal.Unitize())
        return nullptr;
    // Added only once all checks have passed, so a refused face leaves the body unchanged.
    IwFace& f = m_faces.emplace_back();
    f.edges = edges;
    f.outline = std::move(outline);
    f.normal = normal;
    f.index = int(m_faces.size() - 1);
    m_faceTree.elements.push_back(&f);
    return &f;
}

// Keeps the address of the solution array, which must outlive the solver; copies of the solver add
// to the same array.
IwTopologySolver::IwTopologySolver(int operationType, int solutionKind, double tolerance, double angleTolerance,
                                   const IwVector3d& vector, IwSolutionArray& solutions)
    : m_operationType(operationType), m_solutionKind(solutionKind), m_tolerance(tolerance),
      m_angleTolerance(angleTolerance), m_vector(vector), m_solutions(&solutions)
{
}

void IwTopologySolver::AddSolution(const IwSolution& s)
{
    // Slot 0 holds the nearest so far, across successive solves too. Distances 0.3, 0.1, 0.1 leave
    // the second one, as a tie does not replace it.
    if (m_solutionKind == IW_SR_SINGLE && m_solutions->GetSize() > 0) {
        if (s.distance < (*m_solutions)[0].distance)
            (*m_solutions)[0] = s;
        return;
    }
    m_solutions->Add(s);
}

// No map means no limit, whereas an empty map lets nothing through. A vertex counts if it ends one
// of the map's edges, found by going through the whole map.
bool IwTopologySolver::Counts(const IwVertex& v) const
{
    if (!m_edgeMap)
        return true;
    return std::any_of(m_edgeMap->begin(), m_edgeMap->end(),
                       [&](const IwEdge* e) { return e->start == &v || e->end == &v; });
}

bool IwTopologySolver::Counts(const IwEdge& e) const { return !m_edgeMap || m_edgeMap->count(&e) != 0; }

// One edge in the map is enough, so a neighbouring face that shares just one edge with the shape
// counts as well.
bool IwTopologySolver::Counts(const IwFace& f) const
{
    return !m_edgeMap ||
           std::any_of(f.edges.begin(), f.edges.end(), [&](const IwEdge* e) { return m_edgeMap->count(e) != 0; });
}

int IwTopologySolver::SolvePoint(const IwPointTree& point, const IwSearchTree<IwVertex>& vertices)
{
    for (const IwVertex* v : vertices.elements) {
        const double d = v->point.DistanceBetween(point.point);
        if (Counts(*v) && d <= m_tolerance)
            AddSolution({v, v->index, IW_TOPO_VERTEX, d, v->point});
    }
    return IW_SUCCESS;
}

int IwTopologySolver::SolvePoint(const IwPointTree& point, const IwSearchTree<IwEdge>& edges)
{
    for (const IwEdge* e : edges.elements) {
        // The point's box is already widened by the tolerance, so this cheap test can drop far
        // edges before their segments are measured.
        if (!Counts(*e) || !e->Box().Intersects(point.box))
            continue;
        const IwVector3d c = e->ClosestPoint(point.point);
        const double d = c.DistanceBetween(point.point);
        if (d <= m_tolerance)
            AddSolution({e, e->index, IW_TOPO_EDGE, d, c});
    }
    return IW_SUCCESS;
}

int IwTopologySolver::SolvePoint(const IwPointTree& point, const IwSearchTree<IwFace>& faces)
{
    // A local copy is scaled to unit length, so the solver's own vector stays as given. A vector
    // that cannot be scaled is an error only when solving along it.
    IwVector3d direction = m_vector;
    if (m_operationType == IW_SO_ALONG_VECTOR && !direction.Unitize())
        return IwErrorTrace::Report(IW_ERR_FAILURE, "IwTopologySolver::SolvePoint: no direction to solve along");
    for (const IwFace* f : faces.elements) {
        if (!Counts(*f))
            continue;
        IwVector3d at;
        if (m_operationType == IW_SO_ALONG_VECTOR) {
            // A hit counts at any distance along the ray; the tolerance is not applied here.
            if (f->RayHit(point.point, direction, at))
                AddSolution({f, f->index, IW_TOPO_FACE, at.DistanceBetween(point.point), at});
        } else if (f->Box().Intersects(point.box) && f->Project(point.point, at)) {
            const double d = at.DistanceBetween(point.point);
            if (d <= m_tolerance)
                AddSolution({f, f->index, IW_TOPO_FACE, d, at});
        }
    }
    return IW_SUCCESS;
}
