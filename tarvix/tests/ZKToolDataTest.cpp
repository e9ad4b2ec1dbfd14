/*
 * Checks the byte layout of a tool record and of the map that holds such records, along with who
 * owns what after copies, lookups and failed loads. makeTool fills a record with known values, and
 * toolBytes spells the same record out field by field, so the stored-form tests compare two
 * separate derivations. The map tests put these records behind a version byte and a four-byte
 * count.
 */
#include "tarvix/ZKToolData.h"

#include "ArchiveBytes.h"

#include <gtest/gtest.h>

using TestBytes::Double;
using TestBytes::Hex;

namespace {

ZKToolData makeTool(quint16 number, double mass)
{
    ZKToolData tool;
    tool.m_toolNo = number;
    tool.m_mass = mass;
    tool.m_cm = Vector(1.0, 2.0, 3.0);
    tool.m_j = Vector(4.0, 5.0, 6.0);
    tool.m_transform.SetTranslation(Vector(10.0, 20.0, 30.0));
    tool.m_pToolSegment->nominalValues.Translation = Vector(0.0, 0.0, 150.0);
    return tool;
}

// A Transform with the identity rotation and the translation (10, 20, 30): the marker, version 1, rows 0-2.
QByteArray transformBytes()
{
    QByteArray b = Double(3.1415927e292) + Hex("01");
    const double rows[3][4] = { { 1, 0, 0, 10 }, { 0, 1, 0, 20 }, { 0, 0, 1, 30 } };
    for (const auto& row : rows)
        for (double v : row)
            b += Double(v);
    return b;
}

// The record's own fields around the tool link's stored form (which the engine's tests check).
QByteArray toolBytes(ZKToolData& tool, const char* numberHex, double mass)
{
    // The load and frame values are constants here, so tool must come from makeTool with those
    // fields unchanged. Number and mass are spelled by the caller and have to match the record
    // too.
    return Hex("01") + Hex(numberHex) + Double(mass) + TestBytes::StoreObject(*tool.m_pToolSegment) +
           Double(1) + Double(2) + Double(3) + Double(4) + Double(5) + Double(6) + transformBytes();
}

TEST(ZKToolData, StoredFormIsVersionNumberMassLinkLoadAndFrame)
{
    ZKToolData tool = makeTool(7, 2.5);
    // The number is two bytes, low byte first, so 7 is spelled 0700.
    const QByteArray expected = toolBytes(tool, "0700", 2.5);
    EXPECT_EQ(TestBytes::StoreObject(tool).toHex(), expected.toHex());

    ZKToolData loaded;
    ASSERT_TRUE(TestBytes::LoadObject(expected, loaded));
    EXPECT_EQ(loaded.m_toolNo, 7);
    EXPECT_EQ(loaded.m_mass, 2.5);
    EXPECT_EQ(loaded.m_j, Vector(4, 5, 6));
    EXPECT_EQ(loaded.m_transform.GetTranslation(), Vector(10, 20, 30));
    EXPECT_EQ(loaded.m_pToolSegment->nominalValues.Translation, Vector(0, 0, 150));
}

TEST(ZKToolData, OlderFormEndsAfterTheMass)
{
    ZKToolData loaded = makeTool(1, 1.0);
    // Eleven bytes: version 0, number 3, mass 4.0. LoadObject returns true only when all are
    // consumed, and reading on for a link would run past the end.
    ASSERT_TRUE(TestBytes::LoadObject(Hex("00 0300") + Double(4.0), loaded));
    EXPECT_EQ(loaded.m_toolNo, 3);
    EXPECT_EQ(loaded.m_mass, 4.0);
}

TEST(ZKToolData, CopyOwnsItsOwnLink)
{
    ZKToolData tool = makeTool(2, 1.5);
    ZKToolData copy(tool);
    // Changed after the copy was made, so a shared link would show (9, 9, 9) in the copy.
    tool.m_pToolSegment->nominalValues.Translation = Vector(9, 9, 9);
    EXPECT_NE(copy.m_pToolSegment.get(), tool.m_pToolSegment.get());
    EXPECT_EQ(copy.m_pToolSegment->nominalValues.Translation, Vector(0, 0, 150));
    EXPECT_EQ(copy.m_cm, Vector(1, 2, 3));
}

TEST(ZKToolDataMap, StoredFormListsRecordsInToolNumberOrder)
{
    ZKToolDataMap map;
    // Added as 9, then 3, so writing in insertion order would not match the expected bytes.
    map.AddToolData(makeTool(9, 3.0));
    map.AddToolData(makeTool(3, 1.0));
    ZKToolData nine = makeTool(9, 3.0);
    ZKToolData three = makeTool(3, 1.0);
    const QByteArray expected = Hex("00 02000000") + toolBytes(three, "0300", 1.0) + toolBytes(nine, "0900", 3.0);
    EXPECT_EQ(TestBytes::StoreObject(map).toHex(), expected.toHex());

    // Loading replaces what the map held; the version byte is not examined.
    ZKToolDataMap loaded;
    loaded.AddToolData(makeTool(5, 1.0));
    QByteArray anyVersion = expected;
    anyVersion[0] = char(7);
    ASSERT_TRUE(TestBytes::LoadObject(anyVersion, loaded));
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_FALSE(loaded.HasToolData(5));
    ZKToolData out;
    ASSERT_TRUE(loaded.GetToolData(9, out));
    EXPECT_EQ(out.m_mass, 3.0);
}

TEST(ZKToolDataMap, DamagedStreamLeavesTheMapAsItWas)
{
    ZKToolDataMap map;
    map.AddToolData(makeTool(4, 2.0));
    ZKToolData three = makeTool(3, 1.0);
    // Claims two records, holds one and a half.
    QByteArray bytes = Hex("00 02000000") + toolBytes(three, "0300", 1.0);
    // Skips the version byte and the count, then repeats the first 20 bytes of record 3: 11 up to
    // the end of the mass and 9 beyond. Record 3 has loaded whole by the time the second one
    // breaks off, yet it must not reach the map.
    bytes += bytes.mid(5, 20);
    EXPECT_THROW(TestBytes::LoadDamaged(bytes, map), CArchiveException);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_TRUE(map.HasToolData(4));
    // A negative count is refused too.
    EXPECT_THROW(TestBytes::LoadDamaged(Hex("00 ffffffff"), map), CArchiveException);
    EXPECT_TRUE(map.HasToolData(4));
}

TEST(ZKToolDataMap, AddReplacesByNumberAndLookupsCopyOut)
{
    ZKToolDataMap map;
    map.AddToolData(makeTool(1, 1.0));
    map.AddToolData(makeTool(1, 7.0));
    EXPECT_EQ(map.GetCount(), 1);
    ZKToolData out = makeTool(99, 0.5);
    ASSERT_TRUE(map.GetToolData(1, out));
    EXPECT_EQ(out.m_mass, 7.0);
    out.m_mass = 8.0;
    ZKToolData again;
    map.GetToolData(1, again);
    EXPECT_EQ(again.m_mass, 7.0);

    // Unknown numbers, and numbers beyond 16 bits that would alias a stored one, find nothing.
    ZKToolData untouched = makeTool(42, 0.25);
    EXPECT_FALSE(map.GetToolData(2, untouched));
    // 65537 cut to 16 bits is 1, which is stored, so narrowing before the lookup would find a
    // record.
    EXPECT_FALSE(map.GetToolData(65536 + 1, untouched));
    EXPECT_FALSE(map.GetToolData(-1, untouched));
    EXPECT_EQ(untouched.m_toolNo, 42);
    EXPECT_EQ(map.GetCount(), 1);
}

} // namespace
