#pragma once
// The version byte that begins each level of a message's stored form.
#include "platform/CArchive.h"

// Storing writes the class's current version and returns it; loading returns the stored one, which decides the
// fields that follow.
inline BYTE SerializeVersionByte(CArchive& ar, BYTE current)
{
    if (ar.IsStoring()) {
        ar << current;
        return current;
    }
    BYTE stored = 0;
    ar >> stored;
    return stored;
}
