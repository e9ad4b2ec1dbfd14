#pragma once
// Byte fixtures of the link's message tests, written out by hand: hex text, strings in the Unicode form, class
// tags of the object stream, the identity transform and small vectors, and reads of damaged bytes that must be
// refused.
#include "testsupport/ArchiveBytes.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace linktest {

// "02 00 ff ff" -> bytes.
inline QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The class-tag name bytes, as ASCII.
inline QByteArray ascii(const char* text)
{
    return QByteArray(text);
}

// A string in the Unicode string form with a one-byte length (below 255 characters).
inline QByteArray ustr(const QString& text)
{
    QByteArray out = hex("ff fe ff");
    out.append(char(text.size()));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// An empty string in the Unicode form.
inline QByteArray emptyText()
{
    return hex("ff fe ff 00");
}

// The tag that introduces the first object of a class in a stream: new-class marker, schema 0, the name's length
// and the name.
inline QByteArray newClass(const char* name)
{
    const auto n = char(std::strlen(name));
    return hex("ffff 0000") + QByteArray(1, n) + hex("00") + ascii(name);
}

// The identity transform: the marker double, version byte 1 and rows 0 to 2.
inline QByteArray identity()
{
    return hex("ea 35 7d 34 64 2f a9 7c 01 "
               "000000000000f03f 0000000000000000 0000000000000000 0000000000000000 "
               "0000000000000000 000000000000f03f 0000000000000000 0000000000000000 "
               "0000000000000000 0000000000000000 000000000000f03f 0000000000000000");
}

// The vector (1, 2, 3) and the zero vector.
inline QByteArray vector123()
{
    return hex("000000000000f03f 0000000000000040 0000000000000840");
}
inline QByteArray zeroVector()
{
    return QByteArray(24, '\0');
}

// Reads bytes that must be refused: true when the read ended in the archive exception.
inline bool refused(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    try {
        TestBytes::LoadDamaged(bytes, read);
    } catch (const CArchiveException&) {
        return true;
    }
    return false;
}
inline bool refused(const QByteArray& bytes, CObject& object)
{
    return refused(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// The same, when the read must end in the archive exception of that cause.
inline bool refused(const QByteArray& bytes, CObject& object, CArchiveException::Cause cause)
{
    try {
        TestBytes::LoadDamaged(bytes, object);
    } catch (const CArchiveException& e) {
        return e.cause() == cause;
    }
    return false;
}

// Bytes that must be refused, and the cause the read must end with.
struct DamagedCase
{
    const char* what;
    QByteArray bytes;
    CArchiveException::Cause cause;
};

// Reads each case into a fresh object from make(), which may hold elements already: the read must end in the
// archive exception of the case's cause (what was held and read so far is freed; the sanitiser builds check it).
template <class Make>
void ExpectRefused(const std::vector<DamagedCase>& cases, Make make)
{
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = make();
        EXPECT_TRUE(refused(c.bytes, *object, c.cause));
    }
}

} // namespace linktest
