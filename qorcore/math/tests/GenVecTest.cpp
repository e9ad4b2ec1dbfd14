/*
 * Pins down the behaviour of the plain numeric containers: arrays with chosen index bounds, double
 * vectors, matrices and float vectors. Stored forms are compared byte for byte, because the layout
 * is a contract with data already written. Saving and loading share one Serialize, which a lambda
 * hands to the MathBytes helpers together with an archive. Loads of damaged bytes must throw and
 * leave the target as it was.
 */
#include "qorcore/math/GenFloatVec.h"
#include "qorcore/math/GenMat.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/IndexRangedArrays.h"

#include "MathArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

GenVec Make(std::initializer_list<double> values)
{
    // The loop below writes each element, so the result does not depend on what the second
    // argument does to the fresh storage.
    GenVec v(int(values.size()), 0);
    int i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

// Hand-spelled little-endian doubles.
const char* const kOne = "000000000000f03f";
const char* const kTwo = "0000000000000040";
const char* const kThree = "0000000000000840";

} // namespace

TEST(IndexRangedArraysTest, VectorAndMatrixLayout)
{
    double* v = doublevector(0, 4);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 5; ++i)
        v[i] = i;
    v[-1] = -1; // the spare element before the low index
    free_doublevector(v, 0, 4);

    // Both bounds are inclusive, so 1 to 3 holds three elements, and the free call must be given
    // the same bounds as the allocation.
    double* oneBased = doublevector(1, 3);
    ASSERT_NE(oneBased, nullptr);
    oneBased[1] = oneBased[3] = 7;
    free_doublevector(oneBased, 1, 3);

    double** m = matrix(0, 2, 0, 3);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = 10 * i + j;
    EXPECT_EQ(m[1], m[0] + 4);
    // Index 2 * 4 + 3 = 11 reaches m[2][3] from the start of row 0, and that element was filled
    // with 10 * 2 + 3 = 23.
    EXPECT_EQ(m[0][2 * 4 + 3], 23.0) << "one contiguous block, row after row";
    free_matrix(m, 0, 2, 0, 3);

    double** shifted = matrix(1, 2, 1, 2);
    ASSERT_NE(shifted, nullptr);
    shifted[1][1] = 1;
    shifted[2][2] = 4;
    EXPECT_EQ(shifted[2], shifted[1] + 2);
    free_matrix(shifted, 1, 2, 1, 2);
}

TEST(GenVecTest, StoredFormIsVersionSizeAndValues)
{
    const GenVec v = Make({ 1, 2, 3 });
    // Serialize also loads, so it is not const; the cast is needed to store from a const vector.
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { const_cast<GenVec&>(v).Serialize(ar); });
    EXPECT_EQ(bytes.toHex(), QByteArray("0003000000") + kOne + kTwo + kThree);
    // One version byte, a four-byte count and three eight-byte doubles: 1 + 4 + 24 = 29.
    EXPECT_EQ(bytes.size(), 29);

    // Any version byte reads like version 0.
    QByteArray other = bytes;
    other[0] = 9;
    GenVec loaded = Make({ 5 });
    EXPECT_TRUE(MathBytes::Load(other, [&](CArchive& ar) { loaded.Serialize(ar); }));
    EXPECT_EQ(loaded, v);
}

TEST(GenVecTest, LoadRefusesNegativeOrOversizedCountsAndKeepsTheVector)
{
    // The counts are -1, 2147483647, and a believable 2 with too few bytes behind it for two
    // doubles. The last one shows that the count must be checked against what the stream still
    // holds, not just against its sign.
    for (const char* hex : { "00ffffffff", "00ffffff7f", "000200000000000000000000f03f" }) {
        GenVec v = Make({ 4, 5 });
        EXPECT_THROW(MathBytes::LoadDamaged(MathBytes::Hex(hex), [&](CArchive& ar) { v.Serialize(ar); }),
                     CArchiveException)
            << hex;
        EXPECT_EQ(v, Make({ 4, 5 })) << hex;
    }
}

TEST(GenVecTest, SizingKeepsOrZeroesValues)
{
    GenVec v = Make({ 1, 2, 3, 4, 5 });
    v.SetSize(5, 0);
    EXPECT_EQ(v, Make({ 1, 2, 3, 4, 5 }));
    v.SetSize(6, 0);
    EXPECT_EQ(v.GetSize(), 6);
    // The added element v[5] is deliberately not checked: with flag 0 only the old values are
    // promised.
    EXPECT_EQ(v[4], 5.0) << "a new size keeps the values up to the new size";
    v.SetSize(2, 0);
    EXPECT_EQ(v, Make({ 1, 2 }));
    // Flag 1 zeroes the values even though the size stays 2, so an unchanged size must not return
    // early in that mode.
    v.SetSize(2, 1);
    EXPECT_EQ(v, Make({ 0, 0 }));
    v = Make({ 1, 2 });
    v.SetSize(3, 1);
    EXPECT_EQ(v, Make({ 0, 0, 0 }));
    v.Clear();
    EXPECT_EQ(v.GetSize(), 0);
    EXPECT_EQ(v.values, nullptr);
    EXPECT_EQ(v, GenVec());
}

TEST(GenVecTest, ElementAccessAndArithmetic)
{
    GenVec v = Make({ 1, 2 });
    v.SetAt(-1, 9);
    v.SetAt(2, 9);
    EXPECT_EQ(v, Make({ 1, 2 }));
    // Growing from size 2 to reach index 4 gives size 5, and the skipped elements 2 and 3 must
    // read as 0.
    v.SetAtWithGrow(4, 7.0);
    EXPECT_EQ(v, Make({ 1, 2, 0, 0, 7 }));
    EXPECT_FALSE(v.IsIndexValid(5));
    EXPECT_EQ(v.GetUpperBound(), 4);

    GenVec a = Make({ 1, 2, 3 });
    GenVec b = Make({ 1, 2, 3, 4 });
    // Unequal sizes are refused as a whole; adding the common first three elements would already
    // be wrong.
    EXPECT_FALSE(a.Add(b));
    EXPECT_EQ(a, Make({ 1, 2, 3 }));
    EXPECT_EQ(b, Make({ 1, 2, 3, 4 }));
    EXPECT_TRUE(a.Add(Make({ 1, 1, 1 })));
    EXPECT_EQ(a, Make({ 2, 3, 4 }));
    EXPECT_NE(a, Make({ 2, 3, 4.0000001 }));

    GenVec n = Make({ 3, 4 });
    EXPECT_EQ(n.Length(), 5.0);
    n.Normalize();
    // Dividing by the length 5 gives the doubles nearest 0.6 and 0.8, while multiplying 3 by a
    // rounded 0.2 would give 0.6000000000000001.
    EXPECT_EQ(n, Make({ 0.6, 0.8 }));
    GenVec zero = Make({ 0, 0 });
    // The length is 0 here, so an unguarded division would turn the elements into NaN.
    zero.Normalize();
    EXPECT_EQ(zero, Make({ 0, 0 }));

    GenVec s = Make({ 1, 3, 2 });
    s.Sort(0);
    EXPECT_EQ(s, Make({ 3, 2, 1 }));
    s.Sort(1);
    EXPECT_EQ(s, Make({ 1, 2, 3 }));

    QString text = QStringLiteral("old");
    Make({ 1, 2.5 }).GetAsString(2, text);
    EXPECT_EQ(text, QStringLiteral("1.00, 2.50"));
    // The text still holds the previous result, so an empty vector has to clear it rather than
    // leave it alone.
    GenVec().GetAsString(2, text);
    EXPECT_TRUE(text.isEmpty());

    GenVec copy(a);
    GenVec assigned = Make({ 9 });
    assigned = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(assigned, a);
    // Equal contents in separate buffers: a later write to one vector must not show up in the
    // other.
    EXPECT_NE(assigned.values, a.values);
}

TEST(GenVecTest, StatisticsAndTheirStartValues)
{
    // The values are squared without taking off the mean: (9 + 9) / (2 - 1) = 18.
    // StandardDeviationMeanZero subtracts the mean first, so the same input gives 0.
    EXPECT_NEAR(Make({ 3, 3 }).StandardDeviation(), std::sqrt(18.0), 1e-15);
    EXPECT_EQ(Make({ 3, 3 }).StandardDeviationMeanZero(), 0.0);
    EXPECT_NEAR(Make({ 1, 2, 3 }).StandardDeviationMeanZero(), 1.0, 1e-15);
    // With one element the divisor n - 1 is 0, and the result is defined as 0.
    EXPECT_EQ(Make({ 3 }).StandardDeviation(), 0.0);
    EXPECT_EQ(Make({ -1, 3 }).Average(), 1.0);
    EXPECT_EQ(Make({ -1, 3 }).AverageAbs(), 2.0);
    // (9 + 16) / 4 = 6.25, whose root is 2.5; the zeros count towards the divisor.
    EXPECT_EQ(Make({ 3, -4, 0, 0 }).RMS(), 2.5);
    EXPECT_EQ(GenVec().Average(), 0.0);
    EXPECT_EQ(GenVec().RMS(), 0.0);
    // The search for the minimum starts at 1000000, so larger elements do not replace it. Max and
    // AbsMax start at -1000000, which is what an empty vector returns.
    EXPECT_EQ(Make({ 2e6, 3e6 }).Min(), 1000000.0);
    EXPECT_EQ(GenVec().Max(), -1000000.0);
    EXPECT_EQ(GenVec().AbsMax(), -1000000.0);
    EXPECT_EQ(Make({ -5, 2 }).Min(), -5.0);
    EXPECT_EQ(Make({ -5, 2 }).Max(), 2.0);
    EXPECT_EQ(Make({ -5, 2 }).AbsMax(), 5.0);
}

TEST(GenMatTest, StoredFormRowByRowAndEmpty)
{
    GenMat m(2, 3, 1);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            m.elements[i][j] = 3 * i + j + 1;
    EXPECT_EQ(m.elements[0][4], 5.0) << "contiguous rows";
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { m.Serialize(ar); });
    // The version byte is followed by the row count 2 and the column count 3, four bytes each,
    // lowest byte first.
    QByteArray expected = MathBytes::Hex("000200000003000000");
    for (int k = 1; k <= 6; ++k)
        expected += MathBytes::Double(k);
    EXPECT_EQ(bytes, expected);

    GenMat loaded;
    EXPECT_TRUE(MathBytes::Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }));
    ASSERT_EQ(loaded.rows, 2);
    ASSERT_EQ(loaded.columns, 3);
    EXPECT_EQ(loaded.elements[1][2], 6.0);

    m.Clear();
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.columns, 0);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { m.Serialize(ar); }).toHex(), QByteArray("000000000000000000"));

    // rows x columns beyond any stream is refused before allocating.
    EXPECT_THROW(
        MathBytes::LoadDamaged(MathBytes::Hex("00ffffff7fffffff7f"), [&](CArchive& ar) { loaded.Serialize(ar); }),
        CArchiveException);
    // The refused load must leave the matrix from the earlier successful load in place.
    EXPECT_EQ(loaded.rows, 2);
}

TEST(GenFloatVecTest, StoredFormLengthAndNormalize)
{
    GenFloatVec v(2, 1);
    v[0] = 3.0f;
    v[1] = 4.0f;
    // Elements are four-byte floats here, so two of them take 1 + 4 + 8 = 13 bytes.
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { v.Serialize(ar); }).toHex(),
              QByteArray("00020000000000404000008040"));
    EXPECT_EQ(v.Length(), 5.0);
    v.Normalize();
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    GenFloatVec copy;
    copy = v;
    EXPECT_EQ(copy.size, 2);
    EXPECT_FLOAT_EQ(copy[1], 0.8f);
    EXPECT_EQ(GenFloatVec().Length(), 0.0);
}
