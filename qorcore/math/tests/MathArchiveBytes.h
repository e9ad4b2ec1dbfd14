#pragma once
// Helpers for the stored-form tests of the maths classes: write an object into bytes, read bytes back, and spell
// little-endian doubles the way a hand-made fixture does.
#include "platform/CArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <cstring>
#include <functional>

namespace MathBytes {

inline QByteArray Store(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        write(ar);
        ar.Close();
    }
    return bytes;
}

// Reads with the given function and returns true when every byte was consumed.
inline bool Load(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    read(ar);
    return ar.IsBufferEmpty();
}

inline QByteArray Double(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);  // the test machines are little-endian, as the stored form is
    return b;
}

inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace MathBytes
