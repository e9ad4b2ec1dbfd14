#pragma once
// Byte fixtures of the query, geometry, machine and self-test message tests, written out by hand.
#include "ArchiveBytes.h"
#include "LinkTestUtil.h"

#include <QByteArray>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace querytest {

using linktest::hex;
using linktest::ustr;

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

// An empty string in the Unicode form.
inline QByteArray emptyText()
{
    return hex("ff fe ff 00");
}

// The tag that introduces the first object of a class in a stream (schema 0).
inline QByteArray newClass(const char* name)
{
    const auto n = char(std::strlen(name));
    return hex("ffff 0000") + QByteArray(1, n) + hex("00") + QByteArray(name);
}

// Reads bytes that must be refused: true when the read ended in the archive exception of that cause.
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

} // namespace querytest
