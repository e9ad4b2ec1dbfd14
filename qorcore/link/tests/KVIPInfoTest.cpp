// The host's information packet: its stored form against bytes worked out by hand, the older versions it still
// reads, deep copies and the unit conversions.
#include "ArchiveBytes.h"
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPInfo.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

using namespace linktest;

namespace {

// Significant digits at their defaults: version 1, then length, angle, scale, unit-vector and weight digits.
const char* kDefaultDigits = "01 04000000 04000000 06000000 06000000 03000000";
// An empty material list: its 32-bit version 0 and a count of 0.
const char* kNoMaterials = "00000000 0000";

TEST(KVIPInfo, StoredFormAtVersion4)
{
    // An untouched object pins the defaults: version 4, first setting 0, second setting 1, default
    // digits and no materials.
    KVIPInfo info;
    EXPECT_EQ(TestBytes::StoreObject(info).toHex(),
              (hex("04000000 00000000 01000000") + hex(kDefaultDigits) + hex(kNoMaterials)).toHex());

    info.m_firstSetting = 7;
    // A negative value shows the signed 32-bit form: -2 is stored as fe ff ff ff.
    info.m_secondSetting = -2;
    info.m_digits.SetLengthDigits(3);
    info.m_materials.AddMaterial(CTEMaterial(QStringLiteral("Al"), 2.0));
    // The material is stored as an object: new-class tag ff ff, schema 1, name length 11, the
    // name, then its own 32-bit version 0, its text and the double 2.0.
    const QByteArray expected = hex("04000000 07000000 feffffff")
                                + hex("01 03000000 04000000 06000000 06000000 03000000") + hex("00000000 0100")
                                + hex("ffff 0100 0b00") + ascii("CTEMaterial") + hex("00000000")
                                + ustr(QStringLiteral("Al")) + hex("0000000000000040");
    EXPECT_EQ(TestBytes::StoreObject(info).toHex(), expected.toHex());

    KVIPInfo back;
    // Loads the bytes written by hand, not those just stored, so an error made alike in writing
    // and reading cannot cancel itself out.
    EXPECT_TRUE(TestBytes::LoadObject(expected, back));
    EXPECT_EQ(back.m_firstSetting, 7);
    EXPECT_EQ(back.m_secondSetting, -2);
    EXPECT_EQ(back.m_digits.L(), 3);
    ASSERT_EQ(back.m_materials.GetSize(), 1u);
    EXPECT_EQ(back.m_materials[0].GetName(), QStringLiteral("Al"));
    EXPECT_EQ(back.m_materials[0].GetCTE(), 2.0);
}

TEST(KVIPInfo, TravelsAsClassOfSchema1)
{
    KVIPInfo info;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        ar.WriteObject(&info);
        // The archive is closed before the bytes are looked at, so that nothing is left in its
        // buffer.
        ar.Close();
    }
    // The tag takes 2 + 2 + 2 + 8 = 14 bytes. Its schema 1 is separate from the version 4 that the
    // object writes in its own data.
    EXPECT_EQ(bytes.left(14).toHex(), (hex("ffff 0100 0800") + ascii("KVIPInfo")).toHex());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    std::unique_ptr<KVIPInfo> back = ar.ReadOwned<KVIPInfo>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_secondSetting, 1);
}

TEST(KVIPInfo, OlderVersions)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int first, second, length, angle;
    };
    // Fields a version lacks fall back to 0 for the first setting, 1 for the second and 4 for the
    // digits. One digit count serves both length and angle, so a stored 2 gives 2 and 2. In
    // version 3 the count comes before the second setting: 5, 7, 9 means first 5, digits 7, second
    // 9.
    const Case cases[] = {
        { "version 0: the list alone", hex("00000000") + hex(kNoMaterials), 0, 1, 4, 4 },
        { "version 1: the first setting", hex("01000000 05000000") + hex(kNoMaterials), 5, 1, 4, 4 },
        { "version 2: one digit count", hex("02000000 05000000 02000000") + hex(kNoMaterials), 5, 1, 2, 2 },
        { "version 3: the second setting", hex("03000000 05000000 07000000 09000000") + hex(kNoMaterials), 5, 9, 7, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVIPInfo info;
        info.m_firstSetting = 99; // loading sets both settings, whatever the version
        info.m_secondSetting = 99;
        // Fills the list beforehand, so the size of 0 below proves that loading replaces the
        // materials and does not add to them.
        info.m_materials.InitToDefaultMaterials();
        EXPECT_TRUE(TestBytes::LoadObject(c.bytes, info));
        EXPECT_EQ(info.m_firstSetting, c.first);
        EXPECT_EQ(info.m_secondSetting, c.second);
        EXPECT_EQ(info.m_digits.L(), c.length);
        EXPECT_EQ(info.m_digits.A(), c.angle);
        EXPECT_EQ(info.m_digits.S(), 6); // the other kinds keep their defaults
        EXPECT_EQ(info.m_digits.W(), 3);
        EXPECT_EQ(info.m_materials.GetSize(), 0u);
    }
}

TEST(KVIPInfo, CopiesOutliveTheSource)
{
    auto source = std::make_unique<KVIPInfo>();
    source->m_firstSetting = 3;
    source->m_secondSetting = 4;
    source->m_digits.SetWeightDigits(8);
    source->m_materials.AddMaterial(CTEMaterial(QStringLiteral("Steel"), 6.5e-6));
    KVIPInfo copy(*source);
    KVIPInfo assigned;
    assigned = *source;
    // The source is gone before the checks, so a copy that still shared its material objects would
    // be left with dangling ones.
    source.reset();
    for (const KVIPInfo* info : { &copy, &assigned }) {
        EXPECT_EQ(info->m_firstSetting, 3);
        EXPECT_EQ(info->m_secondSetting, 4);
        EXPECT_EQ(info->m_digits.W(), 8);
        ASSERT_EQ(info->m_materials.GetSize(), 1u);
        EXPECT_EQ(info->m_materials[0].GetName(), QStringLiteral("Steel"));
    }
}

TEST(KVIPInfo, UnitConversions)
{
    struct Case
    {
        int type;
        double toMeters, fromMeters;
        const char* label;
    };
    // The feet and inch factors to metres are the reciprocals of the rounded factors from metres:
    // 1 / 3.280839895 gives 0.3048000000012192, not the exact 0.3048. Types 0 and 6 lie outside
    // the named units and convert by 1.0 with an empty label.
    const Case cases[] = {
        { 0, 1.0, 1.0, "" },
        { KVIPInfo::Meters, 1.0, 1.0, "m" },
        { KVIPInfo::Centimeters, 0.01, 100.0, "cm" },
        { KVIPInfo::Millimeters, 0.001, 1000.0, "mm" },
        { KVIPInfo::Feet, 0.3048000000012192, 3.280839895, "ft" },
        { KVIPInfo::Inches, 0.0254000000001016, 39.37007874, "in" },
        { 6, 1.0, 1.0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The comparison is exact, so the conversion must multiply by this very factor. Dividing
        // by the opposite one could differ in the last bit.
        EXPECT_EQ(KVIPInfo::ConvertLengthToMeters(c.type, 2.5), 2.5 * c.toMeters);
        EXPECT_EQ(KVIPInfo::ConvertLengthFromMeters(c.type, 2.5), 2.5 * c.fromMeters);
        EXPECT_EQ(KVIPInfo::GetUnitsLabel(c.type), QString::fromLatin1(c.label));
    }
    // 20 x 1.8 + 32 = 68. The scales meet at -40, and (212 - 32) / 1.8 = 100. Rounding is allowed
    // for here, unlike with the lengths.
    EXPECT_DOUBLE_EQ(KVIPInfo::ConvertTempToDegsF(20.0), 68.0);
    EXPECT_DOUBLE_EQ(KVIPInfo::ConvertTempToDegsF(-40.0), -40.0);
    EXPECT_DOUBLE_EQ(KVIPInfo::ConvertTempToDegsC(212.0), 100.0);
    EXPECT_DOUBLE_EQ(KVIPInfo::ConvertTempToDegsC(KVIPInfo::ConvertTempToDegsF(21.5)), 21.5);
}

} // namespace
