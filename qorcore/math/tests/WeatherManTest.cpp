/*
 * Checks a set of temperature, pressure and humidity readings in which each value counts only
 * while its own valid flag is set. The tests set some of the readings, then look at the getters,
 * the joined summary line and the stored bytes. The flags must survive storing and copying, since
 * an unset reading is stored as a plain 0.
 */
#include "qorcore/math/WeatherMan.h"

#include "MathArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(WeatherMan, ReadingsAreGivenOnlyWhenValid)
{
    WeatherMan w;
    EXPECT_FALSE(w.AnyValid());
    double value = -1;
    EXPECT_FALSE(w.GetTemperature(value));
    EXPECT_FALSE(w.GetPressure(value));
    EXPECT_FALSE(w.GetHumidity(value));
    // A refused getter leaves its output alone, so the -1 is still there after three calls.
    EXPECT_EQ(value, -1);

    w.SetPressure(29.5f);
    EXPECT_TRUE(w.ValidPressure());
    EXPECT_FALSE(w.ValidTemperature());
    ASSERT_TRUE(w.GetPressure(value));
    // 29.5 is exact in a float, so widening it to double allows an exact comparison.
    EXPECT_EQ(value, 29.5);
    w.SetPressureValid(false);
    EXPECT_FALSE(w.GetPressure(value));
    // Makes one reading valid first, so that clearing them all has something to do.
    w.SetHumidity(45.0f);
    w.InvalidateAll();
    EXPECT_FALSE(w.AnyValid());
}

TEST(WeatherMan, EnglishSummaryJoinsValidReadings)
{
    WeatherMan w;
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(w.GetSummaryEnglish(text));
    EXPECT_EQ(text, QStringLiteral("untouched"));

    w.SetTemperature(68.0f);
    w.SetHumidity(45.0f);
    ASSERT_TRUE(w.GetSummaryEnglish(text));
    // The missing pressure leaves no empty field or doubled comma behind.
    EXPECT_EQ(text, QStringLiteral("68.00 F,45.0 %RH"));

    w.SetPressure(29.92f);
    ASSERT_TRUE(w.GetSummaryEnglish(text));
    EXPECT_EQ(text, QStringLiteral("68.00 F,29.92 in Hg,45.0 %RH"));

    EXPECT_FALSE(w.GetSummaryMetric(text));
    EXPECT_EQ(text, QStringLiteral("68.00 F,29.92 in Hg,45.0 %RH"));
}

TEST(WeatherMan, StoredForm)
{
    WeatherMan w;
    w.SetTemperature(68.0f);   // 0x42880000
    w.SetHumidity(45.0f);      // 0x42340000
    w.SetTimeStamp(CTime(0x0000000012345678LL));
    // Version byte, three little-endian floats, the time in 64 bits, then the flags: 5 is 1 + 4,
    // temperature and humidity, with the bit for pressure clear.
    const QByteArray expected = MathBytes::Hex("00"
                                               "00008842" "00000000" "00003442"
                                               "7856341200000000"
                                               "05");
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { w.Serialize(ar); }), expected);

    WeatherMan read;
    EXPECT_TRUE(MathBytes::Load(expected, [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_EQ(read.GetTimeStamp().GetTime(), 0x12345678LL);
    QString a, b;
    read.GetSummaryEnglish(a);
    w.GetSummaryEnglish(b);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(read.ValidPressure());

    WeatherMan copy;
    copy = read;
    EXPECT_EQ(copy.GetTimeStamp().GetTime(), 0x12345678LL);
    // AnyValid returns the flag bits themselves, not just 0 or 1.
    EXPECT_EQ(copy.AnyValid(), 5);
}

} // namespace
