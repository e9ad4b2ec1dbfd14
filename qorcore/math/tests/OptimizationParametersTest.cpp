/*
 * Checks the solver settings: their stored bytes, loading of older versions, and unit scaling.
 * Loading has two special rules: fields that a version lacks keep their present values, while the
 * two perturbation gains return to their defaults whatever was stored.
 */
#include "qorcore/math/OptimizationParameters.h"

#include "MathArchiveBytes.h"

#include <gtest/gtest.h>

TEST(OptimizationParametersTest, StoredFormOfTheDefaults)
{
    OptimizationParameters p;
    const QByteArray bytes = MathBytes::Store([&](CArchive& ar) { p.Serialize(ar); });
    // Version 3; 1e-8 twice, 1e-4 twice, 1.0 three times, 10.0, 0.001, then maxIterations 50.
    const QByteArray expected = MathBytes::Hex("03"
                                               "3a8c30e28e79453e" "3a8c30e28e79453e"
                                               "2d431cebe2361a3f" "2d431cebe2361a3f"
                                               "000000000000f03f" "000000000000f03f" "000000000000f03f"
                                               "0000000000002440" "fca9f1d24d62503f"
                                               "32000000");
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // One version byte, nine doubles and a four-byte integer: 1 + 72 + 4 = 77.
    EXPECT_EQ(bytes.size(), 77);
}

TEST(OptimizationParametersTest, LoadByVersionResetsTheGains)
{
    OptimizationParameters p;
    // None of these is a default, so the checks after the load can tell a kept field from a reset
    // one.
    p.DistanceWeight = 7;
    p.AngWeight = 8;
    p.maxIterations = 9;
    p.PerturbGain = 1;
    p.MinPerturbGain = 2;
    // Version 0: five doubles 2.0 only.
    QByteArray v0 = MathBytes::Hex("00");
    for (int i = 0; i < 5; ++i)
        v0 += MathBytes::Double(2.0);
    ASSERT_TRUE(MathBytes::Load(v0, [&](CArchive& ar) { p.Serialize(ar); }));
    EXPECT_EQ(p.PosTolerance, 2.0);
    EXPECT_EQ(p.Damping, 2.0);
    EXPECT_EQ(p.DistanceWeight, 7.0);
    EXPECT_EQ(p.AngWeight, 8.0);
    EXPECT_EQ(p.maxIterations, 9);
    EXPECT_EQ(p.PerturbGain, 10.0);
    EXPECT_EQ(p.MinPerturbGain, 0.001);

    // Version 3 with stored gains of 5 and 6: read past, not kept.
    OptimizationParameters source;
    source.PerturbGain = 5;
    source.MinPerturbGain = 6;
    source.maxIterations = 123;
    source.AngWeight = 0.5;
    const QByteArray v3 = MathBytes::Store([&](CArchive& ar) { source.Serialize(ar); });
    ASSERT_TRUE(MathBytes::Load(v3, [&](CArchive& ar) { p.Serialize(ar); }));
    EXPECT_EQ(p.maxIterations, 123);
    EXPECT_EQ(p.AngWeight, 0.5);
    EXPECT_EQ(p.PerturbGain, 10.0);
    EXPECT_EQ(p.MinPerturbGain, 0.001);

    // A truncated stream leaves the settings as they were.
    OptimizationParameters kept;
    kept.PosTolerance = 42;
    // Forty bytes end one byte short of the fifth double. PosTolerance lies complete before the
    // cut, so 42 survives only if the fields are assigned after the whole read has succeeded.
    EXPECT_THROW(MathBytes::LoadDamaged(v3.left(40), [&](CArchive& ar) { kept.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(kept.PosTolerance, 42.0);
}

TEST(OptimizationParametersTest, ScaleTouchesOnlyLengths)
{
    OptimizationParameters p;
    // The factor reaches the position tolerance and step, 1e-8 to 2.54e-7 and 1e-4 to 2.54e-3;
    // angles and damping have no length in them.
    p.Scale(25.4);
    EXPECT_DOUBLE_EQ(p.PosTolerance, 2.54e-7);
    EXPECT_DOUBLE_EQ(p.PosDelta, 2.54e-3);
    EXPECT_EQ(p.AngTolerance, 1e-8);
    EXPECT_EQ(p.AngDelta, 1e-4);
    EXPECT_EQ(p.Damping, 1.0);
    OptimizationParameters copy;
    copy = p;
    EXPECT_EQ(copy.PosDelta, p.PosDelta);
    p.SetDefaults();
    EXPECT_EQ(p.PosDelta, 1e-4);
}
