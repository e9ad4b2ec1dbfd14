/*
 * Checks a value that holds either nothing, a plain direction or the rotation of a frame, and that
 * answers queries from whichever it holds. A frame can also answer for a direction, but a
 * direction cannot answer for a frame. The getters report success by their bool result, so callers
 * have to test it before using the output. The archive tests pin the exact bytes and check that
 * reading replaces the earlier state.
 */
#include "qorcore/math/ProbingDirection.h"

#include "MathArchiveBytes.h"
#include "qorcore/math/Transform.h"

#include <gtest/gtest.h>

namespace {

TEST(ProbingDirection, DirectionAndProbeFrame)
{
    ProbingDirection p;
    // An odd preset value, so that a refused query that wrote to its output would show up.
    Vector out(7, 7, 7);
    Transform frame;
    EXPECT_FALSE(p.GetProbingDirection(out));
    EXPECT_FALSE(p.GetProbingTransform(frame));
    EXPECT_EQ(out, Vector(7, 7, 7));

    p.SetProbingDirection(Vector(0, 0, -1));
    ASSERT_TRUE(p.GetProbingDirection(out));
    EXPECT_EQ(out, Vector(0, 0, -1));
    EXPECT_FALSE(p.GetProbingTransform(frame));  // a plain direction is no frame

    Transform rotated;
    // The frame's direction is its Z axis: (0, 0, 1) turned 90 degrees about X gives (0, -1, 0).
    // The translation plays no part in it.
    rotated.SetTranslationRotation(Vector(5, 6, 7), Vector(90, 0, 0));
    p.SetProbingTransform(rotated);
    ASSERT_TRUE(p.GetProbingDirection(out));
    EXPECT_NEAR(out.x, 0.0, 1e-12);
    EXPECT_NEAR(out.y, -1.0, 1e-12);
    EXPECT_NEAR(out.z, 0.0, 1e-12);

    frame.SetTranslation(Vector(1, 2, 3));
    ASSERT_TRUE(p.GetProbingTransform(frame));
    EXPECT_EQ(frame.GetTranslation(), Vector(1, 2, 3));  // only the rotation is set
    EXPECT_NEAR(frame.GetRotation().x, 90.0, 1e-12);

    ProbingDirection copy(p);
    ASSERT_TRUE(copy.GetProbingTransform(frame));
    // Assigning an empty value must also erase the frame that the copy had taken over.
    copy = ProbingDirection();
    EXPECT_FALSE(copy.GetProbingDirection(out));
    p.Clear();
    EXPECT_EQ(p.GetKind(), ProbingDirection::None);
}

TEST(ProbingDirection, StoredForms)
{
    ProbingDirection none;
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { none.Serialize(ar); }), MathBytes::Hex("0000"));

    ProbingDirection dir;
    dir.SetProbingDirection(Vector(1, 0, -1));
    // Two leading bytes tell the kind, then x, y and z follow as doubles: 26 bytes in all.
    const QByteArray expected =
        MathBytes::Hex("0001") + MathBytes::Double(1) + MathBytes::Double(0) + MathBytes::Double(-1);
    EXPECT_EQ(MathBytes::Store([&](CArchive& ar) { dir.Serialize(ar); }), expected);

    ProbingDirection read;
    EXPECT_TRUE(MathBytes::Load(expected, [&](CArchive& ar) { read.Serialize(ar); }));
    Vector out;
    ASSERT_TRUE(read.GetProbingDirection(out));
    EXPECT_EQ(out, Vector(1, 0, -1));

    // A record of kind none read over a set direction leaves nothing to answer.
    EXPECT_TRUE(MathBytes::Load(MathBytes::Hex("0000"), [&](CArchive& ar) { read.Serialize(ar); }));
    EXPECT_FALSE(read.GetProbingDirection(out));
}

} // namespace
