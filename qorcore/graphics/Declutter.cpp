/*
 * Searches for offsets that pull overlapping shapes apart by trying unit steps and keeping those
 * that shrink the total overlap. ComputeOffsetsToRemoveOverlap visits the shapes in turn, asks
 * each for its possible moves and measures every trial with Evaluate, which sums
 * GetIntersectingArea over all pairs. A rectangle answers by clipping the other one against itself
 * in its own plane. The array under work is held by pointer for one run only, and StopNow is
 * shared with whoever wants to end the search early.
 */
#include "qorcore/graphics/Declutter.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/VectorArray.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_SERIAL(DeclutterShape, CObject, 0)
IMPLEMENT_SERIAL(DeclutterRect, DeclutterShape, 0)
IMPLEMENT_SERIAL(DeclutterWrapper, CObject, 0)

namespace {

constexpr int kIdlePassesToStop = 6;

struct Point2
{
    double x;
    double y;
};

// A zero vector stays zero instead of causing a division by zero; callers test the length to
// notice it.
Vector Unit(const Vector& v)
{
    const double length = v.Length();
    return length > 0.0 ? v * (1.0 / length) : Vector();
}

// Keeps the part of a convex polygon on the inner side of one edge of an axis-aligned box.
template <class Inside, class Cross>
std::vector<Point2> ClipEdge(const std::vector<Point2>& polygon, Inside inside, Cross cross)
{
    // The result holds the inner corners plus a new point wherever an edge crosses the line. Such
    // an edge has its ends on different sides, so the division in cross never meets a zero
    // difference.
    std::vector<Point2> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[(i + 1) % polygon.size()];
        const bool pIn = inside(p);
        const bool qIn = inside(q);
        if (pIn)
            out.push_back(p);
        if (pIn != qIn)
            out.push_back(cross(p, q));
    }
    return out;
}

// The shoelace sum is twice the area, with a sign that depends on the direction of the corners;
// abs removes it.
double PolygonArea(const std::vector<Point2>& polygon)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[(i + 1) % polygon.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::abs(twice) / 2.0;
}

// The area of a convex polygon inside the box [x0, x1] x [y0, y1].
double AreaInsideBox(std::vector<Point2> polygon, double x0, double x1, double y0, double y1)
{
    auto atX = [](double x) {
        return [x](const Point2& p, const Point2& q) { return Point2{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto atY = [](double y) {
        return [y](const Point2& p, const Point2& q) { return Point2{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    polygon = ClipEdge(polygon, [&](const Point2& p) { return p.x >= x0; }, atX(x0));
    polygon = ClipEdge(polygon, [&](const Point2& p) { return p.x <= x1; }, atX(x1));
    polygon = ClipEdge(polygon, [&](const Point2& p) { return p.y >= y0; }, atY(y0));
    polygon = ClipEdge(polygon, [&](const Point2& p) { return p.y <= y1; }, atY(y1));
    return polygon.size() < 3 ? 0.0 : PolygonArea(polygon);
}

} // namespace

// ---- shape ----

DeclutterShape& DeclutterShape::operator=(const DeclutterShape& other)
{
    m_offset = other.m_offset;
    return *this;
}

double DeclutterShape::GetIntersectingArea(const DeclutterShape&) const
{
    return 0.0;
}

void DeclutterShape::GetExtents(Vector& minimum, Vector& maximum) const
{
    minimum = maximum = Vector();
}

void DeclutterShape::GetMovementVectors(VectorArray& moves) const
{
    moves.Clear();
}

// The fixed flag is not stored. The version byte is read to keep the stream in step, and both
// branches must keep the same order.
void DeclutterShape::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << m_offset.x << m_offset.y << m_offset.z;
    } else {
        BYTE version = 0;
        ar >> version >> m_offset.x >> m_offset.y >> m_offset.z;
    }
}

// ---- rectangle ----

DeclutterRect& DeclutterRect::operator=(const DeclutterRect& other)
{
    DeclutterShape::operator=(other);
    m_a = other.m_a;
    m_b = other.m_b;
    m_c = other.m_c;
    return *this;
}

double DeclutterRect::GetIntersectingArea(const DeclutterShape& other) const
{
    const auto* s = dynamic_cast<const DeclutterRect*>(&other);
    if (!s)
        return 0.0;
    const Vector u = Unit(m_c - m_b);
    const Vector toA = m_a - m_b;
    // Removing the part of B-A that runs along u leaves a v at right angles to u, even if the
    // corners are slightly off square.
    const Vector v = Unit(toA - u * toA.Dot(u));
    if (u.Length() == 0.0 || v.Length() == 0.0)
        return 0.0;
    // Both rectangles are measured from this one's B without its offset; the shared origin cancels
    // out, so only the difference between the offsets matters.
    auto inFrame = [&](const Vector& p) { return Point2{(p - m_b).Dot(u), (p - m_b).Dot(v)}; };

    const Vector& own = GetOffset();
    const Point2 ra = inFrame(m_a + own);
    const Point2 rc = inFrame(m_c + own);
    const Vector& theirs = s->GetOffset();
    // The fourth corner is A + C - B: (0,2), (0,0) and (4,0) give (4,2).
    const std::vector<Point2> polygon{inFrame(s->m_a + theirs), inFrame(s->m_b + theirs), inFrame(s->m_c + theirs),
                                      inFrame(s->m_a + s->m_c - s->m_b + theirs)};
    return AreaInsideBox(polygon, std::min(ra.x, rc.x), std::max(ra.x, rc.x), std::min(ra.y, rc.y),
                         std::max(ra.y, rc.y));
}

void DeclutterRect::GetExtents(Vector& minimum, Vector& maximum) const
{
    minimum = Vector(std::min(m_a.x, m_c.x), std::min(m_a.y, m_c.y), std::min(m_a.z, m_c.z));
    maximum = Vector(std::max(m_a.x, m_c.x), std::max(m_a.y, m_c.y), std::max(m_a.z, m_c.z));
}

void DeclutterRect::GetMovementVectors(VectorArray& moves) const
{
    moves.Clear();
    if (IsFixed())
        return;
    const Vector u = Unit(m_c - m_b);
    const Vector v = Unit(m_b - m_a);
    moves.Add(u);
    moves.Add(u * -1.0);
    moves.Add(v);
    moves.Add(v * -1.0);
}

void DeclutterRect::Serialize(CArchive& ar)
{
    DeclutterShape::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
        for (const Vector* p : {&m_a, &m_b, &m_c})
            ar << p->x << p->y << p->z;
    } else {
        BYTE version = 0;
        ar >> version;
        for (Vector* p : {&m_a, &m_b, &m_c})
            ar >> p->x >> p->y >> p->z;
    }
}

// ---- search ----

double DeclutterWrapper::Evaluate() const
{
    double total = 0.0;
    const quint64 n = m_shapes->GetSize();
    for (quint64 i = 0; i < n; ++i)
        for (quint64 j = i + 1; j < n; ++j)
            total += m_shapes->Get(i).GetIntersectingArea(m_shapes->Get(j));
    return total;
}

void DeclutterWrapper::ComputeOffsetsToRemoveOverlap(QorObArray<DeclutterShape>& shapes)
{
    StopNow = 0;
    m_shapes = &shapes;
    const quint64 n = shapes.GetSize();
    for (quint64 i = 0; i < n; ++i)
        shapes.Get(i).SetOffset(Vector());
    if (n < 2) {
        m_shapes = nullptr;
        return;
    }

    Vector low;
    Vector high;
    shapes.Get(0).GetExtents(low, high);
    for (quint64 i = 1; i < n; ++i) {
        Vector a;
        Vector b;
        shapes.Get(i).GetExtents(a, b);
        low = Vector(std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z));
        high = Vector(std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z));
    }
    // All extents lie in one single point, so no shape has any size and there is nothing to
    // separate.
    if ((high - low).Length() == 0.0) {
        m_shapes = nullptr;
        return;
    }

    double total = Evaluate();
    int idlePasses = 0;
    VectorArray moves;
    // StopNow is read between passes, so a pass that has begun is finished first.
    while (StopNow == 0 && total > 0.0 && idlePasses < kIdlePassesToStop) {
        bool improved = false;
        for (quint64 i = 0; i < n; ++i) {
            DeclutterShape& shape = shapes.Get(i);
            shape.GetMovementVectors(moves);
            if (moves.GetSize() == 0)
                continue;
            const Vector start = shape.GetOffset();
            qint64 best = -1;
            double bestTotal = 0.0;
            for (qint64 k = 0; k < moves.GetSize(); ++k) {
                shape.SetOffset(start + moves[k]);
                const double tried = Evaluate();
                // On a tie the earlier move wins.
                if (best < 0 || tried < bestTotal) {
                    best = k;
                    bestTotal = tried;
                }
            }
            shape.SetOffset(start);
            // Only a strictly smaller total is accepted, so the search cannot circle. Two 4 by 2
            // rectangles shifted by 1 along their length overlap by 6; the first steps sideways to
            // reach 3, the second steps the opposite way to reach 0, and one pass is enough.
            if (bestTotal < total) {
                shape.SetOffset(start + moves[best]);
                total = bestTotal;
                improved = true;
            }
        }
        idlePasses = improved ? 0 : idlePasses + 1;
    }
    m_shapes = nullptr;
}

void DeclutterWrapper::Serialize(CArchive& ar)
{
    BYTE version = 0;
    if (ar.IsStoring())
        ar << version;
    else
        ar >> version;
}
