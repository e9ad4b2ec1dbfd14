#pragma once
// One Serialize body for both directions: each field is written when storing and read when loading, so the stored
// order is spelled once. The writer always writes the newest version, so a field gated on "version >= N" is
// always written and read only when the stored version has it; otherwise it keeps the constructor's value.
#include "platform/CArchive.h"

namespace MessageFields {

// Writes newest when storing; when loading, reads and returns the stored version byte.
inline quint8 Version(CArchive& ar, quint8 newest)
{
    if (ar.IsStoring()) {
        ar << newest;
        return newest;
    }
    quint8 version = 0;
    ar >> version;
    return version;
}

// A value in its own stored width (see CArchive's operators).
template <class T>
void Value(CArchive& ar, T& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

template <class T, class... More>
void Values(CArchive& ar, T& value, More&... more)
{
    Value(ar, value);
    (Value(ar, more), ...);
}

// A flag kept as a 32-bit integer: written as 0 or 1, read back as true for any value other than 0, since older
// senders stored whatever their integer flag happened to hold.
inline void BoolAsInt32(CArchive& ar, bool& flag)
{
    qint32 value = flag ? 1 : 0;
    Value(ar, value);
    flag = value != 0;
}

} // namespace MessageFields
