/*
 * Checks the number of digits kept for each of five kinds of quantity, their lookup by kind, and
 * their archive form. Setters change one kind at a time and RestoreDefaults resets them together.
 * Reading depends on the version byte: older records lack the weight digits, so the object being
 * read into supplies them.
 */
#include "qorcore/math/SignificantDigits.h"

#include "MathArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(SignificantDigits, DefaultsAndLookupByKind)
{
    SignificantDigits d;
    EXPECT_EQ(d.L(), 4);
    EXPECT_EQ(d.A(), 4);
    EXPECT_EQ(d.S(), 6);
    EXPECT_EQ(d.U(), 6);
    EXPECT_EQ(d.W(), 3);
    d.SetLengthDigits(1);
    d.SetAngleDigits(2);
    d.SetScaleDigits(3);
    d.SetUnitVecDigits(5);
    d.SetWeightDigits(7);
    // Five different values, so that two kinds swapped in the lookup would show. The loop tries
    // both the integer and the enum form of the call.
    const int expected[] = {1, 2, 3, 5, 7};
    for (int kind = 0; kind < 5; ++kind) {
        EXPECT_EQ(d.GetDigits(kind), expected[kind]);
        EXPECT_EQ(d.GetDigits(SignificantDigits::DigitTypes(kind)), expected[kind]);
    }
    EXPECT_EQ(d.GetDigits(9), 1);   // unknown kinds answer the length digits
    EXPECT_EQ(d.GetDigits(-1), 1);

    SignificantDigits copy(d);
    EXPECT_TRUE(copy == d);
    copy.SetWeightDigits(8);
    EXPECT_TRUE(copy != d);
    d.RestoreDefaults();
    EXPECT_TRUE(d == SignificantDigits());
}

TEST(SignificantDigits, StoredFormAndVersionZero)
{
    SignificantDigits d;
    d.SetWeightDigits(2);
    // A version byte followed by five 4-byte integers, low byte first, in the order length, angle,
    // scale, unit vector, weight.
    const QByteArray expected = MathBytes::Hex("01"
                                               "04000000" "04000000" "06000000" "06000000"
                                               "02000000");
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { d.Serialize(ar); }), expected);

    // A version-0 record has no weight digits: the object keeps its own.
    SignificantDigits old;
    // A value other than the default 3, so that a reset to the default during loading would be
    // noticed.
    old.SetWeightDigits(5);
    EXPECT_TRUE(MathBytes::Load(MathBytes::Hex("00" "01000000" "02000000" "03000000" "09000000"),
                                [&](CArchive& ar) { old.Serialize(ar); }));
    EXPECT_EQ(old.L(), 1);
    EXPECT_EQ(old.A(), 2);
    EXPECT_EQ(old.S(), 3);
    EXPECT_EQ(old.U(), 9);
    EXPECT_EQ(old.W(), 5);

    SignificantDigits read;
    EXPECT_TRUE(MathBytes::Load(expected, [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_TRUE(read == d);
}

} // namespace
