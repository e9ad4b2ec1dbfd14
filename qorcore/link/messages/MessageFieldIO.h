#pragma once
// Small helpers for message Serialize bodies, which store and load the same fields in the same order: one call
// names the fields once for both directions.
#include "platform/CArchive.h"

namespace MessageFieldIO {

// Writes the newest version byte, or reads the stored one; returns the version the fields that follow are in.
inline BYTE Version(CArchive& ar, BYTE newest)
{
    BYTE version = newest;
    if (ar.IsStoring())
        ar << version;
    else
        ar >> version;
    return version;
}

// Writes or reads the values in order, each in its stored width.
template <class... V>
void Values(CArchive& ar, V&... values)
{
    if (ar.IsStoring())
        (ar << ... << values);
    else
        (ar >> ... >> values);
}

// A boolean stored as a 32-bit integer: 0 or 1 written, anything but 0 read as true.
inline void Int32Bool(CArchive& ar, bool& value)
{
    qint32 stored = value ? 1 : 0;
    Values(ar, stored);
    value = stored != 0;
}

} // namespace MessageFieldIO
