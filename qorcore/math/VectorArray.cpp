/*
 * Keeps an ordered list of points that it owns and answers geometric questions about them:
 * averages and spreads, extents, nearest and farthest points, path length and sorting. Points
 * enter as copies through AddOwned and are read through Get, which checks the index. The
 * farthest-point searches build on one another: the pair starts from the average, the triple from
 * the pair and the quadruple from the triple, while larger sets grow one point at a time. Searches
 * report failure by their return value, so callers must test it before using an index.
 */
#include "qorcore/math/VectorArray.h"

#include "qorcore/foundation/ObArrayHelper.h"
#include "qorcore/math/ScalingTransform.h"
#include "qorcore/math/VectorNamed.h"
#include "platform/CArchive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

IMPLEMENT_SERIAL(VectorArray, CObject, 0)

namespace {

// A copy of the point's own class: a named point keeps its name (an assignment through Vector would not).
std::unique_ptr<Vector> CopyOf(const Vector& p)
{
    // The dynamic type decides, so a named point held through a Vector reference is copied whole.
    if (const auto* named = dynamic_cast<const VectorNamed*>(&p))
        return std::make_unique<VectorNamed>(*named);
    return std::make_unique<Vector>(p);
}

// An index other than 0 or 1 reads z.
double Coordinate(const Vector& p, int c)
{
    return c == 0 ? p.x : (c == 1 ? p.y : p.z);
}

} // namespace

VectorArray::VectorArray(const VectorArray& other) : CObject()
{
    AppendCopies(other);
}

VectorArray& VectorArray::operator=(const VectorArray& other)
{
    if (&other != this)
        other.Copy(this);
    return *this;
}

void VectorArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        // The byte has to be consumed even so, or the point list would be read one byte too early.
        ar >> version;  // not examined: every version has this layout
    }
    m_points.SerializeObArray(ar);
}

// The reference is to the stored element, so writing through it changes the list even though the
// method is const.
Vector& VectorArray::Get(qint64 i) const
{
    if (!IsIndexValid(i))
        AfxThrowInvalidArgException();
    return m_points.Get(quint64(i));
}

Vector& VectorArray::GetLastElement() const
{
    return m_points.GetLastElement();
}

qint64 VectorArray::AddOwned(std::unique_ptr<Vector> p)
{
    return qint64(m_points.Add(std::move(p)));
}

qint64 VectorArray::Add(const Vector& p)
{
    return AddOwned(CopyOf(p));
}

// The count is fixed before the loop: when a list is appended to itself, a limit that grew with
// each added point would never be reached.
void VectorArray::AppendCopies(const VectorArray& other)
{
    const qint64 n = other.GetSize();  // other may be this list
    for (qint64 i = 0; i < n; ++i)
        AddOwned(CopyOf(other.Get(i)));
}

void VectorArray::Append(const VectorArray& other)
{
    AppendCopies(other);
}

void VectorArray::Copy(VectorArray* out) const
{
    // Clearing the target would destroy the source if both were the same list, hence the early
    // return.
    if (!out || out == this)
        return;
    out->Clear();
    out->AppendCopies(*this);
}

void VectorArray::DeleteAndRemoveAt(qint64 i)
{
    if (!IsIndexValid(i))
        AfxThrowInvalidArgException();
    m_points.DeleteAndRemoveAt(quint64(i));
}

void VectorArray::Scale(double f)
{
    for (qint64 i = 0; i < GetSize(); ++i)
        Get(i).Scale(f);
}

void VectorArray::TransformAll(const ScalingTransform& t)
{
    for (qint64 i = 0; i < GetSize(); ++i) {
        Vector& p = Get(i);
        // Assigns through Vector, so only the coordinates change and a named point keeps its name.
        p = t * p;
    }
}

// Compares points by position in the list, so the same points in another order do not match. A
// distance equal to tol still passes.
bool VectorArray::Compare(const VectorArray& other, const double& tol) const
{
    if (GetSize() != other.GetSize())
        return false;
    for (qint64 i = 0; i < GetSize(); ++i)
        if (Get(i).Distance(other.Get(i)) > tol)
            return false;
    return true;
}

int VectorArray::CheckForProximity(const Vector& p, double tol) const
{
    for (qint64 i = 0; i < GetSize(); ++i)
        if (Get(i).Distance(p) <= tol)
            return 1;
    return 0;
}

// Leaves out untouched for an empty list; the overload returning a Vector then yields (0, 0, 0).
void VectorArray::Average(Vector* out) const
{
    if (!out || GetSize() == 0)
        return;
    Vector sum;
    for (qint64 i = 0; i < GetSize(); ++i)
        sum.Add(Get(i));
    *out = sum / double(GetSize());
}

Vector VectorArray::Average() const
{
    Vector result;
    Average(&result);
    return Vector(result);
}

// Works per component and about the origin: the squares of the coordinates themselves are summed
// and divided by n - 1. For x values 1 and 3 this gives the root of 10, about 3.16. Fewer than two
// points return 0 and leave out alone.
int VectorArray::StandardDeviation(Vector* out) const
{
    const qint64 n = GetSize();
    if (n < 2 || !out)
        return 0;
    Vector sum;
    for (qint64 i = 0; i < n; ++i) {
        Vector sq(Get(i));
        sq.Square();
        sum.Add(sq);
    }
    sum.Scale(1.0 / double(n - 1));
    sum.Sqrt();
    *out = sum;
    return 1;
}

// Subtracts the average before squaring, so the spread is measured about the mean. For x values 1
// and 3 the differences are -1 and 1, and the result is the root of 2 / 1, about 1.41.
int VectorArray::StandardDeviationMeanZero(Vector* out) const
{
    const qint64 n = GetSize();
    if (n < 2 || !out)
        return 0;
    const Vector mean = Average();
    Vector sum;
    for (qint64 i = 0; i < n; ++i) {
        Vector d = Get(i) - mean;
        d.Square();
        sum.Add(d);
    }
    sum.Scale(1.0 / double(n - 1));
    sum.Sqrt();
    *out = sum;
    return 1;
}

// Divides by n instead of n - 1, so a single point is enough and gives the magnitudes of its
// components.
int VectorArray::RMS(Vector* out) const
{
    const qint64 n = GetSize();
    if (n < 1 || !out)
        return 0;
    Vector sum;
    for (qint64 i = 0; i < n; ++i) {
        Vector sq(Get(i));
        sq.Square();
        sum.Add(sq);
    }
    sum.Scale(1.0 / double(n));
    sum.Sqrt();
    *out = sum;
    return 1;
}

int VectorArray::RMSLength(double* out) const
{
    const qint64 n = GetSize();
    if (n <= 0 || !out)
        return 0;
    double sum = 0.0;
    for (qint64 i = 0; i < n; ++i) {
        const double length = Get(i).Length();
        sum += length * length;
    }
    *out = std::sqrt(sum / double(n));
    return 1;
}

double VectorArray::MaxLength() const
{
    double best = 0.0;
    for (qint64 i = 0; i < GetSize(); ++i)
        best = std::max(best, Get(i).Length());
    return best;
}

// min and max are written only after the scan and stay untouched for an empty list.
bool VectorArray::GetMinAndMax(Vector& min, Vector& max) const
{
    if (GetSize() == 0)
        return false;
    Vector lo(1000000.0, 1000000.0, 1000000.0);
    Vector hi(-1000000.0, -1000000.0, -1000000.0);
    for (qint64 i = 0; i < GetSize(); ++i) {
        lo.SetMin(Get(i));
        hi.SetMax(Get(i));
    }
    min = lo;
    max = hi;
    return true;
}

// Gives the sides of the axis-aligned box around the points, which need not be equal in length.
// With fewer than two points the six values are left as they were.
bool VectorArray::FindCubeOfLargestExtents(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                                           double& maxZ) const
{
    if (GetSize() < 2)
        return false;
    Vector lo, hi;
    GetMinAndMax(lo, hi);
    minX = lo.x;
    maxX = hi.x;
    minY = lo.y;
    maxY = hi.y;
    minZ = lo.z;
    maxZ = hi.z;
    return true;
}

bool VectorArray::FindPointWithExtreme(Vector& p, int component, bool smallest) const
{
    if (GetSize() < 2)
        return false;
    double best = smallest ? 1000000.0 : -1000000.0;
    qint64 found = -1;
    for (qint64 i = 0; i < GetSize(); ++i) {
        const double v = Coordinate(Get(i), component);
        // The strict comparison keeps the earliest of several points that share the extreme value.
        if (smallest ? v < best : v > best) {
            best = v;
            found = i;
        }
    }
    if (found >= 0)
        p = Get(found);
    return true;
}

bool VectorArray::FindPointWithMinX(Vector& p) const { return FindPointWithExtreme(p, 0, true); }
bool VectorArray::FindPointWithMaxX(Vector& p) const { return FindPointWithExtreme(p, 0, false); }
bool VectorArray::FindPointWithMinY(Vector& p) const { return FindPointWithExtreme(p, 1, true); }
bool VectorArray::FindPointWithMaxY(Vector& p) const { return FindPointWithExtreme(p, 1, false); }
bool VectorArray::FindPointWithMinZ(Vector& p) const { return FindPointWithExtreme(p, 2, true); }
bool VectorArray::FindPointWithMaxZ(Vector& p) const { return FindPointWithExtreme(p, 2, false); }

bool VectorArray::FindClosestPoint(const Vector& p, qint64& index) const
{
    double best = 1e9;
    qint64 found = -1;
    for (qint64 i = 0; i < GetSize(); ++i) {
        // Squared distances rank the points just as true distances do. Among equally near points
        // the first one wins.
        const double d = Get(i).DistanceSquared(p);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (found < 0)
        return false;
    index = found;
    return true;
}

bool VectorArray::FindFarthestPoint(const Vector& p, int* index) const
{
    // Starting at 0 with a strict comparison means a point that coincides with p is never picked;
    // if every point does, the search fails and index is not written.
    double best = 0.0;
    qint64 found = -1;
    for (qint64 i = 0; i < GetSize(); ++i) {
        const double d = Get(i).DistanceSquared(p);
        if (d > best) {
            best = d;
            found = i;
        }
    }
    if (found < 0)
        return false;
    if (index)
        *index = int(found);
    return true;
}

// Picks the point whose nearest chosen neighbour is farthest away, which spreads the selection
// out. With x values 0, 4 and 10 and the first and last chosen, the middle one scores min(16, 36)
// = 16. A point lying on a chosen one scores 0 and is never picked.
bool VectorArray::FindFarthestPoint(const CDWordArray& chosen, quint64& index) const
{
    double best = 0.0;
    qint64 found = -1;
    for (qint64 i = 0; i < GetSize(); ++i) {
        if (ObArrayHelper::IsInArray(DWORD(i), chosen))
            continue;
        double nearest = 1e16;
        for (qint64 c = 0; c < chosen.GetSize(); ++c) {
            const qint64 ci = qint64(chosen.GetAt(c));
            // Chosen indices outside the list are ignored. If none is usable, nearest stays at its
            // start value and the first unchosen point wins.
            if (IsIndexValid(ci))
                nearest = std::min(nearest, Get(i).DistanceSquared(Get(ci)));
        }
        if (nearest > best) {
            best = nearest;
            found = i;
        }
    }
    if (found < 0)
        return false;
    index = quint64(found);
    return true;
}

// Takes the point farthest from the average, then the point farthest from that one: two passes
// instead of comparing every pair. For x values 0, 1 and 10 the average is about 3.67, so the
// first is 10 and the second 0. Fails when the list is empty or its points all coincide.
bool VectorArray::Find2FarthestPoints(int* i, int* j) const
{
    int first = -1, second = -1;
    if (!FindFarthestPoint(Average(), &first))
        return false;
    if (!FindFarthestPoint(Get(first), &second))
        return false;
    if (i)
        *i = first;
    if (j)
        *j = second;
    return true;
}

bool VectorArray::Find2FarthestPointsInXY(Vector& a, Vector& b) const
{
    // The flattened copy keeps the order of the list, so its indices also fit the original points,
    // which are returned with their z.
    VectorArray flat;
    for (qint64 n = 0; n < GetSize(); ++n)
        flat.Add(Vector(Get(n).x, Get(n).y, 0.0));
    int i = -1, j = -1;
    if (!flat.Find2FarthestPoints(&i, &j))
        return false;
    a = Get(i);
    b = Get(j);
    return true;
}

int VectorArray::Find3FarthestPoints(int* i, int* j, int* k) const
{
    int a = -1, b = -1;
    if (GetSize() <= 2 || !Find2FarthestPoints(&a, &b))
        return 0;
    // Returns -1 when no remaining point lies off the line, which is how collinear points make the
    // whole search return 0.
    auto farthestFromLine = [this](int p, int q, int skip1, int skip2) {
        double best = 0.0;
        int found = -1;
        for (qint64 n = 0; n < GetSize(); ++n) {
            if (n == skip1 || n == skip2)
                continue;
            const double d = Get(n).DistanceFromAxisToPoint(Get(p), Get(q));
            if (d > best) {
                best = d;
                found = int(n);
            }
        }
        return found;
    };
    const int m = farthestFromLine(a, b, a, b);
    if (m < 0)
        return 0;
    const int c = farthestFromLine(a, m, a, m);
    if (c < 0)
        return 0;
    if (i)
        *i = a;
    if (j)
        *j = m;
    if (k)
        *k = c;
    return 1;
}

int VectorArray::Find4FarthestPoints(int* i, int* j, int* k, int* l) const
{
    int a = -1, b = -1, c = -1;
    if (GetSize() < 4 || !Find3FarthestPoints(&a, &b, &c))
        return 0;
    Transform frame;
    frame.SetOrigPtXAxisPtXYPlanePt(Get(a), Get(b), Get(c));
    // In the frame of the first three points their plane is z = 0, so the magnitude of the
    // transformed z is the distance from that plane.
    const Transform inverse = !frame;
    double best = -1000000.0;
    int d = -1;
    for (qint64 n = 0; n < GetSize(); ++n) {
        // The three points that define the plane must be skipped, or one of them could be returned
        // twice when the points are coplanar. In that case some fourth point is still found, at
        // height 0.
        if (n == a || n == b || n == c)
            continue;
        const double z = std::fabs((inverse * Get(n)).z);
        if (z > best) {
            best = z;
            d = int(n);
        }
    }
    if (d < 0)
        return 0;
    if (i)
        *i = a;
    if (j)
        *j = b;
    if (k)
        *k = c;
    if (l)
        *l = d;
    return 1;
}

bool VectorArray::GetFarthestPoints(quint32 n, CDWordArray& indices) const
{
    const qint64 count = GetSize();
    // Asking for at least as many points as there are replaces the contents of indices; the other
    // cases add to what it already holds.
    if (qint64(n) >= count) {
        indices.RemoveAll();
        for (qint64 i = 0; i < count; ++i)
            indices.Add(DWORD(i));
        return true;
    }
    if (n == 0)
        return true;
    // Collected separately, so a search that fails part way leaves indices unchanged.
    CDWordArray found;
    if (n == 1) {
        int i = -1;
        if (!FindFarthestPoint(Average(), &i))
            return false;
        found.Add(DWORD(i));
    } else if (n == 2) {
        int i = -1, j = -1;
        if (!Find2FarthestPoints(&i, &j))
            return false;
        found.Add(DWORD(i));
        found.Add(DWORD(j));
    } else if (n == 3) {
        int i = -1, j = -1, k = -1;
        if (!Find3FarthestPoints(&i, &j, &k))
            return false;
        for (int v : {i, j, k})
            found.Add(DWORD(v));
    } else {
        int i = -1, j = -1, k = -1, l = -1;
        if (!Find4FarthestPoints(&i, &j, &k, &l))
            return false;
        for (int v : {i, j, k, l})
            found.Add(DWORD(v));
        // Four points are the starting set; each further one is the point farthest from those
        // already found. Duplicates can run the search dry before n is reached, and the call then
        // fails.
        for (quint32 extra = 4; extra < n; ++extra) {
            quint64 next = 0;
            if (!FindFarthestPoint(found, next))
                return false;
            found.Add(DWORD(next));
        }
    }
    indices.Append(found);
    return true;
}

bool VectorArray::GetFarthestPoints(quint32 n, VectorArray& out) const
{
    CDWordArray indices;
    if (!GetFarthestPoints(n, indices))
        return false;
    GetSubsetFromIndices(indices, out);
    return true;
}

void VectorArray::GetSubsetFromIndices(const CDWordArray& indices, VectorArray& out) const
{
    for (qint64 n = 0; n < indices.GetSize(); ++n)
        out.Add(Get(qint64(indices.GetAt(n))));
}

bool VectorArray::Find2ClosestPoints(int* i, int* j) const
{
    const qint64 n = GetSize();
    if (n < 2)
        return false;
    int bestI = 0, bestJ = 1;
    // With exactly two points the answer is already set. Otherwise each pair is compared once, so
    // the cost grows with the square of the count; on a tie the earliest pair stays.
    if (n > 2) {
        double best = std::numeric_limits<double>::infinity();
        for (qint64 a = 0; a < n; ++a) {
            for (qint64 b = a + 1; b < n; ++b) {
                const double d = Get(a).DistanceSquared(Get(b));
                if (d < best) {
                    best = d;
                    bestI = int(a);
                    bestJ = int(b);
                }
            }
        }
    }
    if (i)
        *i = bestI;
    if (j)
        *j = bestJ;
    return true;
}

int VectorArray::RHRClockingNormal(Vector& normal) const
{
    if (GetSize() < 3)
        return 0;
    // Crosses the first edge with the direction from the first point to the average, so points
    // running counterclockwise give a normal towards the viewer. For the unit square in XY this is
    // (1, 0, 0) x (0.5, 0.5, 0), normalised to (0, 0, 1). If the average lies on the line of the
    // first edge, Cross also returns (0, 0, 1).
    normal.Cross(Get(1) - Get(0), Average() - Get(0));
    return 1;
}

bool VectorArray::GetExtremaAlongZAxis(const Transform& t, Vector& low, Vector& high, Vector& lowOnAxis,
                                       Vector& highOnAxis) const
{
    if (GetSize() == 0)
        return false;
    // The inverse takes the points into the frame of t, where height along its Z axis is simply z.
    // Multiplying by t later brings the two axis points back.
    const Transform inverse = !t;
    double lowZ = 1000000.0, highZ = -1000000.0;
    qint64 lowIndex = -1, highIndex = -1;
    for (qint64 i = 0; i < GetSize(); ++i) {
        const double z = (inverse * Get(i)).z;
        if (z < lowZ) {
            lowZ = z;
            lowIndex = i;
        }
        if (z > highZ) {
            highZ = z;
            highIndex = i;
        }
    }
    // Both indices are the same when there is one point or all heights are equal; there is then no
    // extent to report.
    if (lowIndex < 0 || highIndex < 0 || lowIndex == highIndex)
        return false;
    low = Get(lowIndex);
    high = Get(highIndex);
    lowOnAxis = t * Vector(0.0, 0.0, lowZ);
    highOnAxis = t * Vector(0.0, 0.0, highZ);
    return true;
}

int VectorArray::FilterCoincidentConsecutivePoints(const double& tol)
{
    int deleted = 0;
    qint64 kept = 0;
    for (qint64 i = 1; i < GetSize();) {
        // Compares with the last kept point, not the last one examined, so small steps add up:
        // with tol 1, x values 0, 0.6 and 1.2 lose only 0.6. After a deletion i stays, because the
        // next point has moved into its place.
        if (Get(i).Distance(Get(kept)) < tol) {
            DeleteAndRemoveAt(i);
            ++deleted;
        } else {
            kept = i;
            ++i;
        }
    }
    return deleted;
}

// Sums the segments in list order without closing the path: (0, 0, 0), (3, 0, 0), (3, 4, 0) gives
// 3 + 4 = 7. Fewer than two points give 0.
double VectorArray::ComputeOrderedLength() const
{
    double length = 0.0;
    for (qint64 i = 1; i < GetSize(); ++i)
        length += Get(i).Distance(Get(i - 1));
    return length;
}

// Keys 0 to 2 sort by x, y or z and 3 by length, ascending; a larger key leaves the list as it is.
// Points with equal keys keep their order.
void VectorArray::Sort(unsigned char key)
{
    if (key > 3)
        return;
    auto keyOf = [key](const Vector& p) { return key == 3 ? p.Length() : Coordinate(p, key); };
    std::vector<qint64> order(static_cast<size_t>(GetSize()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qint64 a, qint64 b) { return keyOf(Get(a)) < keyOf(Get(b)); });
    // Whole elements move, so a named point keeps its name.
    std::vector<Vector*> sorted;
    sorted.reserve(order.size());
    for (qint64 i : order)
        sorted.push_back(&Get(i));
    // The elements must outlive the emptying of the list, since sorted holds only pointers to
    // them.
    m_points.RemoveAllWithoutDeleting();
    for (Vector* p : sorted)
        m_points.Add(*p);
}
