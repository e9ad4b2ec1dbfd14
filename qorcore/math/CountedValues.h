#pragma once
// The stored form the general vectors share: a version byte 0 (read and not examined), the count as an int32, then
// the values. Loading reads into a fresh vector, so a failed load leaves the target as it was.
#include "platform/CArchive.h"

#include <utility>

template <class Vec>
void SerializeCountedValues(CArchive& ar, Vec& vec)
{
    if (ar.IsStoring()) {
        ar << BYTE(0) << qint32(vec.size);
        for (int i = 0; i < vec.size; ++i)
            ar << vec.values[i];
        return;
    }
    BYTE version = 0;
    qint32 n = 0;
    ar >> version >> n;
    if (n < 0)
        ar.Fail(CArchiveException::badIndex);
    ar.RequireAvailable(quint64(n) * sizeof(*vec.values));
    Vec loaded;
    if (!loaded.Create(n, 1))
        AfxThrowMemoryException();
    for (int i = 0; i < n; ++i)
        ar >> loaded.values[i];
    std::swap(vec.values, loaded.values);
    std::swap(vec.size, loaded.size);
}
