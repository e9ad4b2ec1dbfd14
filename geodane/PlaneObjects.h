#pragma once
// The geometric objects an IGES translation produces: curves (as polylines), planes with their display-size
// attribute, plane patches and trimmed surfaces bounded by a curve. Only what planes and their bounding curves need.
#include "geodane/KitStatus.h"
#include "geodane/KitVectors.h"

#include <memory>
#include <string>
#include <vector>

// A rigid motion p -> R p + T, row-major [R | T].
struct NTransform
{
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    IwVector3d ApplyToPoint(const IwVector3d& p) const;
    IwVector3d ApplyToDirection(const IwVector3d& d) const;
    // This motion after the other one.
    NTransform After(const NTransform& first) const;
};

class NAttribute
{
public:
    virtual ~NAttribute() = default;
};

// The size an unbounded plane is drawn with.
class NPlaneDisplaySize : public NAttribute
{
public:
    void SetPlaneDisplaySize(double size) { m_size = size; }
    double PlaneDisplaySize() const { return m_size; }

private:
    double m_size = 0;
};

// What every translated object has: the directory entry's level, colour and label, and its attributes.
class NObject
{
public:
    virtual ~NObject() = default;
    virtual void Transform(const NTransform& t) = 0;

    int level = 0;
    int color = 0;
    std::string label;

    void AddAttribute(std::unique_ptr<NAttribute> attribute) { m_attributes.push_back(std::move(attribute)); }
    template <typename T>
    const T* FindAttribute() const
    {
        for (const auto& a : m_attributes)
            if (const T* t = dynamic_cast<const T*>(a.get()))
                return t;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<NAttribute>> m_attributes;
};

// A curve held as the polyline through its points (arcs are sampled when they are read).
class NCurve : public NObject
{
public:
    std::vector<IwVector3d> points;

    void Transform(const NTransform& t) override;
    IwExtent3d BoundingBox() const;
    // First and last point coincide (within the given distance) and there is an area to enclose.
    bool IsClosed(double tolerance) const;
};

// An orthonormal frame: origin and three axes, the third being the normal of its xy plane.
class NCoordinateSystem
{
public:
    // The frame at the origin whose z axis is along the normal; the x and y axes are any pair completing it.
    // IW_ERR_FAILURE for a zero or non-finite normal.
    int SetSystemNormal(const IwVector3d& origin, const IwVector3d& normal);
    const IwVector3d& Origin() const { return m_origin; }
    const IwVector3d& XAxis() const { return m_x; }
    const IwVector3d& YAxis() const { return m_y; }
    const IwVector3d& ZAxis() const { return m_z; }

private:
    IwVector3d m_origin;
    IwVector3d m_x{1, 0, 0};
    IwVector3d m_y{0, 1, 0};
    IwVector3d m_z{0, 0, 1};
};

// An unbounded plane, held as a frame whose xy plane it is.
class NPlane : public NObject
{
public:
    int SetPlane(const NCoordinateSystem& system);
    // The plane a x + b y + c z = d; IW_ERR_FAILURE when (a, b, c) is zero or a value is not finite.
    int SetPlane(double a, double b, double c, double d);

    const NCoordinateSystem& System() const { return m_system; }
    const IwVector3d& Normal() const { return m_system.ZAxis(); }
    const IwVector3d& Origin() const { return m_system.Origin(); }
    // Signed distance of a point from the plane, along the normal.
    double Distance(const IwVector3d& p) const { return (p - Origin()).Dot(Normal()); }

    void Transform(const NTransform& t) override;

private:
    NCoordinateSystem m_system;
};

// A bilinear patch through four corners: S(u, v) for u, v in [0, 1], corners[0] at (0, 0), [1] at (1, 0),
// [2] at (0, 1), [3] at (1, 1).
class NSurface : public NObject
{
public:
    IwVector3d corners[4];
    IwVector3d Evaluate(double u, double v) const;
    void Transform(const NTransform& t) override;
};

// A surface cut down to the region inside its outer trim loop.
class NTrimmedSurface : public NObject
{
public:
    explicit NTrimmedSurface(std::unique_ptr<NSurface> surface) : m_surface(std::move(surface)) {}
    // The loop must be closed: an open boundary bounds no region. IW_ERR_CHECK_FAILED when it is not.
    int AddOuterLoop(std::unique_ptr<NCurve> loop);

    const NSurface& Surface() const { return *m_surface; }
    const NCurve* OuterLoop() const { return m_outer.get(); }
    void Transform(const NTransform& t) override;

private:
    std::unique_ptr<NSurface> m_surface;
    std::unique_ptr<NCurve> m_outer;
};

// Fills the surface with the patch of the plane a x + b y + c z = d that covers the box: the box's rectangle across
// the plane's dominant normal axis, lifted onto the plane. Returns an N_Status code: N_ERR_BAD_ARGUMENT for a zero
// normal, an empty box or a box without extent across the plane.
int N_Iges108Plane(double a, double b, double c, double d, const IwExtent3d& box, NSurface* surface);
// The layer's status for a numeric routine's code.
int IwStatusFromNLib(int nStatus);
