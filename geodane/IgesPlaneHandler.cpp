// The IGES plane (entity 108): form 0 is an unbounded plane with a display symbol, form 1 a plane bounded by a
// closed curve, built as a plane patch trimmed by that curve.
#include "geodane/IgesTranslator.h"
#include "geodane/NumericRoutines.h"

#include <cmath>
#include <new>

namespace {

int ReadAndAdvance(IgesParamIterator& params, double& value, const char* where)
{
    const int status = params.ReadReal(value);
    if (status != IW_SUCCESS)
        return IwErrorTrace::Report(status, where);
    params.Advance();
    return IW_SUCCESS;
}

// Sets the plane through the display point projected onto a x + b y + c z = d, whose normal is (a, b, c).
int SetPlaneThroughPoint(NPlane& plane, const IwVector3d& normal, double d, const IwVector3d& point, double s)
{
    const double q = normal.Dot(normal);
    const double g = (d - normal.Dot(point)) / q;
    const IwVector3d onPlane = point + normal * g;
    if (!(std::abs(normal.Dot(onPlane) - d) < 1e-8 * s))
        return IwErrorTrace::Report(IW_ERR_CHECK_FAILED, "Process108: the projected point is off the plane");
    NCoordinateSystem system;
    if (const int status = system.SetSystemNormal(onPlane, normal); status != IW_SUCCESS)
        return status;
    return plane.SetPlane(system);
}

} // namespace

int HwNlibIgesProcessor::Process108(HwNlibObjectHolder& holder)
{
    IgesParamIterator& params = Params();
    double a = 0, b = 0, c = 0, d = 0;
    for (double* value : {&a, &b, &c, &d})
        if (const int status = ReadAndAdvance(params, *value, "Process108: plane coefficients"); status != IW_SUCCESS)
            return status;
    const IwVector3d normal(a, b, c);
    const double s = std::abs(a) + std::abs(b) + std::abs(c);
    const double q = normal.Dot(normal);
    const int form = CurrentEntry().form;
    if (form != 0 && form != 1) {
        const int status = SendMessage(MSG_NOT_HANDLED, "Don't know how to handle plane form " + std::to_string(form));
        return IwErrorTrace::Report(status != IW_SUCCESS ? status : IW_ERR_FAILURE, "Process108: plane form");
    }
    // With (A, B, C) (nearly) zero there is no plane at all, whatever D and the display point say; this must be
    // refused before the tests below, which compare against a tolerance scaled by the coefficients themselves.
    if (!(q >= 1e-10) || !std::isfinite(q))
        return IwErrorTrace::Report(IW_ERR_FAILURE, "Process108: the plane coefficients have no normal");

    if (form == 0) {
        params.Advance(); // PTR: an unbounded plane has no boundary
        IwVector3d point;
        if (const int status = params.ReadPoint(point); status != IW_SUCCESS)
            return IwErrorTrace::Report(status, "Process108: display point");
        std::unique_ptr<NPlane> plane(new (std::nothrow) NPlane);
        if (!plane)
            return IwErrorTrace::Report(IW_ERR_OUT_OF_MEMORY, "Process108: plane");
        const double f = normal.Dot(point);
        int status = IW_SUCCESS;
        if (std::abs(f - d) < 0.001 * s)
            status = SetPlaneThroughPoint(*plane, normal, d, point, s);
        else if (std::abs(f + d) < 0.001 * s)
            // Some writers store D with the opposite sign; the display point tells which one was meant.
            status = SetPlaneThroughPoint(*plane, normal, -d, point, s);
        else
            status = plane->SetPlane(a, b, c, d);
        if (status != IW_SUCCESS)
            return status;

        double size = 0;
        if (const int st = ReadAndAdvance(params, size, "Process108: display size"); st != IW_SUCCESS)
            return st;
        std::unique_ptr<NPlaneDisplaySize> attribute(new (std::nothrow) NPlaneDisplaySize);
        if (!attribute)
            return IwErrorTrace::Report(IW_ERR_OUT_OF_MEMORY, "Process108: display size");
        attribute->SetPlaneDisplaySize(size);
        plane->AddAttribute(std::move(attribute));
        holder.Set(std::move(plane));
        return AttributesAndTransformations(holder);
    }

    // Form 1.
    int pointer = 0;
    if (const int status = params.ReadPointer(pointer); status != IW_SUCCESS)
        return IwErrorTrace::Report(status, "Process108: boundary pointer");
    params.Advance();
    // A bounded plane without its boundary is no plane: PTR 0, a pointer to nothing and a curve that cannot be
    // built all end here, before anything uses the curve.
    if (pointer == 0)
        return IwErrorTrace::Report(IW_ERR_FAILURE, "Process108: a bounded plane without a boundary");
    std::unique_ptr<NCurve> boundary;
    if (const int status = BuildEntity(pointer, boundary); status != IW_SUCCESS || !boundary)
        return IwErrorTrace::Report(status == IW_SUCCESS ? IW_ERR_FAILURE : status, "Process108: boundary");

    std::unique_ptr<NSurface> patch(new (std::nothrow) NSurface);
    if (!patch)
        return IwErrorTrace::Report(IW_ERR_OUT_OF_MEMORY, "Process108: patch");
    const int nStatus = N_Iges108Plane(a, b, c, d, boundary->BoundingBox(), patch.get());
    if (nStatus != N_OK)
        return IwErrorTrace::Report(IwStatusFromNLib(nStatus), "Process108: plane patch");
    std::unique_ptr<NTrimmedSurface> trimmed(new (std::nothrow) NTrimmedSurface(std::move(patch)));
    if (!trimmed)
        return IwErrorTrace::Report(IW_ERR_OUT_OF_MEMORY, "Process108: trimmed surface");
    if (const int status = trimmed->AddOuterLoop(std::move(boundary)); status != IW_SUCCESS)
        return status;
    // X, Y, Z and SIZE describe the display symbol of an unbounded plane only.
    for (int i = 0; i < 4; ++i)
        params.Advance();
    holder.Set(std::move(trimmed));
    return AttributesAndTransformations(holder);
}
