/*
 * Stores seven flags behind a version byte and loads versions 0 to 2; flags that an older version
 * lacks keep their current values.
 */
#include "brontal/DHFlags.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(DHFlags, CObject, 0)

void DHFlags::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(2) << Alpha << A << D << Theta << Fz << Fx << Fy;
        return;
    }
    BYTE version = 0;
    ar >> version >> Alpha >> A >> D >> Theta;
    if (version >= 1)
        ar >> Fz;
    if (version >= 2)
        ar >> Fx >> Fy;
}
