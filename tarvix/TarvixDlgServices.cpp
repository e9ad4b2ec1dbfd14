/*
 * Takes the lock before fetching the map pointer, so the null check still holds while the body
 * runs.
 */
#include "tarvix/TarvixDlgServices.h"

#include "qorcore/foundation/CriticalSectionWrapper.h"

bool TarvixDlgServices::WithCalDataMap(const std::function<void(ZKCalDataMap&)>& body)
{
    const CriticalSectionLock lock(CalLock());
    ZKCalDataMap* map = CalDataMap();
    if (!map)
        return false;
    body(*map);
    return true;
}
