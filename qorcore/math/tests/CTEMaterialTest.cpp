// Thermal-expansion materials: the scale factor, the stored forms against bytes worked out by hand, the list's
// name rules and the material file.
#include "qorcore/math/CTEMaterial.h"
#include "qorcore/math/CTEMaterialList.h"

#include "MathArchiveBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using MathBytes::Hex;

// "CTEMaterial" as a new class of schema 1 in the object stream.
const char* kMaterialClassTag = "ffff" "0100" "0b00" "435445" "4d6174657269616c";
// CTEMaterial("Steel", 0.5) and CTEMaterial("Al", 2.0).
const char* kSteel = "00000000" "fffeff05" "5300740065006500" "6c00" "000000000000e03f";
// The name is held as UTF-16 with the low byte first, after a length byte of 02 that counts
// characters, not bytes. The double follows, also low byte first.
const char* kAl = "00000000" "fffeff02" "41006c00" "0000000000000040";

// Steel is at index 0 and Al at index 1, which the tests below rely on. One material is built from
// a QString and the other from a wide literal, so both constructors are used. EXPECT is used
// because ASSERT needs a function that returns void.
CTEMaterialList TwoMaterials()
{
    CTEMaterialList list;
    EXPECT_TRUE(list.AddMaterial(CTEMaterial(QStringLiteral("Steel"), 0.5)));
    EXPECT_TRUE(list.AddMaterial(CTEMaterial(L"Al", 2.0)));
    return list;
}

// A rise of 10 degrees F at 6.5e-6 gives 1 + 10 * 6.5e-6 = 1.000065. The same 10 degrees in
// Celsius count as 18, giving 1.000117. For a fall, 1 - 0.000065 would differ from 1 / 1.000065 by
// about 4e-9, far more than the tolerance of 1e-15, so the test tells the two formulas apart.
TEST(CTEMaterial, ScaleFactor)
{
    struct Case
    {
        double from, to, cte;
        bool fahrenheit;
        double expected;
    };
    const Case cases[] = {
        {68, 78, 6.5e-6, true, 1.000065},             // a rise multiplies
        {78, 68, 6.5e-6, true, 1.0 / 1.000065},       // a fall divides, so the two undo each other
        {20, 30, 6.5e-6, false, 1.0 + 18 * 6.5e-6},   // a Celsius difference counts 1.8 times
        {30, 20, 6.5e-6, false, 1.0 / (1.0 + 18 * 6.5e-6)},
        {50, 50, 6.5e-6, true, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CTEMaterial::CalculateScaleFactor(c.from, c.to, c.cte, c.fahrenheit), c.expected, 1e-15)
            << c.from << " -> " << c.to << (c.fahrenheit ? " F" : " C");
}

TEST(CTEMaterial, StoredFormAndCopies)
{
    // An unnamed material starts with the coefficient 1, not 0.
    const CTEMaterial blank;
    EXPECT_TRUE(blank.GetName().isEmpty());
    EXPECT_EQ(blank.GetCTE(), 1.0);

    CTEMaterial steel(QStringLiteral("Steel"), 0.5);
    // Serialize called directly writes the material alone; the class tag appears when the list
    // stores it as an object.
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { steel.Serialize(ar); }), Hex(kSteel));

    CTEMaterial read;
    EXPECT_TRUE(MathBytes::Load(Hex(kAl), [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_EQ(read.GetName(), QStringLiteral("Al"));
    EXPECT_EQ(read.GetCTE(), 2.0);

    // The copy first takes over Al and is then assigned Steel, so the assignment has to replace
    // both the name and the coefficient.
    CTEMaterial copy(read);
    copy = steel;
    EXPECT_EQ(copy.GetName(), QStringLiteral("Steel"));
    EXPECT_EQ(copy.GetCTE(), 0.5);
}

// The list writes its count and then each material as an object. The first one brings the full
// class tag; the second has the bytes 01 80, that is 0x8001 with the low byte first, where the
// high bit marks a class reference and the rest is the map index 1.
TEST(CTEMaterialList, StoredFormWithClassTags)
{
    CTEMaterialList list = TwoMaterials();
    // The second material refers back to the class of the first (map index 1).
    const QByteArray expected = Hex("00000000" "0200") + Hex(kMaterialClassTag) + Hex(kSteel) + Hex("0180") + Hex(kAl);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { list.Serialize(ar); }).toHex(), expected.toHex());

    // Loading replaces what the list held.
    CTEMaterialList read;
    // The default entry is put in first, so a load that appended would leave three materials
    // instead of two.
    read.InitToDefaultMaterials();
    EXPECT_TRUE(MathBytes::Load(expected, [&](CArchive& ar) { read.Serialize(ar); }));
    ASSERT_EQ(read.GetSize(), 2u);
    EXPECT_EQ(read[0].GetName(), QStringLiteral("Steel"));
    EXPECT_EQ(read[1].GetCTE(), 2.0);

    // A material stored under another schema is refused.
    QByteArray otherSchema = expected;
    // Six bytes precede the class tag and its ffff marker takes two more, so byte 8 is the low
    // byte of the schema, which goes from 1 to 0.
    otherSchema[8] = 0;
    CTEMaterialList refused;
    EXPECT_THROW(MathBytes::LoadDamaged(otherSchema, [&](CArchive& ar) { refused.Serialize(ar); }), CArchiveException);
}

// The source is changed and then destroyed before the copies are read. A copy that shared its
// materials would show the new name or reach freed memory.
TEST(CTEMaterialList, CopiesAreDeep)
{
    auto source = std::make_unique<CTEMaterialList>(TwoMaterials());
    CTEMaterialList copy(*source);
    CTEMaterialList assigned;
    // The target holds an entry already, so assignment must drop it and not add to it.
    assigned.InitToDefaultMaterials();
    assigned = *source;
    source->Get(0).SetName(QStringLiteral("Changed"));
    source.reset();
    for (const CTEMaterialList* list : {&copy, &assigned}) {
        ASSERT_EQ(list->GetSize(), 2u);
        EXPECT_EQ(list->Get(0).GetName(), QStringLiteral("Steel"));
        EXPECT_EQ(list->Get(1).GetName(), QStringLiteral("Al"));
    }
}

TEST(CTEMaterialList, NamesAreUniqueIgnoringBlanksAndCase)
{
    CTEMaterialList list = TwoMaterials();
    // With blanks removed and case ignored, this name equals Steel. The add is refused as a whole:
    // the stored coefficient stays 0.5 and does not become 9.
    EXPECT_FALSE(list.AddMaterial(CTEMaterial(QStringLiteral(" s TEEL "), 9.0)));
    EXPECT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0].GetCTE(), 0.5);

    // 99 is no valid position, so the 1 found afterwards must have been written by the search. A
    // failed search leaves the index as it was, so callers must go by the return value.
    size_t index = 99;
    EXPECT_TRUE(list.FindMaterial(QStringLiteral("A L"), index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(list.FindMaterial(QStringLiteral("Brass"), index));
    EXPECT_EQ(index, 1u);

    // Removing past the end returns false, whereas Get past the end throws.
    EXPECT_FALSE(list.RemoveMaterial(2));
    EXPECT_TRUE(list.RemoveMaterial(0));
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0].GetName(), QStringLiteral("Al"));
    EXPECT_THROW(list.Get(1), CInvalidArgException);

    // The default list is one placeholder entry, not an empty list.
    list.InitToDefaultMaterials();
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0].GetName(), QStringLiteral("No Materials Loaded"));
    EXPECT_EQ(list[0].GetCTE(), 1.0);
}

TEST(CTEMaterialFile, SavedBytesBesideTheCallersFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CTEMaterialList list;
    list.AddMaterial(CTEMaterial(QStringLiteral("Steel"), 0.5));
    list.AddMaterial(CTEMaterial(QStringLiteral("Al, 6061"), 2.0));
    // Only the folder of the path counts.
    ASSERT_TRUE(list.SaveMaterialsToFile(dir.path() + QStringLiteral("/whatever.cal")));
    // The whole file is compared, which fixes the header, the CRLF after the last row as well, the
    // quotes around a name that contains a comma, and the number format of one digit plus 16
    // decimals.
    EXPECT_EQ(TestFiles::ReadAll(dir.filePath(QStringLiteral("CTEMaterialList.csv"))),
              QByteArray("Material Name,Coefficient of Thermal Expansion (CTE) 1/degF\r\n"
                         "Steel,5.0000000000000000E-01\r\n"
                         "\"Al, 6061\",2.0000000000000000E+00\r\n"));
    EXPECT_EQ(list.GetMaterialsFilePath(QStringLiteral("/a/b/c.txt")), QStringLiteral("/a/b/CTEMaterialList.csv"));
    // A path without a folder gives the bare file name, which is relative to the current
    // directory.
    EXPECT_EQ(list.GetMaterialsFilePath(QStringLiteral("c.txt")), QStringLiteral("CTEMaterialList.csv"));
}

TEST(CTEMaterialFile, SaveAndLoadKeepEveryDigitAndCharacter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/");
    CTEMaterialList list;
    // These entries are hard to carry through text: quotes and a comma inside names, a third that
    // has no finite decimal form, and the double next to 6.5e-6. Seventeen significant digits are
    // enough to bring any finite double back unchanged, so the values are compared below with
    // EXPECT_EQ and no tolerance.
    list.AddMaterial(CTEMaterial(QStringLiteral("Invar \"36\""), 1.0 / 3.0 * 1e-6));
    list.AddMaterial(CTEMaterial(QStringLiteral("Messing \u00b5"), -1.2345678901234567e-5));
    list.AddMaterial(CTEMaterial(QStringLiteral("Carbon, fibre"), std::nextafter(6.5e-6, 1.0)));
    ASSERT_TRUE(list.SaveMaterialsToFile(path));
    // Everything here fits the 8-bit code page: one byte for the micro sign.
    EXPECT_TRUE(TestFiles::ReadAll(path + list.GetMaterialsFileName()).contains("Messing \xb5,"));

    CTEMaterialList read;
    ASSERT_TRUE(read.LoadMaterialsFromFile(path));
    ASSERT_EQ(read.GetSize(), list.GetSize());
    for (size_t i = 0; i < list.GetSize(); ++i) {
        EXPECT_EQ(read[i].GetName(), list[i].GetName());
        EXPECT_EQ(read[i].GetCTE(), list[i].GetCTE());
    }

    // A name beyond the code page is not altered: the file then goes out as UTF-8.
    list.AddMaterial(CTEMaterial(QStringLiteral("\u03a9-Legierung"), 2.0));
    ASSERT_TRUE(list.SaveMaterialsToFile(path));
    // The list read into still holds three materials from the first load, so a size of 4 shows
    // replacement.
    ASSERT_TRUE(read.LoadMaterialsFromFile(path));
    ASSERT_EQ(read.GetSize(), 4u);
    // The loader must tell the two encodings apart: the micro sign is the single byte b5 in the
    // first file and c2 b5 in UTF-8.
    EXPECT_EQ(read[1].GetName(), QStringLiteral("Messing \u00b5"));
    EXPECT_EQ(read[3].GetName(), QStringLiteral("\u03a9-Legierung"));
}

TEST(CTEMaterialFile, LoadTakesOnlyRowsOfANameAndANonZeroCoefficient)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("CTEMaterialList.csv")),
             "Material Name,Coefficient of Thermal Expansion (CTE) 1/degF\r\n"
             "Steel,6.5E-06\n"                    // a bare LF ends a row too
             "Three,1.0,2.0\r\n"
             "Zero,0.0\r\n"
             "Words,about six\r\n"
             "NotFinite,nan\r\n"
             "\r\n"
             "Brass, 1.04E-05 trailing\r\n"       // a leading number is read as the C library reads it
             "NoEnd,-2.5"));
    CTEMaterialList list;
    list.InitToDefaultMaterials();
    // Of the eight filled rows below the header three remain, in file order. A third column, a
    // zero, plain words and nan each drop their row without failing the load, and the last row
    // counts although no line end follows it.
    ASSERT_TRUE(list.LoadMaterialsFromFile(dir.filePath(QStringLiteral("x"))));
    ASSERT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list[0].GetName(), QStringLiteral("Steel"));
    EXPECT_EQ(list[0].GetCTE(), 6.5e-6);
    EXPECT_EQ(list[1].GetName(), QStringLiteral("Brass"));
    EXPECT_EQ(list[1].GetCTE(), 1.04e-5);
    EXPECT_EQ(list[2].GetName(), QStringLiteral("NoEnd"));
    EXPECT_EQ(list[2].GetCTE(), -2.5);
}

TEST(CTEMaterialFile, FailuresLeaveTheListAndTheFileAsTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/");
    CTEMaterialList list = TwoMaterials();

    // No file, and a file whose only data row has the coefficient 0.
    EXPECT_FALSE(list.LoadMaterialsFromFile(path));
    ASSERT_TRUE(TestFiles::WriteAll(path + list.GetMaterialsFileName(),
             "Material Name,Coefficient of Thermal Expansion (CTE) 1/degF\r\nZero,0.0000000000000000E+00\r\n"));
    // A file without one usable row counts as a failure, and the two materials already held must
    // survive it.
    EXPECT_FALSE(list.LoadMaterialsFromFile(path));
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0].GetName(), QStringLiteral("Steel"));

    // A folder that does not exist, and a name that could not be read back as one row.
    EXPECT_FALSE(list.SaveMaterialsToFile(path + QStringLiteral("missing/")));
    // The bytes are the zero row written above. One name with a line break blocks the entire save,
    // even though Steel and Al could be written, and the existing file must not be touched.
    const QByteArray before = TestFiles::ReadAll(path + list.GetMaterialsFileName());
    list.AddMaterial(CTEMaterial(QStringLiteral("Two\nLines"), 3.0));
    EXPECT_FALSE(list.SaveMaterialsToFile(path));
    EXPECT_EQ(TestFiles::ReadAll(path + list.GetMaterialsFileName()), before);
}

} // namespace
