/*
 * Moves curves, planes and patches by rigid motions, builds plane frames from normals or
 * coefficients, and fits a bilinear patch of a plane over a box. A motion reaches a shape through
 * its defining points: polyline points, patch corners, or a plane's origin and normal, from which
 * the frame is built afresh. Failures come back as status codes, and the patch builder uses the
 * numeric routines' codes, which the last function turns into the layer's own.
 */
#include "geodane/PlaneObjects.h"

#include "geodane/NumericRoutines.h"

#include <cmath>

IwVector3d NTransform::ApplyToPoint(const IwVector3d& p) const
{
    IwVector3d r;
    for (std::size_t i = 0; i < 3; ++i)
        r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
    return r;
}

// The translation column is left out, since a direction has no position. The length is not
// normalised here.
IwVector3d NTransform::ApplyToDirection(const IwVector3d& d) const
{
    IwVector3d r;
    for (std::size_t i = 0; i < 3; ++i)
        r[i] = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
    return r;
}

NTransform NTransform::After(const NTransform& first) const
{
    NTransform r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Column 3 becomes R * first.T + T, so this motion's own translation is added just
            // once, after the rotation.
            double sum = j == 3 ? m[i][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += m[i][k] * first.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

void NCurve::Transform(const NTransform& t)
{
    for (IwVector3d& p : points)
        p = t.ApplyToPoint(p);
}

IwExtent3d NCurve::BoundingBox() const
{
    IwExtent3d box;
    for (const IwVector3d& p : points)
        box.Add(p);
    return box;
}

bool NCurve::IsClosed(double tolerance) const
{
    // The size test comes first because front() and back() are undefined on an empty vector.
    return points.size() >= 3 && points.front().DistanceBetween(points.back()) <= tolerance;
}

int NCoordinateSystem::SetSystemNormal(const IwVector3d& origin, const IwVector3d& normal)
{
    IwVector3d z = normal;
    if (!origin.IsFinite() || !z.Unitize())
        return IwErrorTrace::Report(IW_ERR_FAILURE, "NCoordinateSystem::SetSystemNormal: zero normal");
    // Start the x axis from the world axis least aligned with the normal, so the cross products stay well scaled.
    std::size_t least = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (std::abs(z[i]) < std::abs(z[least]))
            least = i;
    IwVector3d seed;
    seed[least] = 1;
    // The smallest component of a unit normal is at most 1/sqrt(3), so this product is at least
    // about 0.816 long. For z = (0, 0, 1) the seed is the x axis and the frame comes out as the
    // world axes.
    IwVector3d y = z.Cross(seed);
    y.Unitize();
    // Members are written only after the checks, so a rejected normal leaves the old frame intact.
    m_origin = origin;
    m_z = z;
    m_y = y;
    m_x = y.Cross(z);
    return IW_SUCCESS;
}

int NPlane::SetPlane(const NCoordinateSystem& system)
{
    m_system = system;
    return IW_SUCCESS;
}

int NPlane::SetPlane(double a, double b, double c, double d)
{
    const IwVector3d n(a, b, c);
    // For 2z = 6, q = 4 and d / q = 1.5, which puts the origin at (0, 0, 3).
    const double q = n.Dot(n);
    if (!(q > 0) || !std::isfinite(q) || !std::isfinite(d))
        return IwErrorTrace::Report(IW_ERR_FAILURE, "NPlane::SetPlane: degenerate coefficients");
    // The plane's point nearest the world origin.
    return m_system.SetSystemNormal(n * (d / q), n);
}

void NPlane::Transform(const NTransform& t)
{
    NCoordinateSystem moved;
    if (moved.SetSystemNormal(t.ApplyToPoint(Origin()), t.ApplyToDirection(Normal())) == IW_SUCCESS)
        m_system = moved;
}

IwVector3d NSurface::Evaluate(double u, double v) const
{
    return corners[0] * ((1 - u) * (1 - v)) + corners[1] * (u * (1 - v)) + corners[2] * ((1 - u) * v) +
           corners[3] * (u * v);
}

void NSurface::Transform(const NTransform& t)
{
    // The four weights in Evaluate sum to 1, so moving the corners moves every point of the patch
    // alike.
    for (IwVector3d& c : corners)
        c = t.ApplyToPoint(c);
}

int NTrimmedSurface::AddOuterLoop(std::unique_ptr<NCurve> loop)
{
    // A loop is closed when its ends meet to within a millionth of its size.
    const IwExtent3d box = loop ? loop->BoundingBox() : IwExtent3d();
    // A loop with a 3 by 4 flat box has size 5 and may gap by 5e-6. Size 0 is refused below.
    const double size = box.IsEmpty() ? 0.0 : box.Max().DistanceBetween(box.Min());
    if (!loop || !loop->IsClosed(1e-6 * size) || !(size > 0))
        return IwErrorTrace::Report(IW_ERR_CHECK_FAILED, "NTrimmedSurface::AddOuterLoop: the loop is not closed");
    // Replaces any earlier loop; a refused one leaves that in place.
    m_outer = std::move(loop);
    return IW_SUCCESS;
}

void NTrimmedSurface::Transform(const NTransform& t)
{
    m_surface->Transform(t);
    if (m_outer)
        m_outer->Transform(t);
}

int N_Iges108Plane(double a, double b, double c, double d, const IwExtent3d& box, NSurface* surface)
{
    const IwVector3d n(a, b, c);
    if (!surface || box.IsEmpty() || !(n.Dot(n) >= 1e-10) || !std::isfinite(n.Dot(n)) || !std::isfinite(d))
        return N_ERR_BAD_ARGUMENT;
    // Solve the plane for the coordinate along which the normal is largest; the other two span the patch.
    std::size_t k = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (std::abs(n[i]) > std::abs(n[k]))
            k = i;
    const std::size_t i0 = (k + 1) % 3, i1 = (k + 2) % 3;
    const IwVector3d lo = box.Min(), hi = box.Max();
    if (!(hi[i0] > lo[i0]) || !(hi[i1] > lo[i1]))
        return N_ERR_BAD_ARGUMENT;
    // Bit 0 picks the u side and bit 1 the v side, matching the corner order Evaluate expects.
    for (int corner = 0; corner < 4; ++corner) {
        IwVector3d p;
        p[i0] = (corner & 1) ? hi[i0] : lo[i0];
        p[i1] = (corner & 2) ? hi[i1] : lo[i1];
        // For x + 2z = 6, k is 2, and a corner at x = 4 gets z = (6 - 4) / 2 = 1. The result may
        // lie outside the box along k.
        p[k] = (d - n[i0] * p[i0] - n[i1] * p[i1]) / n[k];
        if (!p.IsFinite())
            return N_ERR_NOT_FINITE;
        surface->corners[corner] = p;
    }
    return N_OK;
}

int IwStatusFromNLib(int nStatus)
{
    if (nStatus == N_OK)
        return IW_SUCCESS;
    return nStatus == N_ERR_NO_MEMORY ? IW_ERR_OUT_OF_MEMORY : IW_ERR_FAILURE;
}
