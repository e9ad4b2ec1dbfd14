/*
 * Stores and loads the six flags in a fixed order behind a version byte, currently 0.
 */
#include "brontal/HRFlags.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(HRFlags, CObject, 0)

void HRFlags::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << Alpha << Beta << L << M << Theta << F;
        return;
    }
    BYTE version = 0;
    ar >> version >> Alpha >> Beta >> L >> M >> Theta >> F;
}
