#pragma once
// Shared by the stored-form tests of every library: write into bytes through an archive, read bytes back, and
// spell fixtures in hex the way a hand-made fixture does.
#include "platform/CArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <cstring>
#include <functional>

namespace TestBytes {

// Hex text to bytes; blanks and other separators are skipped.
inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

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

inline QByteArray StoreObject(CObject& object)
{
    return Store([&](CArchive& ar) { object.Serialize(ar); });
}

// Reads with the given function; true when every byte was consumed. A reader that stops short of the end has
// misread the stored form, so every caller checks the result.
[[nodiscard]] inline bool Load(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    read(ar);
    return ar.IsBufferEmpty();
}

[[nodiscard]] inline bool LoadObject(const QByteArray& bytes, CObject& object)
{
    return Load(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// Reads damaged bytes: the read is expected to stop early (as a rule with the archive exception), so whatever is
// left unread is deliberately not examined.
inline void LoadDamaged(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    static_cast<void>(Load(bytes, read));
}

// The stored form of a double (the test machines are little-endian, as the stored form is).
inline QByteArray Double(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

} // namespace TestBytes
