/*
 * Stores a segment's length and supplies the defaults of a segment without shape: no point is
 * written and no copy is appended.
 */
#include "qorcore/math/CurveSegment.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(CurveSegment, CObject, 0)

void CurveSegment::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << length;
    } else {
        BYTE version = 0;
        ar >> version >> length;
    }
}

void CurveSegment::GetValue(double /*t*/, Vector* /*out*/) const
{
}

int CurveSegment::Reproduce(CObArray* /*list*/) const
{
    return -1;
}
