/*
 * Checks unit conversion for lengths, angles, pressures and temperatures, the profiles that choose
 * a unit for each quantity, and the archive form of both. A quantity keeps its value together with
 * its unit and converts when asked for another unit, given either directly or through a profile.
 * Several expected results pin the exact conversion constants, so replacing one by a more precise
 * figure fails the test. Unit numbers are checked as plain integers as well, since they are
 * written to archives.
 */
#include "qorcore/math/QorUnits.h"

#include "MathArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QorUnits;

namespace {

TEST(QorUnits, KnownConversions)
{
    // A tol of 0 makes EXPECT_NEAR demand an exact result.
    struct Case { const char* what; double got; double expected; double tol; };
    // Some rows fit together: pi radians give 3200 mils, so one mil is 180 / 3200 = 0.05625
    // degrees.
    const Case cases[] = {
        {"in->mm", Length::Convert(1, Length::Inches, Length::Millimeters), 25.4, 0},
        {"ft->in uses the literal", Length::Convert(1, Length::Feet, Length::Inches), 1 / 0.083333333, 0},
        {"mm->m", Length::Convert(1000, Length::Millimeters, Length::Meters), 1.0, 1e-15},
        {"cm->mm", Length::Convert(2.54, Length::Centimeters, Length::Millimeters), 25.4, 1e-13},
        {"deg->rad", Angle::Convert(180, Angle::Degrees, Angle::Radians), std::acos(-1.0), 1e-15},
        {"deg->gon", Angle::Convert(90, Angle::Degrees, Angle::Gons), 100, 1e-12},
        {"mil->deg", Angle::Convert(1, Angle::Mils, Angle::Degrees), 0.05625, 1e-15},
        {"rad->mil", Angle::Convert(std::acos(-1.0), Angle::Radians, Angle::Mils), 3200, 1e-9},
        {"mmHg->psi", Pressure::Convert(760, Pressure::MMHG, Pressure::PSI), 14.7, 1e-12},
        {"inHg->mmHg", Pressure::Convert(1, Pressure::InchesOfMercury, Pressure::MMHG), 25.4, 1e-12},
        {"mbar->inH2O", Pressure::Convert(1, Pressure::Millibars, Pressure::InchesOfWater),
         0.7500616827041697 / 1.8676470588235294, 1e-14},
        {"C->F", Temperature::Convert(100, Temperature::Celsius, Temperature::Fahrenheit), 212, 0},
        {"F->C", Temperature::Convert(212, Temperature::Fahrenheit, Temperature::Celsius), 100, 0},
        {"same type untouched", Length::Convert(0.1, Length::Feet, Length::Feet), 0.1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.expected, c.tol) << c.what;
    // The foot constant is 0.083333333 and not 1 / 12, which puts the result about 4.8e-8 above
    // 12. This check pins that difference.
    EXPECT_EQ(Length::Convert(1, Length::Feet, Length::Inches), 12.000000048000000192);
}

TEST(QorUnits, DegreesMinutesSeconds)
{
    int d = 0, m = 0;
    double s = 0;
    // The fraction 0.5125 * 60 is 30.75 minutes, and 0.75 * 60 gives 45 seconds.
    Angle::GetDMS(10.5125, Angle::Degrees, d, m, s);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(m, 30);
    EXPECT_NEAR(s, 45.0, 1e-9);
    // All three parts carry the sign, so they still add up: -10 - 30 / 60 - 45 / 3600 = -10.5125.
    Angle::GetDMS(-10.5125, Angle::Degrees, d, m, s);
    EXPECT_EQ(d, -10);
    EXPECT_EQ(m, -30);
    EXPECT_NEAR(s, -45.0, 1e-9);
    // Other units are turned into degrees first: one radian is 57.29577951308232 degrees.
    Angle::GetDMS(1.0, Angle::Radians, d, m, s);
    // 0.29577951 * 60 is 17.74677 minutes, and the remaining 0.74677 of a minute is 44.806
    // seconds.
    EXPECT_EQ(d, 57);
    EXPECT_EQ(m, 17);
    EXPECT_NEAR(s, 44.80624709635, 1e-9);
}

TEST(QorUnits, ValuesAndProfiles)
{
    const StaticProfile metric(Length::Millimeters, Angle::Degrees, Pressure::Millibars, Temperature::Celsius);
    // Read through the base class, the profile must still give the units it was built with and not
    // the base's own answers.
    const Profile& asBase = metric;
    EXPECT_EQ(asBase.GetLengthUnits(), 3);
    EXPECT_EQ(asBase.GetAngleUnits(), 0);
    EXPECT_EQ(asBase.GetPressureUnits(), 4);
    EXPECT_EQ(asBase.GetTemperatureUnits(), 0);

    const StaticProfile defaults;
    EXPECT_EQ(defaults.GetLengthUnits(), Length::Inches);
    EXPECT_EQ(defaults.GetPressureUnits(), Pressure::PSI);
    EXPECT_EQ(defaults.GetTemperatureUnits(), Temperature::Fahrenheit);
    // The base class answers with its own default for pressure, which differs from the PSI of a
    // default StaticProfile.
    const Profile plain;
    EXPECT_EQ(plain.GetPressureUnits(), Pressure::MMHG);

    // The profile only supplies the unit at construction. Asking with another profile converts the
    // answer: 25.4 mm is read as 1 inch.
    Length length(25.4, metric);
    EXPECT_EQ(length.GetUnits(), Length::Millimeters);
    EXPECT_EQ(length.GetValue(Length::Millimeters), 25.4);
    EXPECT_NEAR(length.GetValue(defaults), 1.0, 1e-15);
    EXPECT_NEAR(Length::Convert(2.0, defaults, metric), 50.8, 1e-13);
    // Setting a value through a profile replaces the unit too; the 32 is not converted to
    // millimeters.
    length.SetValue(32.0, defaults);
    EXPECT_EQ(length.GetUnits(), Length::Inches);

    Temperature t(20.0, metric);
    // 20 * 1.8 + 32 = 68.
    EXPECT_EQ(t.GetValue(defaults), 68.0);

    const std::unique_ptr<UnitsBase> copy = Pressure(760, Pressure::MMHG).MakeCopy();
    // The copy arrives as a base pointer, so its class has to be confirmed before the static_cast.
    ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(Pressure)));
    EXPECT_NEAR(static_cast<const Pressure&>(*copy).GetValue(Pressure::PSI), 14.7, 1e-12);
}

TEST(QorUnits, StoredForms)
{
    const Length length(25.4, Length::Millimeters);
    // Two header bytes, an 8-byte double and one byte for the unit make 11 bytes; 03 is
    // millimeters.
    const QByteArray lengthBytes = MathBytes::Hex("0000") + MathBytes::Double(25.4) + MathBytes::Hex("03");
    EXPECT_EQ(lengthBytes.size(), 11);
    // Serialize handles reading as well as storing and is not const, hence the cast. The object is
    // really const, so the storing branch must not write to it.
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { const_cast<Length&>(length).Serialize(ar); }), lengthBytes);

    Length readLength;
    // The header differs from the one written above, and the record must load all the same. The
    // unit byte 04 means feet.
    EXPECT_TRUE(MathBytes::Load(MathBytes::Hex("0700") + MathBytes::Double(2.5) + MathBytes::Hex("04"),
                                [&](CArchive& ar) { readLength.Serialize(ar); }));
    EXPECT_EQ(readLength.GetUnits(), Length::Feet);
    EXPECT_EQ(readLength.GetValue(Length::Feet), 2.5);

    StaticProfile metric(Length::Millimeters, Angle::Gons, Pressure::Millibars, Temperature::Celsius);
    // After the leading byte come one byte each for length 3, angle 2, pressure 4 and temperature
    // 0.
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { metric.Serialize(ar); }), MathBytes::Hex("0003020400"));
    StaticProfile read;
    EXPECT_TRUE(MathBytes::Load(MathBytes::Hex("0003020400"), [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_EQ(read.GetAngleUnits(), Angle::Gons);
    EXPECT_EQ(read.GetTemperatureUnits(), Temperature::Celsius);

    // Written as an object, the class name travels and the right class comes back.
    const QByteArray tagged = MathBytes::Store([&](CArchive& ar) { ar.WriteObject(&length); });
    // ReadOwned hands over a new object, which the unique_ptr then owns.
    std::unique_ptr<UnitsBase> back;
    EXPECT_TRUE(MathBytes::Load(tagged, [&](CArchive& ar) { back = ar.ReadOwned<UnitsBase>(); }));
    ASSERT_TRUE(back && back->IsKindOf(RUNTIME_CLASS(Length)));
    EXPECT_EQ(static_cast<Length&>(*back).GetValue(Length::Millimeters), 25.4);
}

} // namespace
