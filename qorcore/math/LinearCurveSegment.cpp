/*
 * Evaluates a straight line from its start point and full run, so t = 0 gives the start, t = 1 the
 * end and 0.5 the midpoint. Set derives both from two points.
 */
#include "qorcore/math/LinearCurveSegment.h"

#include "platform/Arrays.h"
#include "platform/CArchive.h"

IMPLEMENT_SERIAL(LinearCurveSegment, CurveSegment, 0)

void LinearCurveSegment::Serialize(CArchive& ar)
{
    CurveSegment::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;
    }
    start.Serialize(ar);
    delta.Serialize(ar);
}

int LinearCurveSegment::Set(const Vector& startPoint, const Vector& endPoint)
{
    start = startPoint;
    // The length is stored here only; later changes to start or delta do not update it.
    length = startPoint.Distance(endPoint);
    delta = endPoint - startPoint;
    return 1;
}

void LinearCurveSegment::GetValue(double t, Vector* out) const
{
    if (out)
        *out = start + delta * t;
}

int LinearCurveSegment::Reproduce(CObArray* list) const
{
    if (!list)
        return -1;
    return int(list->Add(new LinearCurveSegment(*this)));
}
