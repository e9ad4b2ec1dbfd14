#pragma once
// The stored form the general vectors share: a version byte 0 (read and not examined), the count as an int32, then
// the values. Loading reads into storage that grows with the values that arrive (the count alone never sizes it),
// then moves them into a fresh vector, so a failed load leaves the target as it was.
#include "platform/CArchive.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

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
    using Value = std::remove_reference_t<decltype(*vec.values)>;
    ar.RequireAvailable(quint64(n) * sizeof(Value));
    std::vector<Value> read;
    read.reserve(CArchive::ReserveAhead(quint64(n), sizeof(Value)));
    for (int i = 0; i < n; ++i) {
        Value v{};
        ar >> v;
        read.push_back(v);
    }
    Vec loaded;
    if (!loaded.Create(n, 0))
        AfxThrowMemoryException();
    std::copy(read.begin(), read.end(), loaded.values);
    std::swap(vec.values, loaded.values);
    std::swap(vec.size, loaded.size);
}
